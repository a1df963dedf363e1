/*
 * Feeds a sortable grid with trades from one of two sources and turns clicks and menu picks into
 * actions. With a single account the rows come from m_trades, which reloadTrades refills from the
 * account under m_filter; with an account group they are looked up in the group. getRowCount and
 * getTradedInfoRef choose the source by the same test and must stay in step. Drawing goes from
 * display row to data index through getRowData, while sorting through cmpItem works on data
 * indexes directly.
 */
#include "Halvane/MsgCenter/MsgIds.h"
#include "TradeUI/DlgReport/DlgReportTrade.h"

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/Report/ReportCells.h"
#include "Include/VXLog.h"
#include "QuoteUI/TQuoteSort.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/TradedInfos.h"
#include "TradeUI/DlgReport/DlgReportPositionGrids.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

namespace {

// Indexed by Menu::Command, so the order here must follow that enum: 0 futures, 1 options, 2
// export.
constexpr const wchar_t* kMenuTexts[DlgReportTrade::Menu::kRows] = {L"只显示期货合约", L"只显示期权合约", L"导出列表"};

}  // namespace

// The tick is read from the owner's m_filter at each call, so the menu keeps no state of its own;
// with kAll neither filter row is ticked, and the export row never is.
bool DlgReportTrade::Menu::isItemChecked(int32_t row) {
    return (row == kFuturesOnly && m_owner.filter() == kFutures) || (row == kOptionsOnly && m_owner.filter() == kOptions);
}

// The longest text has 7 CJK characters, so 8 leaves one spare; a longer entry in kMenuTexts needs
// a larger factor.
int32_t DlgReportTrade::Menu::getMaxTextWidth(VXFontRes* font) { return font ? 8 * font->getCJKCharSize().cx : 0; }

const wchar_t* DlgReportTrade::Menu::getItemText(int32_t row, wchar_t*, int32_t) {
    if (row < 0 || row >= kRows) {
        VX_ASSERT_FAIL();
        return L"";
    }
    return kMenuTexts[row];
}

DlgReportTrade::DlgReportTrade() : TradeGridStack(nullptr, nullptr) {
    applyGridTheme(*this);
    reloadTrades();
}

SIZE DlgReportTrade::getSize(int32_t, int32_t) {
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    return SIZE{static_cast<int32_t>(kPreferredWidth * sx), static_cast<int32_t>(kPreferredHeight * sy)};
}

void DlgReportTrade::reloadTrades() {
    // Cleared first, so that no old trades stay behind when there is no account; the rows are
    // recounted in either case.
    m_trades.clear();
    if (const AccountRef acc = getAccRef()) m_trades = acc->positionSuit().trades().getTradedInfos(m_filter);
    updateRows();
}

TradedInfoPtr DlgReportTrade::accountTrade(int32_t idx) {
    if (idx < 0 || static_cast<size_t>(idx) >= m_trades.size()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return m_trades[static_cast<size_t>(idx)];
}

TradedInfoPtr DlgReportTrade::getTradedInfoRef(int32_t idx) {
    SelAccGroup sel = getGroupSelAccGroup();
    if (!sel.get()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // The group's list takes a size_t, so a negative index has to be stopped before the cast would
    // turn it into a huge one.
    if (const std::shared_ptr<AccGroup> group = sel.get()->toAccGroup())
        return idx >= 0 ? group->getTradedInfoByIndex(static_cast<size_t>(idx)) : nullptr;
    return accountTrade(idx);
}

// Fills in as much as can be found: without a row item or a trade all three members stay empty, so
// callers test the member they use.
DlgReportTrade::RowData DlgReportTrade::getRowData(int32_t row) {
    RowData data;
    const int32_t idx = row >= 0 ? getRowItem(row) : -1;
    if (idx < 0) return data;
    data.trade = getTradedInfoRef(idx);
    if (!data.trade) return data;
    data.account = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(data.trade->accountId));
    data.instrument = data.trade->code.getCodeInfo();
    return data;
}

int32_t DlgReportTrade::getRowCount() {
    SelAccGroup sel = getGroupSelAccGroup();
    if (!sel.get()) return 0;
    if (const std::shared_ptr<AccGroup> group = sel.get()->toAccGroup())
        return static_cast<int32_t>(group->getTradedCount());
    return static_cast<int32_t>(m_trades.size());
}

// The value is sought in the trade, then, for the two account columns, in its account, then in its
// instrument; the first that answers wins. value.text brings a colour in and takes the cell's
// colour out.
const wchar_t* DlgReportTrade::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    if (fieldId == kColBlank) return nullptr;
    const RowData data = getRowData(row);
    if (!data.trade) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    m_cell.reset();
    m_cell.color = value.text.toUInt();
    // A cell counts as answered by a text or by a non-empty value, so a value without text also
    // stops the search.
    auto answered = [this](const wchar_t* t) { return (t && *t) || !m_cell.value.isEmpty(); };
    const wchar_t* text = m_cell.set(data.trade->getValue(fieldId));
    if (!answered(text) && data.account && (fieldId == kColAccountId || fieldId == kColAccountName))
        text = m_cell.set(data.account->getMoneyValue(fieldId, false));
    if (!answered(text) && data.instrument) text = m_cell.set(data.instrument->getValue(fieldId));
    if (!answered(text)) {
        // An unknown account leaves its two columns empty quietly.
        const bool accountColumn = fieldId == kColAccountId || fieldId == kColAccountName;
        if (!(accountColumn && !data.account)) VX_ASSERT_FAIL();
        return nullptr;
    }
    value.text = VXColor::fromUInt(m_cell.color);
    value.firstFont = m_cell.valueClass != FieldValue::NumberLike;
    return text;
}

