#pragma once
// The exercise orders and self-close requests of one account, one record per
// request (a later report replaces it), ordered by exchange id and then local
// id, both descending; and every self-close report in arrival order.
//
// Bookings run on the account's library thread and hold the lock exclusively;
// readers take it shared.

#include <cstdint>
#include <deque>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "Trade/VXTrade/Position/ExecOrderInfo.h"

class AccountBase;

class ExecOrderInfos {
public:
    struct GreaterExecOrderID {
        bool operator()(const ExecOrderInfoPtr& a, const ExecOrderInfoPtr& b) const;
    };

    explicit ExecOrderInfos(AccountBase& account) : account_(account) {}

    // The new record and the change of the option volume it holds frozen.
    std::pair<ExecOrderInfoPtr, int32_t> onExecOrder(const CTP_677::CThostFtdcExecOrderField& rec);
    ExecOrderInfoPtr onOptSelfClose(const CTP_677::CThostFtdcOptionSelfCloseField& rec);
    std::vector<ExecOrderInfoPtr> getRevocableExecOrderInfos() const;
    std::vector<ExecOrderInfoPtr> getExecOrderInfos() const;
    // One record of the list for a grid row, without copying the list; none
    // at or beyond the count.
    size_t getCount() const;
    ExecOrderInfoPtr getAt(size_t index) const;
    std::vector<ExecOrderInfoPtr> getSelfCloseList() const;
    // A new trading day empties the records; the self-close list stays.
    void clear();

private:
    // Replaces or inserts; the replaced record or empty.
    ExecOrderInfoPtr bookUnsafe(const ExecOrderInfoPtr& record);

    AccountBase& account_;
    mutable std::shared_mutex lock_;
    std::deque<ExecOrderInfoPtr> records_;
    std::vector<ExecOrderInfoPtr> selfCloses_;
};
