/*
 * Shows rules as rows with tick boxes and keeps the set of ticked ones. The rows are the list's
 * own m_current rules followed by the saved rules of one OrderRules category, which are read live
 * and not copied. Since rows shift when rules come or go, ticks are held as rule pointers in
 * m_ticks and not as row numbers. Adding and modifying go through the shared dialog, and deleting
 * goes through OrderRules. A change message then leads to refreshRules, which drops ticks of rules
 * that are gone and tells the dialog.
 */
#include "TradeUI/DlgTrade/DlgRuleList.h"

#include <algorithm>
#include <functional>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"


// Maps a variant number to its rule category and the rule types it accepts. A number outside 0 to
// 3 asserts and falls back to the last entry, which accepts type 1 alone. The table is static, so
// the returned reference stays valid.
const RuleListVariant& ruleListVariant(int variant) {
    static const RuleListVariant variants[] = {
        {OrderRules::kOrderRules, {1, 2, 4, 5}},
        {OrderRules::kGridRules, {101}},
        {OrderRules::kSplitPursueRules, {1, 2}},
        {OrderRules::kSplitRules, {1}},
    };
    if (variant < 0 || variant > 3) {
        VX_ASSERT_FAIL();
        return variants[3];
    }
    return variants[variant];
}

// Orders ticks by type, then by address so that two rules of one type can both be in the set.
// getRulesChecked therefore returns rules in rising type order, and onCheckClicked relies on the
// same order. A null rule counts as type 0.
bool DlgRuleListBase::TickOrder::operator()(const OrderRuleRef& a, const OrderRuleRef& b) const {
    const uint32_t ta = a ? a->getType() : 0, tb = b ? b->getType() : 0;
    if (ta != tb) return ta < tb;
    return std::less<const OrderRuleBase*>()(a.get(), b.get());
}

DlgRuleListBase::DlgRuleListBase(DlgRuleManagerBase* owner, VXRadioGroup* tabs, int variant)
    : VXListViewSelImpl<VXListViewVert>(owner, nullptr),
      m_owner(owner),
      m_variant(variant),
      m_tab(L"辅助条件", owner, this, tabs) {
    if (VXUITheme* theme = getCurrentTheme()) m_tab.setButtonStyle(&theme->tabButton);
    if (tabs) tabs->select(&m_tab);
    // The rows are read from OrderRules at every paint; 1039 drops ticks of
    // rules that left it and repaints.
    static const uint32_t ids[] = {kMsgRuleTemplatesChanged};
    regMsgs(ids);
}

DlgRuleListBase::~DlgRuleListBase() { unregAll(); }

const std::vector<OrderRuleRef>& DlgRuleListBase::categoryRules() const {
    return OrderRules::getInstance().getTypedRules(ruleListVariant(m_variant).category);
}

int32_t DlgRuleListBase::getRowCount() {
    return static_cast<int32_t>(m_current.size() + categoryRules().size());
}

// With 2 rules in m_current and 3 saved ones, row 1 is m_current[1], row 4 is saved rule 2, and
// row 5 gives null. Callers must expect null, as the saved list can shrink.
OrderRuleRef DlgRuleListBase::getRule(int32_t row) const {
    if (row < 0) return nullptr;
    const size_t r = static_cast<size_t>(row);
    if (r < m_current.size()) return m_current[r];
    const auto& rules = categoryRules();
    return r - m_current.size() < rules.size() ? rules[r - m_current.size()] : nullptr;
}

std::vector<OrderRuleRef> DlgRuleListBase::getRulesChecked() const { return {m_ticks.begin(), m_ticks.end()}; }

