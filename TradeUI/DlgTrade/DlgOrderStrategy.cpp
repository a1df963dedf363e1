/*
 * Runs the dialog that creates a rule or edits an existing one, with a type list on the left and
 * the form of the chosen type on the right. m_modified sets the mode: while it holds a rule, the
 * name is locked and confirming goes to confirmModify, otherwise to confirmCreate. Forms are built
 * on first use and kept in m_forms at the index of their type in m_types; showForm makes one of
 * them m_form. Closing only hides the window, so show has to set up every mode-dependent part
 * anew.
 */
#include "TradeUI/DlgTrade/DlgOrderStrategy.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "TradeUI/DlgTrade/DlgGridOrder.h"
#include "TradeUI/DlgTrade/DlgLineOrder.h"
#include "TradeUI/DlgTrade/DlgPingPongOrder.h"
#include "TradeUI/DlgTrade/DlgRuleList.h"
#include "TradeUI/DlgTrade/DlgSPLOrder.h"
#include "TradeUI/DlgTrade/DlgSplitOrder.h"
#include "TradeUI/DlgTrade/DlgTickOrder.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"


// Types other than 1 to 5 are passed on to newOrderStrategyForm. A type added here also needs its
// text in ruleTypeName, or its row in the list is drawn blank.
DlgSingleOrderRuleStrategyBase* newOrderRuleForm(uint32_t type, DlgSetOrderRuleStrategyBase* dialog) {
    if (!dialog) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    switch (type) {
        case 1: return dialog->addNewChild<DlgSplitOrder>(dialog, dialog);
        case 2: return dialog->addNewChild<DlgTickOrder>(dialog, dialog);
        case 3: return dialog->addNewChild<DlgPingPongOrder>(dialog, dialog);
        case 4: return dialog->addNewChild<DlgLineOrder>(dialog, dialog);
        case 5: return dialog->addNewChild<DlgSPLOrder>(dialog, dialog);
        default: return newOrderStrategyForm(type, dialog);
    }
}

const wchar_t* ruleTypeName(uint32_t type) {
    switch (type) {
        case 1: return L"拆单";
        case 2: return L"追单";
        case 3: return L"乒乓单";
        case 4: return L"排队单";
        case 5: return L"止损止盈";
        case 101: return L"网格策略";
        default: return L"";
    }
}

// ---------------------------------------------------------------------------------------
// The type list

DlgSetOrderRuleStrategyBase::ListRuleTypes::ListRuleTypes(DlgSetOrderRuleStrategyBase* dialog)
    : VXListViewSel<VXListViewVert>(dialog, nullptr), m_dialog(dialog) {}

int32_t DlgSetOrderRuleStrategyBase::ListRuleTypes::getRowCount() {
    return static_cast<int32_t>(m_dialog->getTypeCount());
}

// The selection is worked out from the shown form instead of being stored, so list and form cannot
// drift apart. With types {1, 2, 5} and the form of type 5 shown, the row is 2; without a form it
// is -1.
int32_t DlgSetOrderRuleStrategyBase::ListRuleTypes::getSelectedRow() {
    if (m_dialog->isModifying()) return 0;
    const DlgSingleOrderRuleStrategyBase* form = m_dialog->shownForm();
    if (!form) return -1;
    const auto& types = m_dialog->types();
    const auto at = std::find(types.begin(), types.end(), form->getType());
    return at == types.end() ? -1 : static_cast<int32_t>(at - types.begin());
}

bool DlgSetOrderRuleStrategyBase::ListRuleTypes::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    return m_dialog->onListViewRowSelectChanging(ctx.row);
}

void DlgSetOrderRuleStrategyBase::ListRuleTypes::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    const ListViewStyle* style = listStyle();
    if (!style) return;
    // While modifying, row 0 stands for the rule's own type, which need not be the first entry of
    // the type list.
    const uint32_t type = m_dialog->isModifying() ? m_dialog->modifiedRule()->getType()
                                                  : m_dialog->getRuleType(static_cast<size_t>(ctx.row));
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    // The old font and colour are kept and put back below, so this row's settings don't leak into
    // later drawing.
    const VXFontRes* old = dc.selectFont(style->font.getFont(dpi));
    const VXColor oldColour = dc.setTextColor(isDisabled() ? style->textDisabled : style->text);
    RECT r = ctx.contentRect;
    r.left += static_cast<int32_t>(g * scaleX());
    dc.drawTextW(ruleTypeName(type), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.setTextColor(oldColour);
    dc.selectFont(old);
}

