/*
 * Reads the exercise requests of the selected account afresh for each row and remembers the
 * clicked record itself, not its row number. Painting and row lookup compare keys against that
 * record, and a cancel sends it to the account, so neither depends on the request's present place
 * in the list. Every path copes with having no account: the list is then empty and the cancels
 * show an error box.
 */
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "TradeUI/DlgReport/GridExecOrder.h"

#include "Halvane/Controls/Themes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/ExecOrderInfos.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXWnd.h"

namespace {

// One of the three identifiers is enough to name a request; with none of them there is nothing to
// cancel by.
bool isKeySet(const OrderKey_t& key) { return key.orderRef[0] || key.localID[0] || !key.sysID.empty(); }

}  // namespace

GridExecOrder::GridExecOrder() : ExecOrderGridStack(nullptr, nullptr) {
    applyGridTheme(*this);
}

int32_t GridExecOrder::getRowCount() {
    const AccountRef acc = getAccRef();
    return acc ? static_cast<int32_t>(acc->positionSuit().execOrders().getCount()) : 0;
}

ExecOrderInfoPtr GridExecOrder::getRecord(int32_t row) {
    const AccountRef acc = getAccRef();
    if (!acc || row < 0) return nullptr;
    return acc->positionSuit().execOrders().getAt(static_cast<size_t>(row));
}

const wchar_t* GridExecOrder::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    const ExecOrderInfoPtr record = getRecord(row);
    if (!record) return nullptr;  // the list shrank since the count: the row stays empty
    m_cell.reset();
    m_cell.color = value.text.toUInt();
    const wchar_t* text = m_cell.set(record->getFieldValue(fieldId));
    value.text = VXColor::fromUInt(m_cell.color);
    value.firstFont = m_cell.valueClass != FieldValue::NumberLike;
    return text;
}

// The kind is compared as well as the key, so an exercise and a self-close request with equal keys
// do not both light up.
bool GridExecOrder::isSelectedKey(const ExecOrderInfo& record) const {
    return m_selected && record.isExercise() == m_selected->isExercise() && record.getKey() == m_selected->getKey();
}

bool GridExecOrder::isRowSelected(VXListRowContext& ctx) {
    const ExecOrderInfoPtr record = getRecord(ctx.row);
    return record && isSelectedKey(*record);
}

// A linear search by key. It gives -1 when nothing is selected and also when the remembered record
// has left the list.
int32_t GridExecOrder::getSelectedRow() {
    for (int32_t r = 0, n = getRowCount(); r < n; ++r)
        if (const ExecOrderInfoPtr record = getRecord(r); record && isSelectedKey(*record)) return r;
    return -1;
}

bool GridExecOrder::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) {
    if (code == WndMsg::KeyDown) return false;  // the arrow keys move nothing here
    const ExecOrderInfoPtr record = getRecord(ctx.row);
    // A click on empty space or on the selected row changes nothing, so there is no repaint.
    if (!record || isSelectedKey(*record)) return false;
    m_selected = record;
    repaint();
    return true;
}

void GridExecOrder::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    ExecOrderGridStack::onListViewRowLDBDown(ctx, pt, info);
    // The cancel works on m_selected, not on ctx.row; the row is tested only so that a double
    // click outside the rows cancels nothing.
    if (ctx.row != -1) cancel(kLogUserExecDblClickCancel);
}

void GridExecOrder::cancel(int32_t logType) {
    const AccountRef acc = getAccRef();
    if (!acc) {
        showError(getWnd(), kNoAccount);
        return;
    }
    if (!m_selected || !isKeySet(m_selected->getKey())) {
        showError(getWnd(), kNoSelection);
        return;
    }
    if (const wchar_t* error = acc->cancelExecOrder(*m_selected, logType)) showErrorEx(this, error);
}

void GridExecOrder::cancelAll(int32_t logType) {
    // The account is taken before the question, so the answer applies to the account that was
    // selected when the button was pressed.
    const AccountRef acc = getAccRef();
    if (!acc) {
        showError(getWnd(), kNoAccount);
        return;
    }
    if (!showConfirmCancelAll(this)) return;
    // The first refusal is shown as "撤单" shows its own, not dropped.
    if (const wchar_t* error = acc->cancelAllExecOrders(logType)) showErrorEx(this, error);
}

void GridExecOrder::onReportMsg(uint32_t id, const void* payload) {
    // Only the list change is handled here; other messages, the recount among them, go to the
    // base.
    if (id == kMsgExecOrdersChanged) updateRows();
    else ExecOrderGridStack::onReportMsg(id, payload);
}