bool DlgRuleListBase::isRuleTypeAllowed(uint32_t type) const {
    const auto& types = ruleListVariant(m_variant).types;
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Appends to m_current without clearing it, and each accepted rule starts out ticked. A null rule
// or one of a type this variant does not accept is skipped.
void DlgRuleListBase::setRules(const std::vector<OrderRuleRef>& rules) {
    for (const OrderRuleRef& rule : rules) {
        if (!rule || !isRuleTypeAllowed(rule->getType())) {
            VX_ASSERT_FAIL();
            continue;
        }
        m_current.push_back(rule);
        m_ticks.insert(rule);
    }
    updateRows();
}

bool DlgRuleListBase::isChecked(int32_t row) {
    const OrderRuleRef rule = getRule(row);
    if (!rule) {
        VX_ASSERT_FAIL();
        return false;
    }
    return m_ticks.count(rule) != 0;
}

void DlgRuleListBase::onCheckClicked(int32_t row) {
    const OrderRuleRef rule = getRule(row);
    if (!rule) {
        VX_ASSERT_FAIL();
        return;
    }
    const uint32_t t = rule->getType();
    // Finds the first tick whose type is not below t, which works because m_ticks is sorted by
    // type. With types 1 and 4 ticked, a click on a type 2 rule stops at 4 and just adds it. A
    // click on another type 1 rule stops at the ticked one and swaps it for the new rule, and a
    // click on the ticked rule itself removes it.
    auto at = std::find_if(m_ticks.begin(), m_ticks.end(), [t](const OrderRuleRef& r) { return r->getType() >= t; });
    if (at == m_ticks.end() || (*at)->getType() > t) {
        m_ticks.insert(rule);
    } else if (*at == rule) {
        m_ticks.erase(at);
    } else {
        m_ticks.erase(at);
        m_ticks.insert(rule);
    }
    IMainWndNotify::layoutChanged();
}

std::wstring DlgRuleListBase::rowText(int32_t row) const {
    const OrderRuleRef rule = getRule(row);
    if (!rule) return {};
    std::wstring text;
    if (row >= 0 && static_cast<size_t>(row) < m_current.size()) text = kCurrentPrefix;
    rule->getDescribe(text);
    // Cut at a character boundary within the buffer's UTF-16 units (and its
    // terminating zero).
    size_t units = 0, keep = 0;
    for (; keep < text.size(); ++keep) {
        const size_t w = static_cast<uint32_t>(text[keep]) > 0xFFFF ? 2 : 1;
        if (units + w > kRowTextUnits - 1) break;
        units += w;
    }
    text.resize(keep);
    return text;
}

// A square as high as one line of the list's font, centred in the row: with a row from 0 to 20 and
// a side of 14, the box runs from 3 to 17. Painting and mouse handling both call this, so the box
// that is drawn is also the one that reacts.
RECT DlgRuleListBase::checkBoxRect(const RECT& rowRect) const {
    const ListViewStyle* style = listStyle();
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const int32_t side = style ? style->font.getFont(dpi)->getTextSize(L"国", 1).cy : 14;
    const int32_t top = (rowRect.top + rowRect.bottom - side) / 2;
    return RECT{rowRect.left, top, rowRect.left + side, top + side};
}

void DlgRuleListBase::drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) {
    const ListViewStyle* style = listStyle();
    if (!style) return;
    if (!getRule(row)) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::wstring text = rowText(row);
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* old = dc.selectFont(style->font.getFont(dpi));
    const VXColor oldColour = dc.setTextColor(style->text);
    RECT r = rect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.setTextColor(oldColour);
    dc.selectFont(old);
}

void DlgRuleListBase::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    const ListViewStyle* style = listStyle();
    const RECT box = checkBoxRect(ctx.contentRect);
    // getRule is tested first because isChecked asserts on a row without a rule.
    const bool checked = getRule(ctx.row) && isChecked(ctx.row);
    const VXColor frame = !style ? VXColor() : (ctx.row == m_hoverCheck && !checked ? style->accentText : style->textDisabled);
    dc.drawCheckBox(box, checked, frame);
    RECT text = ctx.contentRect;
    text.left = box.right + static_cast<int32_t>(kTextGap * scaleX());
    drawRowCheckText(dc, ctx.row, text);
}

void DlgRuleListBase::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    // The row range is checked as well as the point, so a press outside the rows never reaches
    // onCheckClicked, which asserts when there is no rule.
    const bool onBox = ctx.row >= 0 && ctx.row < getRowCount() && ::ptInRect(checkBoxRect(ctx.contentRect), pt);
    if (code == WndMsg::MouseMove) {
        const int32_t hover = onBox ? ctx.row : -1;
        // Mouse moves come in quick succession, so the list repaints only when the hovered box
        // changes.
        if (hover != m_hoverCheck) {
            m_hoverCheck = hover;
            repaint();
        }
    } else if (code == WndMsg::LButtonDown && onBox && !isDisabled()) {
        onCheckClicked(ctx.row);
        repaint();
    }
    // Then the ordinary handling: a press on a box also selects its row.
    VXListViewSelImpl<VXListViewVert>::onRowBKMouse(ctx, code, pt, info);
}

void DlgRuleListBase::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (code == WndMsg::MouseLeave && m_hoverCheck != -1) {
        m_hoverCheck = -1;
        repaint();
    }
    VXListViewSelImpl<VXListViewVert>::onMouse(code, pt, info);
}

void DlgRuleListBase::selectRule(const OrderRuleRef& rule) {
    int32_t row = -1;
    if (rule) {
        const auto& rules = categoryRules();
        // The binary search needs the saved rules to be sorted by LessOrderRule. It yields only a
        // position, so the pointer is compared too. Rules in m_current are not searched, but their
        // count is added: with 2 of them, saved index 3 becomes row 5. A null or unknown rule
        // leaves -1, which clears the selection.
        const auto at = std::lower_bound(rules.begin(), rules.end(), rule, OrderRuleStrategyBase::LessOrderRule());
        if (at != rules.end() && *at == rule) row = static_cast<int32_t>(m_current.size() + (at - rules.begin()));
    }
    setSelectedRow(row);
    updateRows();
    if (row >= 0) visibleRow(row);
}

