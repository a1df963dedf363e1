/*
 * Shows the spread registry's orders as grid rows and cancels the one the user picked. The grid
 * keeps only a root ID, not the order: selecting a row stores it in m_keptId, and cancel looks the
 * order up again by that ID. Both the button and a double click end in the same cancel, which
 * checks, asks and then leaves the work to the registry.
 */
#include "TradeUI/DlgReport/DlgReportOrderArbitrage.h"

#include <mutex>
#include <shared_mutex>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "TradeUI/DlgReport/DlgReportPositionArbitrage.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXUtility/Json/Json.h"

// The sign is tested before the cast, because -1 as a size_t would become a huge index.
std::shared_ptr<ArbSmartOrder> GridOrderArbitrage::orderAt(int32_t row) {
    return row >= 0 ? ArbPositions::getInstance().getOrderByIndex(static_cast<size_t>(row)) : nullptr;
}

int32_t GridOrderArbitrage::getRowCount() {
    return static_cast<int32_t>(ArbPositions::getInstance().getOrderCount());
}

const wchar_t* GridOrderArbitrage::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    return rootCellText(orderAt(row), fieldId, m_cell, value);
}

// Compares IDs, not row numbers: a new order enters at the top and moves the others down, yet the
// mark stays on the same order.
bool GridOrderArbitrage::isRowSelected(VXListRowContext& ctx) {
    const std::shared_ptr<ArbSmartOrder> order = orderAt(ctx.row);
    return order ? order->getRootID() == m_keptId : m_keptId == 0;
}

bool GridOrderArbitrage::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    const std::shared_ptr<ArbSmartOrder> order = orderAt(ctx.row);
    // Refusing a row without an order leaves the earlier kept ID and the group's instrument as
    // they were.
    if (!order) return false;
    const int32_t id = order->getRootID();
    // The same order again is no change of selection; it is kept all the same.
    if (id == m_keptId) VX_ASSERT_FAIL();
    m_keptId = id;
    setGroupSelItem(order->getTradeCode());
    return true;
}

void GridOrderArbitrage::onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    ArbReportGrid::onRowClicked(ctx, pt, info);
    const std::shared_ptr<ArbSmartOrder> order = orderAt(ctx.row);
    // A click on the row already kept hands its instrument over again, which brings the group back
    // if it has moved to another one.
    if (order && m_keptId != 0 && order->getRootID() == m_keptId) setGroupSelItem(order->getTradeCode());
}

void GridOrderArbitrage::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    cancel(kLogUserSpreadDblClickCancel);
    ArbReportGrid::onListViewRowLDBDown(ctx, pt, info);
}

void GridOrderArbitrage::onReportMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgSpreadOrdersChanged: updateRows(); return;
    // Positions and quotes change cell contents but not which orders exist, so a repaint is enough
    // here.
    case kMsgSpreadPositionsChanged:
    case kMsgQuotesUpdated: repaint(); return;
    default: ArbReportGrid::onReportMsg(id, payload);
    }
}

void GridOrderArbitrage::cancel(uint32_t logType) {
    if (m_keptId == 0) {
        showError(getWnd(), L"请选择要撤销的套利委托");
        return;
    }
    // The kept ID can outlive its order, since the registry is cleared at the day switch; the
    // lookup then finds nothing.
    const std::shared_ptr<ArbSmartOrder> order = ArbPositions::getInstance().findOrder(m_keptId);
    if (!order) {
        showError(getWnd(), L"没有找到委托信息");
        return;
    }
    // Finished orders stay listed and can be selected, so they must be turned away before the
    // question.
    if (order->isEnd_s()) {
        showError(getWnd(), L"委托已结束");
        return;
    }
    const std::wstring question = fmt::format(L"是否要撤销套利委托 {}", m_keptId);
    if (!showConfirm(getWnd(), question.c_str())) return;
    // What the cancel changed reaches the grid as 1040.
    ArbPositions::getInstance().cancelOrder(m_keptId, logType);
}

DlgReportOrderArbitrage::DlgReportOrderArbitrage() {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->reportPanel);
    addChild(&m_cancel);
    addChild(&m_grid);
}

void DlgReportOrderArbitrage::onSize() {
    const ArbPanelRow row = arbPanelRow(*this);
    placeChild(m_cancel, row.control(0));
    placeChild(m_grid, row.grid);
}

void DlgReportOrderArbitrage::onButtonClicked(VXButtonView* button) {
    if (button == &m_cancel) m_grid.cancel(kLogUserSpreadCancelButton);
}

void DlgReportOrderArbitrage::loadLayout(const JObj& obj) {
    m_grid.loadLayout(obj);
}

void DlgReportOrderArbitrage::saveLayout(JObjMut& obj) {
    m_grid.saveLayout(obj);
}
