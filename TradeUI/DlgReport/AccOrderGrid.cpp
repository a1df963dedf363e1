/*
 * Turns an account's live key list into grid rows: a display row maps to a data index, the index
 * to a key read under the list's lock, and the key to an order record looked up in the account.
 * reloadOrders takes a new list and drops the selection and the cached row. Painting goes through
 * that one-row cache, which prepareRow resets, while sorting compares orders resolved once between
 * beginSort and endSort. Order messages, account changes, the filter and becoming visible all lead
 * back to reloadOrders.
 */
#include "TradeUI/DlgReport/AccOrderGrid.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/Report/ReportCells.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"

AccOrderGridBase::AccOrderGridBase(int32_t listKind) : AccOrderGridStack(nullptr, nullptr), m_listKind(listKind) {
    applyGridTheme(*this);
    // The editors wait hidden over the grid until a cell opens one.
    addChild(&m_priceEditor);
    m_priceEditor.hide();
    addChild(&m_volumeEditor);
    m_volumeEditor.hide();
    m_volumeEditor.setStep(1);
    m_volumeEditor.setRange(1, std::numeric_limits<double>::max());
}

AccOrderGridBase::~AccOrderGridBase() {
    VXUIBase* active = VXAppBase::getFloatingEditor();
    // The editors are members and die with the grid, so the application must not keep pointing at
    // one. An active editor that belongs elsewhere is left alone.
    if (active == &m_priceEditor || active == &m_volumeEditor) VXAppBase::setFloatingEditor(nullptr);
}

void AccOrderGridBase::reloadOrders() {
    m_account = getAccRef();
    m_rows = m_account ? rowKeysOf(*m_account) : AccountBase::OrderKeysView{};
    clearSelection();
    // The cache is keyed by row number alone, and the same number may now stand for another order
    // or account.
    m_rowData.row = -1;
    updateRows();
}

AccountBase::OrderKeysView AccOrderGridBase::rowKeysOf(const Account& account) const {
    return account.getOrderKeys(m_listKind);
}

OrderRowKey AccOrderGridBase::keyAt(int32_t idx) const {
    if (!m_rows.lock || !m_rows.list || idx < 0) return {};
    std::shared_lock lock(*m_rows.lock);
    // The index is tested under the same lock as the read, because the list can shrink after the
    // rows were counted. An index past the end gives an empty key instead of a bad access.
    return static_cast<size_t>(idx) < m_rows.list->size() ? (*m_rows.list)[static_cast<size_t>(idx)] : OrderRowKey{};
}

std::shared_ptr<OrderInfoBase> AccOrderGridBase::resolve(const OrderRowKey& key) const {
    if (!m_account || isNoKey(key)) return nullptr;
    return m_account->getOrderInfoByKey(key);
}

OrderRowKey AccOrderGridBase::getRowKey(int32_t row) { return keyAt(getRowItem(row)); }

int32_t AccOrderGridBase::getRowCount() {
    if (!m_rows.lock || !m_rows.list) return 0;
    std::shared_lock lock(*m_rows.lock);
    return static_cast<int32_t>(m_rows.list->size());
}

AccOrderGridBase::RowData& AccOrderGridBase::rowData(int32_t row) {
    if (m_rowData.row == row) return m_rowData;
    m_rowData.row = row;
    m_rowData.account = m_account;
    // The instrument belongs to the previous order. It is only cleared here, and getCellText looks
    // it up when a column first needs it.
    m_rowData.instrument.reset();
    m_rowData.order = row >= 0 ? resolve(getRowKey(row)) : nullptr;
    return m_rowData;
}

void AccOrderGridBase::prepareRow(VXListRowContext& ctx) {
    AccOrderGridStack::prepareRow(ctx);
    // Each painted row resolves its order once for all of its cells.
    m_rowData.row = -1;
}

const wchar_t* AccOrderGridBase::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    // The check column is a box, not a text (the check layer draws it).
    if (fieldId == kColCheck) return nullptr;
    RowData& data = rowData(row);
    if (!data.order) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    const wchar_t* text = reportcells::recordText(
        *data.order,
        [&data]() -> const CodeInfoPtr& {
            if (!data.instrument) data.instrument = data.order->getCodeInfo();
            return data.instrument;
        },
        fieldId, m_cell, value);
    if (!text) VX_ASSERT_FAIL();
    return text;
}