OrderRuleRef DlgRuleListBase::findRule(std::wstring_view name) const { return OrderRules::getInstance().findRule(name); }

void DlgRuleListBase::openDialog(const OrderRuleRef& rule) {
    DlgSetOrderRuleStrategyBase& dlg = dialog();
    // The dialog takes the rule, or null for create mode, before its window is brought up, and is
    // laid out afterwards.
    dlg.show(rule);
    dialogWnd().createDefault(getWnd());
    dlg.layout();
}

void DlgRuleListBase::add() { openDialog(nullptr); }

void DlgRuleListBase::mod() {
    const OrderRuleRef rule = getRule(getSelectedRow());
    if (!rule) {
        showError(getWnd(), L"请选择要修改的项");
        return;
    }
    openDialog(rule);
}

void DlgRuleListBase::del() {
    const OrderRuleRef rule = getRule(getSelectedRow());
    if (!rule) {
        showError(getWnd(), L"请选择要删除的项");
        return;
    }
    const std::wstring question = fmt::format(L"是否要删除\"{}\"", rule->getName());
    if (!showConfirm(getWnd(), question.c_str())) return;
    // Written before it leaves the list: a template that came back after a
    // kill would ride on the next order with its lock on.
    if (!OrderRules::getInstance().delRule(rule)) {
        showError(getWnd(), kDeleteNotSaved);
        return;
    }
    // Reached only once the deletion has succeeded, so a failed one leaves tick and selection as
    // they were. The local pointer keeps the rule alive here. The selection is cleared because the
    // same row number would now mean the next rule.
    m_ticks.erase(rule);
    IMainWndNotify::layoutChanged();
    setSelectedRow(-1);
    updateRows();
    CompanyMsgCenter::getInstance()._post(kMsgRuleTemplatesChanged);
}

void DlgRuleListBase::clearChecks() {
    m_ticks.clear();
    repaint();
}

void DlgRuleListBase::refreshRules() {
    const auto& rules = categoryRules();
    // A tick survives if its very object is still in m_current or among the saved rules; an equal
    // copy does not count. erase returns the next iterator, which keeps the loop valid after a
    // removal.
    for (auto it = m_ticks.begin(); it != m_ticks.end();) {
        const OrderRuleRef& r = *it;
        const bool current = std::find(m_current.begin(), m_current.end(), r) != m_current.end();
        const bool saved = std::find(rules.begin(), rules.end(), r) != rules.end();
        it = current || saved ? std::next(it) : m_ticks.erase(it);
    }
    // After a drop from 4 rows to 3, a selected row 3 no longer exists and is cleared.
    if (getSelectedRow() >= getRowCount()) setSelectedRow(-1);
    updateRows();
    dialog().onRulesChanged();
}

void DlgRuleListBase::saveLayout(JObjMut& obj) {
    JArrMut ids = obj.addArr("drl0");
    for (const OrderRuleRef& rule : m_ticks) {
        if (!rule) {
            VX_ASSERT_FAIL();
            continue;
        }
        // Stores ids, since pointers mean nothing in a later run.
        ids.addUInt(static_cast<uint32_t>(rule->getID()));
    }
}

void DlgRuleListBase::loadLayout(const JObj& obj) {
    std::set<uint32_t> ids;
    const JValue list = obj.isValid() ? obj.get("drl0") : JValue();
    if (list.isArr()) {
        for (const JValue& id : JArr(list)) {
            if (!id.isUInt()) VX_ASSERT_FAIL();
            // A malformed entry becomes 0, which the loop below never accepts, so it ticks
            // nothing.
            ids.insert(id.isUInt() ? static_cast<uint32_t>(id.toUInt()) : 0u);
        }
    }
    // Old ticks go even when the layout has no list, so loading replaces the ticks and never
    // merges them. Ids that match no present row are dropped.
    m_ticks.clear();
    for (int32_t row = 0, n = getRowCount(); row < n; ++row) {
        const OrderRuleRef rule = getRule(row);
        // A rule's id of 0 is a copy's, never a saved tick.
        if (rule && rule->getID() != 0 && ids.count(static_cast<uint32_t>(rule->getID()))) m_ticks.insert(rule);
    }
    repaint();
}

void DlgRuleListBase::enableRules(bool enable) {
    if (enable) {
        this->enable();
        m_tab.enable();
    } else {
        this->disable();
        m_tab.disable();
    }
    repaint();
}

void DlgRuleListBase::onUserWndMsg(uint32_t id, const void*) {
    if (id == kMsgRuleTemplatesChanged) refreshRules();
}

void DlgRuleListBase::onButtonClicked(VXButtonView* button) {
    // The tab's press arrives here because the list is its notify target; the owner then brings
    // this list to the front.
    if (button == &m_tab && m_owner) m_owner->show(this);
}
