/*
 * Lists the legs of an arbitrage instrument, one row each, and lets the user change a leg's
 * account, hedge flag and order condition. fill builds the rows from the selection; a press on a
 * cell remembers the row in m_clicked and opens the matching drop-down list, whose click comes
 * back through onListViewRowClicked and is written into that row. Account and hedge changes also
 * make the owner update its trade buttons. The owner collects the result through hedgeTypes and
 * accounts, both in leg order. Names too long for their cell appear in a tip laid over it.
 */
#include "TradeUI/DlgTrade/DlgLegInfos.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/TradeType.h"
#include "TradeUI/DlgTrade/DlgSubTradeArbitrage.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"

namespace {

constexpr UINT kLegFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

int dpiOf(const VXUIBase& view) { return view.getWnd() ? static_cast<int>(view.getWnd()->getDpiX()) : 96; }

}  // namespace

// ---- the name tooltip ----

void DlgLegInfos::NameToolTip::onPaint(VXDC& dc, const RECT&) {
    const VXUITheme* theme = getCurrentTheme();
    if (!theme) return;
    const ListViewStyle& style = theme->list;
    const RECT r = getRect();
    // Falls back to the row background when the list style has no background of its own; with
    // neither, nothing is filled.
    const VXColor bk = style.background.isNone() ? style.rowBackground : style.background;
    if (!bk.isNone()) dc.fillRectA(r, bk);
    if (!style.border.isNone()) dc.drawRect(r, style.border);
    const float k = getWnd() ? getWnd()->getScaleX() : 1.0f;
    const VXFontRes* old = dc.selectFont(style.font.getFont(dpiOf(*this)));
    dc.setTextColor(style.text);
    RECT text{r.left + static_cast<int32_t>(kTipPad * k), r.top, r.right, r.bottom};
    dc.drawTextW(m_text.c_str(), static_cast<int>(m_text.size()), &text, kLegFormat);
    dc.selectFont(old);
}

void DlgLegInfos::NameToolTip::onMouse(uint32_t code, POINT, MouseInfo*) {
    // The tip covers the cell it belongs to, so the mouse is over the tip and no longer over the
    // list; leaving the tip is what ends it.
    if (code == WndMsg::MouseLeave) closeTip();
}

// ---- the list ----

DlgLegInfos::DlgLegInfos(VXUIBase* parent, DlgSubTradeArbitrage* owner)
    : VXGridView(parent, nullptr), m_owner(owner) {
    if (VXUITheme* theme = getCurrentTheme()) {
        setListStyle(&theme->list);
        m_accounts.list().setListStyle(&theme->list);
        m_hedges.list().setListStyle(&theme->list);
        m_conditions.list().setListStyle(&theme->list);
    }
}

// The tip is a window of its own and could otherwise stay on screen after the list is gone.
DlgLegInfos::~DlgLegInfos() { m_tip->closeTip(); }