int AccOrderGridBase::cmpItem(int32_t fieldId, int32_t a, int32_t b) {
    if (!m_account || !m_rows.list) {
        VX_ASSERT_FAIL();
        return kCmpNoRows;
    }
    // The arguments are data indices, not display rows, so they go to keyAt without getRowItem.
    // During a sort the orders come from m_sortRows, which spares a lock and a lookup for each
    // comparison.
    auto rowOrder = [this](int32_t idx) -> std::shared_ptr<OrderInfoBase> {
        if (m_sorting) return idx >= 0 && static_cast<size_t>(idx) < m_sortRows.size() ? m_sortRows[idx] : nullptr;
        return resolve(keyAt(idx));
    };
    const std::shared_ptr<OrderInfoBase> x = rowOrder(a);
    const std::shared_ptr<OrderInfoBase> y = rowOrder(b);
    const int code = reportcells::cmpRecords(x.get(), y.get(), fieldId,
                                             [](const OrderInfoBase& o) { return o.getCodeInfo(); });
    if (code != kCmpUndecided) return code;
    // The state and status-message columns have no order of their own.
    if (fieldId != 51 && fieldId != 8103) VX_ASSERT_FAIL();
    return kCmpUndecided;
}

void AccOrderGridBase::beginSort(int32_t n) {
    m_sortRows.clear();
    AccountBase::OrderKeyList keys;
    if (m_rows.lock && m_rows.list) {
        // The lock covers only the copy of the keys; the account lookups below run after it is
        // released.
        std::shared_lock lock(*m_rows.lock);
        keys = *m_rows.list;
    }
    // Rows the list gained since the count stay unresolved, as a drawn row would.
    keys.resize(static_cast<size_t>(std::max(n, 0)));
    // There are now exactly n keys. With n = 5 and a list that shrank to 3, the last two are empty
    // and resolve to null; with a list that grew to 7, the last two are cut off.
    m_sortRows.reserve(keys.size());
    for (const OrderRowKey& key : keys) m_sortRows.push_back(resolve(key));
    m_sorting = true;
}

void AccOrderGridBase::endSort() {
    // Turning the flag off sends later comparisons back to the live list. Clearing the vector then
    // lets go of the shared orders.
    m_sorting = false;
    m_sortRows.clear();
}

bool AccOrderGridBase::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) {
    if (!m_rows.list && !selectedKeys().empty()) {
        VX_ASSERT_FAIL();
        clearSelection();
        return true;
    }
    // The base runs first, so that currentKey below reflects the selection it has just settled.
    const bool changed = AccOrderGridStack::onListViewRowSelectChanging(ctx, code);
    const OrderRowKey current = currentKey();
    if (current.kind != OrderRowKey::kExchange) return changed;
    if (!m_account) {
        VX_ASSERT_FAIL();
        return changed;
    }
    // The linked order-entry panels follow the clicked order.
    if (auto order = std::dynamic_pointer_cast<OrderInfo>(resolve(current))) {
        setGroupSelItem(order->codeKey);
        setGroupSelItemHedgeType(static_cast<HedgeType>(order->hedgeFlag));
    }
    return changed;
}

bool AccOrderGridBase::hasCheckBox(int32_t row) { return rowData(row).order != nullptr; }

bool AccOrderGridBase::isChecked(int32_t row) {
    const RowData& data = rowData(row);
    return data.order && data.order->isChecked();
}

void AccOrderGridBase::onCheckClicked(int32_t row) {
    // Resolved afresh instead of through rowData, whose cached order may predate a change of the
    // list.
    const std::shared_ptr<OrderInfoBase> order = resolve(getRowKey(row));
    if (!order) {
        VX_ASSERT_FAIL();
        return;
    }
    // An order that can no longer be cancelled keeps its mark.
    if (order->isRevocable()) order->setChecked(!order->isChecked());
}

void AccOrderGridBase::onVisibleChanged(bool shown) {
    AccOrderGridStack::onVisibleChanged(shown);
    if (shown) reloadOrders();
}

// The rows are reloaded before the base sees the message, so whatever the base does with it finds
// the new list.
void AccOrderGridBase::onReportMsg(uint32_t id, const void* payload) {
    if (id == kMsgSelAccChanged || id == kMsgOrdersChanged || id == kMsgNewTradingDay || id == kMsgRecount)
        reloadOrders();
    // The reload cleared it already; a new selection of the group clears it again.
    if (id == kMsgSelAccChanged) clearSelection();
    AccOrderGridStack::onReportMsg(id, payload);
}

// Choosing the active filter again returns to allKind, and choosing the other one switches
// directly. With allKind 6, item 8 gives 7, item 9 then gives 8, and item 9 once more gives 6.
// Other items change nothing and cause no reload.
void AccOrderGrid::toggleFilter(int32_t item) {
    const int32_t all = allKind();
    int32_t next = m_listKind;
    if (item == 8) next = m_listKind == all + 1 ? all : all + 1;
    else if (item == 9) next = m_listKind == all + 2 ? all : all + 2;
    else return;
    m_listKind = next;
    reloadOrders();
}
