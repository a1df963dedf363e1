/*
 * Answers the list control's questions about its rows by asking the account manager anew each
 * time. A negative filter count makes a row an index into the manager; otherwise it is an index
 * into the filter's ids. Row text, the current row and the check before painting go through the
 * virtual getRowRef, so AccAndGroupList adds groups by overriding that and getRowCount.
 */
#include "Halvane/Controls/AccCmbList.h"

#include "Include/VXLog.h"

AccCmbList::AccCmbList(VXUIBase* parent, VXListView::INotify* listener) : VXComboBoxListCheck(parent, listener) {}

void AccCmbList::setFilter(AccountMgr::SelKeys keys) {
    m_filter = std::move(keys);
    // Must follow the new filter, because the row count is computed from it.
    resetRows();
}

int32_t AccCmbList::getRowCount() {
    if (m_filter.count < 0) return static_cast<int32_t>(m_mgr->getAccCount());
    return static_cast<int32_t>(m_filter.ids.size());
}

std::shared_ptr<SelAccGroupBase> AccCmbList::getRowRef(int32_t row) {
    if (row < 0) return nullptr;
    if (m_filter.count < 0) return m_mgr->getAccRefByIndex(static_cast<size_t>(row));
    if (row >= m_filter.count || static_cast<size_t>(row) >= m_filter.ids.size()) return nullptr;
    return m_mgr->getAccRef(m_filter.ids[static_cast<size_t>(row)]);
}

AccKey AccCmbList::getAccKey(int32_t row) {
    const AccountRef account = row >= 0 ? m_mgr->getAccRefByIndex(static_cast<size_t>(row)) : nullptr;
    return AccKey(account ? account->getAccountID() : 0);
}

std::wstring AccCmbList::getRowText(int32_t row) {
    const std::shared_ptr<SelAccGroupBase> ref = getRowRef(row);
    return ref ? ref->getShowName() : std::wstring();
}

int32_t AccCmbList::getCurRow() {
    if (m_cur.getType() == SelAccGroupKeyView::kNone) return -1;
    // A linear search over the visible rows, so a chosen item that the filter leaves out gives -1.
    for (int32_t row = 0, n = getRowCount(); row < n; ++row) {
        const std::shared_ptr<SelAccGroupBase> ref = getRowRef(row);
        if (ref && *ref == m_cur) return row;
    }
    return -1;
}

void AccCmbList::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    if (!getRowRef(ctx.row)) {
        VX_ASSERT_FAIL();  // removed between the count and the paint
        return;
    }
    VXComboBoxListCheck::drawRow1(dc, ctx);
}

int32_t AccAndGroupList::getRowCount() {
    if (m_filter.count < 0) return static_cast<int32_t>(accountMgr().getAccCount() + accountMgr().getAccGroupCount());
    return static_cast<int32_t>(m_filter.ids.size());
}

std::shared_ptr<SelAccGroupBase> AccAndGroupList::getRowRef(int32_t row) {
    if (row < 0) return nullptr;
    AccountMgr& mgr = accountMgr();
    if (m_filter.count < 0) {
        const size_t accounts = mgr.getAccCount();
        if (static_cast<size_t>(row) < accounts) return mgr.getAccRefByIndex(static_cast<size_t>(row));
        // Groups are numbered after the accounts: with 3 accounts, row 4 is the group at index 1.
        return mgr.getAccGroupRefByIndex(static_cast<size_t>(row) - accounts);
    }
    if (static_cast<size_t>(row) >= m_filter.ids.size()) return nullptr;
    const uint32_t id = m_filter.ids[static_cast<size_t>(row)];
    // The position tells accounts from groups, not the id: with ids 7, 9, 4 and a count of 2, rows
    // 0 and 1 are accounts and row 2 is group 4.
    if (row < m_filter.count) return mgr.getAccRef(id);
    return mgr.getAccGroupRefByID(id);
}

SelAccGroupKey AccAndGroupList::getSelAccGroupKey(int32_t row) {
    const std::shared_ptr<SelAccGroupBase> ref = getRowRef(row);
    if (!ref) {
        VX_ASSERT_FAIL();
        return {};
    }
    return SelAccGroupKey(*ref);
}
