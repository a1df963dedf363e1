#pragma once
// The orders placed for an account group: every group order of the trading
// day and those still holding a live exchange order, both newest first, and
// the keys (member account, order key) of the exchange orders sent for them,
// which tell a member's trade booking whether a trade belongs to the group.
//
// Lock order: a group order's root lock before the orders lock; the orders
// lock is never held while a root lock is taken, so every cancel collects
// under the orders lock and cancels after releasing it. The key lock is
// independent of both.

#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "VXQuotation/CodeKey.h"

class AccGroup;
class AccSmartOrderBase;
class FinalOrderBase;
class GroupSmartOrder;
class JValue;
class OrderInfo;

using GroupSmartOrderRef = std::shared_ptr<GroupSmartOrder>;

// Newest first: the greater root id comes first.
struct GreaterGroupSmartOrder {
    bool operator()(const GroupSmartOrderRef& a, const GroupSmartOrderRef& b) const;
};

// An exchange order of a member: account id ascending, then order key descending.
struct AccOrderKey {
    int32_t accountId = 0;
    int32_t orderKey = 0;
    friend bool operator<(const AccOrderKey& a, const AccOrderKey& b) {
        return a.accountId != b.accountId ? a.accountId < b.accountId : a.orderKey > b.orderKey;
    }
};

class GroupOrders {
public:
    static constexpr const wchar_t* kNoOrderIdText = L"委托号为空";
    static constexpr const wchar_t* kOrderNotFoundText = L"没有找到委托信息";

    explicit GroupOrders(AccGroup& owner) : m_owner(owner) {}
    GroupOrders(const GroupOrders&) = delete;
    GroupOrders& operator=(const GroupOrders&) = delete;

    std::shared_mutex& ordersLock() const { return m_ordersLock; }
    // A started group order; the caller holds ordersLock() exclusively.
    void addOrderUnsafe(const GroupSmartOrderRef& order);
    // One of the order's exchange orders reported; the caller holds its root
    // lock. Keeps the revocable list in step.
    void addGroupSmartOrder(const GroupSmartOrderRef& order);
    // Restores one saved group order (loaded newest first); its members' final
    // orders are filed in their accounts and wait for their catchUpRestored.
    void loadOrder(const JValue& obj);
    // Releases every group order (a member's new trading day).
    void clear();

    GroupSmartOrderRef findOrder(int32_t id) const;
    // Empty when found and every member asked to cancel, else why not: the
    // order is gone, or the first reason a member's exchange order was not
    // asked to cancel (the other members are still asked).
    std::wstring cancelOrder(int32_t id, int32_t logType);
    int32_t getLastRevocableOrderLID(const CodeKey& code) const;
    // Cancels the revocable orders of an instrument; false when none matched.
    bool cancelCodeOrders(const CodeKey& code, int32_t logType);
    // Cancels every order of the list; false when it is empty. The first
    // reason a member's exchange order was not asked to cancel goes to
    // `refusal` (the user sees it, as for a single cancel).
    bool cancelAllOrders(int32_t logType, std::wstring* refusal = nullptr);

    std::vector<GroupSmartOrderRef> getOrders() const;
    std::vector<GroupSmartOrderRef> getRevocableOrders() const;

    // One grid row: a group order, or below an expanded one a member order.
    struct RowItem {
        int index = -1;
        GroupSmartOrderRef order;
        std::shared_ptr<AccSmartOrderBase> member;  // a member row's sub-order
        std::shared_ptr<OrderInfo> memberOrder;     // and its exchange order
    };
    RowItem getRowItem(size_t row, const std::set<int32_t>& expanded) const;
    RowItem getRevocableRowItem(size_t row, const std::set<int32_t>& expanded) const;

    // A member filed or received an exchange order of a group order.
    void addFinalOrder(const FinalOrderBase& final);
    bool hasFinalOrderKey(int32_t accountId, int32_t orderKey) const;

private:
    // The first refusal of the members' cancels; empty when none refused.
    std::wstring cancelCollected(const std::vector<GroupSmartOrderRef>& orders, int32_t logType);
    RowItem rowOf(const std::vector<GroupSmartOrderRef>& list, size_t row, const std::set<int32_t>& expanded,
                  bool revocable) const;

    AccGroup& m_owner;
    mutable std::shared_mutex m_ordersLock;
    std::vector<GroupSmartOrderRef> m_orders;     // GreaterGroupSmartOrder
    std::vector<GroupSmartOrderRef> m_revocable;  // the same order
    mutable std::shared_mutex m_keyLock;
    std::set<AccOrderKey> m_finalOrderKeys;
};