int32_t DlgLegInfos::px(double units) const {
    return static_cast<int32_t>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

int32_t DlgLegInfos::getRowHeight(int32_t) { return px(kRowHeight); }

int32_t DlgLegInfos::getColWidth(int32_t col) { return col >= 0 && col < kColCount ? kColWidths[col] : 0; }

// Rebuilds all rows, dropping any edits. An arbitrage position brings its own accounts and hedge
// flags; any other selection takes them from the instrument's definition. An item that is no
// arbitrage instrument leaves the list empty.
void DlgLegInfos::fill(const SelItemKey& item) {
    m_arb = item.code ? CodeInfos::getInstance().getArbCodeInfoByKey(item.code.getTradeCodeKey()) : nullptr;
    m_rows.clear();
    // The index refers to the old legs, so a drop-down click that arrives after this must not find
    // a row through it.
    m_clicked = -1;
    if (m_arb) {
        const uint32_t legs = m_arb->getLegCount();
        const bool position = item.kind == SelItemKey::KindArbPos || item.kind == SelItemKey::KindArbDPos;
        for (uint32_t n = 0; n < legs; ++n) {
            Row row;
            if (position) {
                // A leg beyond a position's hedge list trades as speculation,
                // as every leg does when the list is empty: a flag of 0 is no
                // hedge flag the exchange takes.
                row.hedgeFlag = n < item.hedges.size() ? static_cast<char>(item.hedges[n]) : '1';
                // A leg without an account in the position keeps the row's default one.
                if (n < item.accounts.size() && item.accounts[n]) row.account = AccKey(item.accounts[n]->getAccountID());
            } else {
                const char hedge = m_arb->getHedgeType(static_cast<int>(n));
                // 0 means that the definition names no hedge type; the leg then takes '1', as a
                // position's leg without a flag does.
                row.hedgeFlag = hedge ? hedge : '1';
                row.account = AccKey(m_arb->getLegAccountId(n));
            }
            m_rows.push_back(row);
        }
    }
    resetRows();
    repaint();
}

// Puts every leg on one account and resets its hedge flag and condition as well. The default
// selection counts only if it is a single account; a group of another type falls through to the
// first account, and with no account at all the id stays 0.
void DlgLegInfos::resetAccounts() {
    AccountMgr& mgr = AccountMgr::getInstance();
    int32_t id = 0;
    const SelAccGroup def = mgr.getDefSelAccGroup();
    if (def && def.getType() == SelAccGroupKeyView::kAccount) id = static_cast<int32_t>(def.getID());
    else if (AccountRef first = mgr.getAccRefByIndex(0)) id = static_cast<int32_t>(first->getID());
    for (Row& row : m_rows) row = Row{AccKey(id), '1', 1};
    repaint();
}

HedgeTypes DlgLegInfos::hedgeTypes() const {
    HedgeTypes out;
    for (const Row& row : m_rows) out.push_back(static_cast<HedgeType>(row.hedgeFlag));
    return out;
}

// Each key is a new copy, so later edits in the list don't alter what a caller already holds.
AccKeys DlgLegInfos::accounts() const {
    AccKeys out;
    for (const Row& row : m_rows) out.push_back(std::make_shared<AccKey>(row.account));
    return out;
}

// Row 0 reads "A腿 code(name)", row 1 "B腿 code(name)". An empty text covers a row out of range as
// well as a leg without a trade code or instrument record, and hoverCell relies on it to show no
// tip.
std::wstring DlgLegInfos::legText(int32_t row) const {
    if (!m_arb || row < 0 || static_cast<uint32_t>(row) >= m_arb->getLegCount()) return {};
    const CodeKey leg = m_arb->getLegKey(static_cast<uint32_t>(row));
    const TradeCodeKey* tk = leg ? leg.asTradeCodeKey() : nullptr;
    const CodeInfoPtr info = leg ? leg.getCodeInfo() : nullptr;
    if (!tk || !info) return {};
    return fmt::format(L"{}腿 {}({})", static_cast<wchar_t>(L'A' + row), tk->getTradeCodeW(), info->getName());
}

void DlgLegInfos::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    // Column 0 may be drawn for any row because legText checks the range itself; the other columns
    // index m_rows directly and need a valid row.
    if (cell.col < 0 || cell.col >= kColCount || (cell.col > 0 && (row.row < 0 || row.row >= getRowCount()))) {
        VX_ASSERT_FAIL();
        return;
    }
    const ListViewStyle* style = listStyle();
    if (!style) return;
    const VXFontRes* oldFont = dc.selectFont(style->font.getFont(dpiOf(*this)));
    const VXColor oldColour = dc.setTextColor(style->text);
    if (cell.col == 0) {
        const std::wstring text = legText(row.row);
        RECT r = cell.contentRect;
        dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, kLegFormat);
    } else {
        RECT frame = cell.cellRect;
        // The frame leaves a scaled gap of 2 units to the row's edges; the content is then inset
        // by 2 unscaled pixels.
        frame.top += px(2);
        frame.bottom -= px(2);
        dc.drawRect(frame, style->border);
        RECT inner = frame;
        inner.top += 2;
        inner.bottom -= 2;
        const Row& r = m_rows[static_cast<size_t>(row.row)];
        std::wstring text;
        if (cell.col == 1) {
            // An account id that is no longer known leaves the cell blank.
            if (AccountRef acc = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(r.account.getAccountID())))
                text = to_wide(acc->getUserId());
        } else if (cell.col == 2) {
            const wchar_t* t = toText(static_cast<HedgeType>(r.hedgeFlag));
            text = t ? t : L"";
        } else {
            const wchar_t* t = toText(static_cast<OrderConditionType>(r.condition));
            text = t ? t : L"";
        }
        // The last argument follows the inner height, truncated: a height of 20 gives 12.
        drawDropCell(dc, text.c_str(), inner, style->text, static_cast<int32_t>(0.618 * rectHeight(inner)));
    }
    // Colour and font go back to what they were, since the drawing context is shared with the
    // caller.
    dc.setTextColor(oldColour);
    dc.selectFont(oldFont);
}