// a and b are data indexes, not display rows. The order is sought as in getCellText: trade values
// first, then the account's, then the instrument's, going on only while the result is undecided.
int DlgReportTrade::cmpItem(int32_t fieldId, int32_t a, int32_t b) {
    if (!getGroupSelAccGroup().get()) return kCmpNoRows;
    const TradedInfoPtr x = getTradedInfoRef(a), y = getTradedInfoRef(b);
    int code = reportcells::cmpValues(x ? x->getValue(fieldId) : FieldValue(), y ? y->getValue(fieldId) : FieldValue());
    if (code != kCmpUndecided) return code;
    const bool accountColumn = fieldId == kColAccountId || fieldId == kColAccountName;
    AccountMgr& accounts = AccountMgr::getInstance();
    const AccountRef u = x ? accounts.getAccRef(static_cast<uint32_t>(x->accountId)) : nullptr;
    const AccountRef v = y ? accounts.getAccRef(static_cast<uint32_t>(y->accountId)) : nullptr;
    if (u && v) {
        code = accountColumn ? reportcells::cmpValues(u->getMoneyValue(fieldId, false), v->getMoneyValue(fieldId, false))
                             : kCmpUndecided;
        if (code != kCmpUndecided) return code;
    } else if (accountColumn && (u || v)) {
        // A trade of an unknown account sorts after the others.
        return u ? reportcells::kOnlyFirst : reportcells::kOnlySecond;
    }
    code = compareOptionQuoteColumn(fieldId, x ? x->code.getCodeInfo() : nullptr, y ? y->code.getCodeInfo() : nullptr);
    if (code == kCmpUndecided && !accountColumn && fieldId != kColBlank) VX_ASSERT_FAIL();
    return code;
}

bool DlgReportTrade::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) {
    // The arrow keys move nothing: no row is ever selected.
    if (code == WndMsg::KeyDown || ctx.row < 0 || ctx.row >= getRowCount()) return false;
    const RowData data = getRowData(ctx.row);
    if (data.instrument && setGroupSelCode(data.instrument)) repaint();
    return false;
}

void DlgReportTrade::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    TradeGridStack::onRowBKMouse(ctx, code, pt, info);
    if (code == WndMsg::RButtonUp) openMenu();
}

bool DlgReportTrade::openMenu() {
    SelAccGroup sel = getGroupSelAccGroup();
    // The filter acts on an account's snapshot and not on a group's list, so a group gets no menu.
    if (sel.get() && sel.get()->toAccGroup()) return false;
    m_menu.popupAtCursor(getWnd());
    return true;
}

void DlgReportTrade::onMenuCommand(int32_t item) {
    switch (item) {
    case Menu::kFuturesOnly:
    case Menu::kOptionsOnly: {
        const int32_t chosen = item == Menu::kFuturesOnly ? kFutures : kOptions;
        // Picking the ticked row again clears the filter: with kFutures set, the futures row gives
        // kAll and the options row gives kOptions.
        m_filter = m_filter == chosen ? kAll : chosen;
        reloadTrades();
        break;
    }
    case Menu::kExport:
        if (const std::string path = askExportPath(getWnd()); !path.empty()) exportToFile(path);
        break;
    default: VX_ASSERT_FAIL(); break;
    }
}

void DlgReportTrade::onListViewRowClicked(VXListView* list, int32_t row, POINT) {
    if (list == &m_menu) onMenuCommand(row);
}

void DlgReportTrade::onReportMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgTradesChanged: reloadTrades(); break;
    case kMsgSelAccChanged:
    case kMsgNewTradingDay:
        // Reloaded before the base handles the message, so the base already finds the new trades.
        reloadTrades();
        TradeGridStack::onReportMsg(id, payload);
        break;
    case kMsgRecount:
        reloadTrades();
        repaint();
        break;
    default: TradeGridStack::onReportMsg(id, payload); break;
    }
}
