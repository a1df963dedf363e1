#pragma once
// The drop-down lists of the account combos. Rows come live from the account
// manager at paint time: without a filter, row n is the manager's n-th
// account (AccAndGroupList: then its groups); with a filter, the n-th
// matching id, the accounts first (their number is the filter count), then
// the groups. Nothing is cached but the filter result, so a row whose account
// went between the count and the paint resolves to nothing and draws nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/SelAccGroupKey.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "VXCtrl/List/VXComboBoxListCheck.h"

class AccCmbList : public VXComboBoxListCheck {
public:
    AccCmbList(VXUIBase* parent, VXListView::INotify* listener);

    // The manager the rows come from (the process's unless a test gives its own).
    void setAccountMgr(AccountMgr& mgr) { m_mgr = &mgr; }
    AccountMgr& accountMgr() const { return *m_mgr; }

    // An answer of AccountMgr::findSelKeysByName; count -1 is no filter.
    void setFilter(AccountMgr::SelKeys keys);
    int32_t filterCount() const { return m_filter.count; }
    const std::vector<uint32_t>& filterIds() const { return m_filter.ids; }

    // The combo's chosen item, highlighted when the list opens.
    void setCurKey(const SelAccGroupKey& key) { m_cur = key; }

    // The account or group of a row; null past the end or when it went.
    virtual std::shared_ptr<SelAccGroupBase> getRowRef(int32_t row);
    // The n-th account of the manager, whatever the filter; 0 when none.
    AccKey getAccKey(int32_t row);

    int32_t getRowCount() override;
    std::wstring getRowText(int32_t row) override;
    int32_t getCurRow() override;
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;

protected:
    AccountMgr::SelKeys m_filter;

private:
    AccountMgr* m_mgr = &AccountMgr::getInstance();
    SelAccGroupKey m_cur;
};

class AccAndGroupList : public AccCmbList {
public:
    using AccCmbList::AccCmbList;

    // Kind 1 and the id for an account row, kind 2 for a group row; an empty
    // key, with a record, for a row that resolves to nothing.
    SelAccGroupKey getSelAccGroupKey(int32_t row);

    std::shared_ptr<SelAccGroupBase> getRowRef(int32_t row) override;
    int32_t getRowCount() override;
};