void DlgLegInfos::hoverCell(int32_t row, int32_t col) {
    if (row < 0 || row >= getRowCount()) return;
    const std::wstring text = legText(row);
    const ListViewStyle* style = listStyle();
    VXWnd* wnd = getWnd();
    if (col != 0 || text.empty() || !style) {
        m_tip->closeTip();
        return;
    }
    const VXFontRes* font = style->font.getFont(dpiOf(*this));
    // The text is measured with the font drawItem1 uses, so the test below matches what is really
    // cut off. At scale 1 a 100-pixel name needs a cell of at least 104, otherwise the tip opens.
    const int32_t width = font ? font->getTextSize(text.c_str(), static_cast<int>(text.size())).cx : 0;
    const RECT cellRect = getCellRect(row, 0);
    if (rectWidth(cellRect) >= width + px(4)) {
        m_tip->closeTip();
        return;
    }
    if (!wnd || !wnd->getHWND()) {
        VX_ASSERT_FAIL();
        return;
    }
    m_tip->setText(text);
    const RECT screen = mapWndToScreen(cellRect);
    const RECT tip{screen.left, screen.top, screen.left + width + px(2 * kTipPad + 2), screen.bottom};
    // Opened next to the cell first, so that the window takes this window's
    // DPI, then moved over the cell.
    m_tip->showTip(tip, wnd);
    m_tip->wnd().show(tip);
}

void DlgLegInfos::pressCell(int32_t row, int32_t col) {
    if (row < 0 || row >= getRowCount()) return;
    // The drop-down lists report only their own index, so the leg being edited has to be
    // remembered here.
    m_clicked = row;
    const RECT cell = getCellRect(row, col);
    const CodeKey leg = m_arb ? m_arb->getLegKey(static_cast<uint32_t>(row)) : CodeKey();
    const CodeInfoPtr info = leg ? leg.getCodeInfo() : nullptr;
    RECT at = cell;
    at.top += px(2);
    at.bottom -= px(2);
    switch (col) {
    case 1:
        if (!m_accounts.isShown()) m_accounts.showAt(*this, at);
        break;
    case 2:
        // A list that is already open is left alone. Otherwise it gets the leg's instrument first,
        // then the leg's current value, and is shown last, once its content is ready. The
        // condition list below follows the same order.
        if (!m_hedges.isShown()) {
            m_hedges.list().setCodeInfo(info.get());
            m_hedges.list().setHedgeTypeRaw(m_rows[static_cast<size_t>(row)].hedgeFlag);
            m_hedges.showAt(*this, at);
        }
        break;
    case 3:
        if (!m_conditions.isShown()) {
            m_conditions.list().setMode(info.get(), 3);
            m_conditions.list().setConditionRaw(m_rows[static_cast<size_t>(row)].condition);
            m_conditions.showAt(*this, at);
        }
        break;
    default: break;
    }
}

void DlgLegInfos::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT) {
    if (row.row < 0 || row.row >= getRowCount()) return;
    if (code == WndMsg::MouseMove) hoverCell(row.row, cell.col);
    else if (code == WndMsg::LButtonDown) pressCell(row.row, cell.col);
}

void DlgLegInfos::onListViewRowClicked(VXListView* list, int32_t index, POINT) {
    // Guards the index into m_rows: fill sets m_clicked to -1 and may also leave fewer rows.
    if (m_clicked < 0 || m_clicked >= getRowCount()) {
        VX_ASSERT_FAIL();
        return;
    }
    Row& row = m_rows[static_cast<size_t>(m_clicked)];
    bool refresh = false, changed = false;
    if (list == &m_accounts.list()) {
        m_accounts.close();
        const AccKey acc = m_accounts.list().getAccKey(index);
        // A row past the list names no account: the leg keeps its own.
        if (acc.getAccountID() != 0 && acc.getAccountID() != row.account.getAccountID()) {
            row.account = acc;
            changed = refresh = true;
        }
    } else if (list == &m_hedges.list()) {
        m_hedges.close();
        ListHedgeTypes& hedges = m_hedges.list();
        // The list is shared by all legs, so it is set to this leg's flag before the clicked entry
        // is applied. The row changes only if the selection succeeds and gives a flag other than
        // 0.
        hedges.setHedgeTypeRaw(row.hedgeFlag);
        if (hedges.selectIndex(index) && hedges.hedgeType() != 0) {
            row.hedgeFlag = hedges.hedgeType();
            changed = refresh = true;
        }
    } else if (list == &m_conditions.list()) {
        m_conditions.close();
        ListOrderConditionTypes& conditions = m_conditions.list();
        conditions.setConditionRaw(row.condition);
        // Conditions do not change what may be closed: the buttons stay.
        if (conditions.selectIndex(index) && conditions.condition() != 0) {
            row.condition = conditions.condition();
            changed = true;
        }
    }
    if (changed) repaint();
    // Runs after the row holds its new value, because the owner may read the accounts and hedge
    // flags back while it updates its buttons.
    if (refresh) refreshOwner();
}

void DlgLegInfos::refreshOwner() {
    // A list built without an owner can still be edited; there are just no buttons to update.
    if (m_owner) m_owner->enableTrade();
}