// ---------------------------------------------------------------------------------------
// The dialog

DlgSetOrderRuleStrategyBase::DlgSetOrderRuleStrategyBase(DlgRuleListBase* list, std::vector<uint32_t> types)
    : m_list(list), m_types(std::move(types)), m_forms(m_types.size(), nullptr) {
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_confirm.setButtonStyle(&theme->primaryButton);
        m_cancel.setButtonStyle(&theme->whiteButton);
    }
    // Starts out in create mode; show changes the text when it is given a rule.
    m_confirm.setText(L"创建");
}

// Cleared before members and bases are torn down, so code of this class reached during that time
// finds no shown form.
DlgSetOrderRuleStrategyBase::~DlgSetOrderRuleStrategyBase() { m_form = nullptr; }

int32_t DlgSetOrderRuleStrategyBase::px(double units) const {
    const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
    return static_cast<int32_t>(units * s);
}

uint32_t DlgSetOrderRuleStrategyBase::getRuleType(size_t index) const {
    if (index >= m_types.size()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return m_types[index];
}

// An index past the end is pulled back to the last type: 7 with three types gives 2. The form is
// created on the first request and cached; a failed creation leaves the slot null, so the next
// request tries again.
DlgSingleOrderRuleStrategyBase* DlgSetOrderRuleStrategyBase::getDlgRule(size_t index) {
    if (m_types.empty()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    index = std::min(index, m_types.size() - 1);
    if (!m_forms[index]) {
        m_forms[index] = newOrderRuleForm(m_types[index], this);
        if (!m_forms[index]) {
            VX_ASSERT_FAIL();
            return nullptr;
        }
        // Kept hidden until showForm has given it its place.
        m_forms[index]->hide();
    }
    return m_forms[index];
}

// A type that is not listed yields the index one past the end, which getDlgRule turns into the
// last form. That is how show can ask for type 1 even when the list holds only 101.
DlgSingleOrderRuleStrategyBase* DlgSetOrderRuleStrategyBase::getDlgByType(uint32_t type) {
    const auto at = std::find(m_types.begin(), m_types.end(), type);
    return getDlgRule(static_cast<size_t>(at - m_types.begin()));
}

// Has to agree with onSize: the two bare 1s are the separator lines, one pixel thick at every
// scale. The std::max calls keep the rectangle from turning inside out when the dialog is too
// small.
RECT DlgSetOrderRuleStrategyBase::formRect() const {
    const RECT r = getRect();
    const int32_t left = r.left + px(kTypeColumn) + 1 + px(g);
    const int32_t top = r.top + px(g) + px(kNameRow) + px(g) + 1 + px(g);
    const int32_t bottom = r.bottom - px(g) - px(kButtonH) - px(g);
    return RECT{left, top, std::max(left, r.right - px(g)), std::max(top, bottom)};
}

// The former form is hidden first, so two forms never overlap in the same area. Null leaves no
// form shown.
void DlgSetOrderRuleStrategyBase::showForm(DlgSingleOrderRuleStrategyBase* form) {
    if (m_form && m_form != form) m_form->hide();
    m_form = form;
    if (!form) return;
    form->setRect(formRect());
    form->show();
    form->layout();
    repaint();
}

void DlgSetOrderRuleStrategyBase::show(const OrderRuleRef& rule) {
    if (rule) {
        DlgSingleOrderRuleStrategyBase* form = getDlgByType(rule->getType());
        showForm(form);
        // Loaded only after showForm, when the form already has its rectangle and is visible.
        if (form) form->loadRule(rule);
        m_modified = rule;
        m_name.setText(rule->getName());
        m_name.disable();
        m_confirm.setText(L"确定");
    } else {
        m_modified.reset();
        DlgSingleOrderRuleStrategyBase* form = getDlgByType(1);
        if (form) form->reset();
        showForm(form);
        m_name.enable();
        m_name.clear();
        // Needs the m_form that showForm has just set, since the suggested name comes from the
        // form's type name.
        adjustPlaceholderText();
        m_confirm.setText(L"创建");
    }
    // Last, because the row drawn and the row selected depend on both m_modified and m_form.
    m_typeList.resetRows();
    m_typeList.updateRows();
    repaint();
}

void DlgSetOrderRuleStrategyBase::adjustPlaceholderText() {
    if (!m_form) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::wstring base = m_form->getTypeName();
    const OrderRules& rules = OrderRules::getInstance();
    std::wstring candidate = base;
    // Counting starts at 0: if 拆单 and 拆单(0) are taken, the loop ends with 拆单(1). The name is free
    // only at this moment, so onRulesChanged works it out again and confirmCreate checks once
    // more.
    for (uint32_t n = 0; rules.hasRuleName(candidate); ++n) candidate = fmt::format(L"{}({})", base, n);
    m_placeholder = candidate;
    m_name.setPlaceholder(candidate);
}

// Refuses the change for a negative row and while a rule is being modified, as its type is fixed.
bool DlgSetOrderRuleStrategyBase::onListViewRowSelectChanging(int32_t row) {
    if (row < 0 || m_modified) return false;
    DlgSingleOrderRuleStrategyBase* form = getDlgRule(static_cast<size_t>(row));
    if (!form) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Choosing the current type again must not reach reset below, which would wipe what the user
    // has typed.
    if (form == m_form) return false;
    form->reset();
    showForm(form);
    adjustPlaceholderText();
    return true;
}

void DlgSetOrderRuleStrategyBase::onButtonClicked(VXButtonView* button) {
    if (button == &m_cancel) {
        closeDialog();
        return;
    }
    if (button != &m_confirm) return;
    if (!m_form) VX_ASSERT_FAIL();
    if (m_modified) confirmModify();
    else confirmCreate();
}

// Every failure returns with the dialog still open and the fields untouched, so the user can
// correct them and confirm again. The name is settled before the form is asked for a rule, and the
// rule is selected in the list only once addRule has accepted it.
void DlgSetOrderRuleStrategyBase::confirmCreate() {
    std::wstring name = m_name.getText();
    // An empty name field means the suggestion shown as its placeholder.
    if (name.empty()) name = m_placeholder;
    if (name.empty()) {
        showError(getWnd(), L"命名不能为空");
        m_name.setFocus();
        return;
    }
    OrderRules& rules = OrderRules::getInstance();
    if (rules.hasRuleName(name)) {
        const std::wstring text = fmt::format(L"{}已存在", name);
        showError(getWnd(), text.c_str());
        m_name.setFocus();
        return;
    }
    if (!m_form) return;
    DlgSingleOrderRuleStrategyBase::Created created = m_form->createRule(name);
    if (!created.error.empty()) {
        showError(getWnd(), created.error.c_str());
        return;
    }
    if (!created.rule) {
        showError(getWnd(), L"创建失败");
        return;
    }
    // On disk before the dialog closes on it.
    if (!rules.addRule(created.rule)) {
        showError(getWnd(), kAddNotSaved);
        return;
    }
    // The dialog may have been opened without a list.
    if (m_list) m_list->selectRule(created.rule);
    closeDialog();
    CompanyMsgCenter::getInstance()._post(kMsgRuleTemplatesChanged);
}

void DlgSetOrderRuleStrategyBase::confirmModify() {
    // A reference of its own keeps the rule at hand to the end, even if m_modified is changed
    // while an error box is open.
    const OrderRuleRef rule = m_modified;
    if (rule->isDeleted()) {
        // Deleted in another list while this dialog was open: nothing left to change.
        VXLOG_WARN("rule dialog: the rule being modified was deleted meanwhile");
        closeDialog();
        return;
    }
    if (!m_form) return;
    // Asked before modRule because that writes straight into the existing rule; refused input must
    // leave it as it was.
    if (std::wstring refused = m_form->checkRule(); !refused.empty()) {
        showError(getWnd(), refused.c_str());
        return;
    }
    m_form->modRule(rule);
    // Changed in place: a failed write leaves it to the periodic write, and says so.
    if (!OrderRules::getInstance().saveRule(rule)) showError(getWnd(), kModifyNotSaved);
    // Reached after a failed save too: the change already holds in memory, so others still have to
    // be told.
    closeDialog();
    CompanyMsgCenter::getInstance()._post(kMsgRuleTemplatesChanged);
}

// A rule deleted elsewhere ends its modification. In create mode the suggested name may have been
// taken or become free, so it is worked out again.
void DlgSetOrderRuleStrategyBase::onRulesChanged() {
    if (m_modified) {
        if (m_modified->isDeleted()) closeDialog();
    } else if (m_form) {
        adjustPlaceholderText();
    }
}

// The dialog object and its cached forms stay for the next show.
void DlgSetOrderRuleStrategyBase::closeDialog() {
    VXWnd* wnd = getWnd();
    if (wnd && wnd->getHWND()) UIPlatform::get().showWindow(wnd->getHWND(), SW_HIDE);
}

SIZE DlgSetOrderRuleStrategyBase::getSize(int32_t, int32_t) { return SIZE{px(kWidth), px(kHeight)}; }

// Lays out from fixed edges inwards: type list and separator from the left, name row from the top,
// buttons from the bottom right with Cancel outermost. Rectangles that have not changed are not
// set again.
void DlgSetOrderRuleStrategyBase::onSize() {
    const RECT r = getRect();
    const auto set = [](VXUIBase& v, const RECT& to) {
        if (!(v.getRect() == to)) v.setRect(to);
    };
    const int32_t column = r.left + px(kTypeColumn);
    set(m_typeList, RECT{r.left, r.top, column, r.bottom});
    set(m_vline, RECT{column, r.top, column + 1, r.bottom});
    const int32_t labelLeft = column + 1 + px(g);
    const int32_t nameTop = r.top + px(g), nameBottom = nameTop + px(kNameRow);
    // getSize answers in pixels, so the label's width is added unscaled; the name field takes what
    // remains of the row.
    const int32_t labelRight = labelLeft + m_nameLabel.getSize(0, 0).cx;
    set(m_nameLabel, RECT{labelLeft, nameTop, labelRight, nameBottom});
    set(m_name, RECT{labelRight + px(g), nameTop, std::max(labelRight + px(g), r.right - px(g)), nameBottom});
    const int32_t lineTop = nameBottom + px(g);
    set(m_hline, RECT{labelLeft, lineTop, std::max(labelLeft, r.right - px(g)), lineTop + 1});
    const int32_t buttonsTop = r.bottom - px(g) - px(kButtonH);
    const int32_t cancelLeft = r.right - px(g) - px(kButtonW);
    set(m_cancel, RECT{cancelLeft, buttonsTop, cancelLeft + px(kButtonW), buttonsTop + px(kButtonH)});
    const int32_t confirmLeft = cancelLeft - px(g) - px(kButtonW);
    set(m_confirm, RECT{confirmLeft, buttonsTop, confirmLeft + px(kButtonW), buttonsTop + px(kButtonH)});
    // Only the shown form is placed; a hidden one gets the current rectangle from showForm when
    // its turn comes.
    if (m_form) set(*m_form, formRect());
}

SIZE WndSetOrderRule::getInitSize() {
    return SIZE{static_cast<int32_t>(DlgSetOrderRuleStrategyBase::kWidth * getScaleX()),
                static_cast<int32_t>(DlgSetOrderRuleStrategyBase::kHeight * getScaleY())};
}

// The window's own close takes the same way out as closeDialog: hidden, not destroyed here.
bool WndSetOrderRule::onClose() {
    if (m_hwnd) UIPlatform::get().showWindow(m_hwnd, SW_HIDE);
    return false;
}
