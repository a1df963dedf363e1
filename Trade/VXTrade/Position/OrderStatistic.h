#pragma once
// Order and cancellation counts per instrument and account. Each entry keeps
// the sets of order keys it saw, so any number of reports of one order counts
// once, and a cancelled order once as an order and once as a cancellation.
// An account keeps one; a group builds one over its members' entries.

#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <vector>

#include "VXQuotation/CodeKey.h"

class AccountBase;
class OrderInfo;

class OrderStatInfo {
public:
    // Takes the record's instrument and counts the record.
    OrderStatInfo(const std::shared_ptr<AccountBase>& account, const OrderInfo& order);
    void addOrder(const OrderInfo& order);

    const CodeKey codeKey;
    const std::weak_ptr<AccountBase> account;
    // The account object's identity: the entry's place in the sorted vector.
    const AccountBase* const accountIdentity;
    std::set<int32_t> orderKeys;
    std::set<int32_t> cancelledKeys;
    int32_t orders = 0;
    int32_t cancellations = 0;
};

class OrderStatistic : public std::enable_shared_from_this<OrderStatistic> {
public:
    void addOrderInfo(const std::shared_ptr<AccountBase>& account, const OrderInfo& order);
    // Lists another statistic's entry object itself at its sorted place; an
    // equal entry already listed keeps its place (a group merges its members' so).
    void addEntry(const std::shared_ptr<OrderStatInfo>& entry);

    std::shared_mutex& lock() const { return lock_; }
    // Sorted by (trade code text, account identity); the caller holds lock().
    const std::vector<std::shared_ptr<OrderStatInfo>>& entriesUnsafe() const { return entries_; }
    void clear();

private:
    mutable std::shared_mutex lock_;
    std::vector<std::shared_ptr<OrderStatInfo>> entries_;
};
