#pragma once
// The root order of an order for an account group: one member sub-order per
// logged-in member that gets a volume, each with its own final order sent on
// that member's account. The member volumes come from the group's multiple
// flag and the members' multiples or scales for an opening order, and from
// the members' closable positions for a closing one.
//
// The member list changes only under the root lock held exclusively, and
// under its own list lock, which the grids take shared to walk it without the
// root lock; each member's id lists are read under that member's own lock.
// The group totals (ordered and traded volume) have a counter lock of their
// own and are not saved: after a reload only the reports routed since count.

#include <cstdint>
#include <atomic>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "Trade/VXTrade/Order/AccSmartOrder.h"

class AccGroup;
class Account;
class AccountBase;

// What decides one member's share of a group order.
struct GroupMemberShare {
    double multiple = 1;  // opening, multiple flag set
    double scale = 1;     // opening, multiple flag clear
    bool hasPosition = false;  // closing: a position on the closed side
    int32_t closable = 0;      // closing: its available volume
    int32_t held = 0;          // closing: today + yesterday volume
};

// The volume of each member, in the members' order, for a group order of
// `volume`; 0 for a member that takes no part.
std::vector<int32_t> splitGroupVolume(bool opening, bool multipleFlag, int32_t volume,
                                      const std::vector<GroupMemberShare>& members);
// The shares of `members` in a group order of `info` on `code` (a trade code):
// their multiples and scales, and for a close their positions on the closed
// side. The order gate asks it to foresee a close's member volumes.
std::vector<GroupMemberShare> groupMemberShares(const std::vector<std::shared_ptr<Account>>& members,
                                                const CodeKey& code, const InsertOrderInfo& info);

// The sub-order of one member: an account node below the group order.
class GroupAccSmartOrder : public AccSmartOrderBase {
public:
    static constexpr uint16_t kType = 3;

    GroupAccSmartOrder(const std::shared_ptr<SmartOrderBase>& parent, const InsertOrderInfo& info, int32_t accountId)
        : AccSmartOrderBase(parent, info, accountId) {}
    GroupAccSmartOrder(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    uint16_t getType() const override { return kType; }
    // The account node's keys, then "gao0" the ratio.
    void save_rr(JObjMut& obj) const override;
    // Recorded here first, then counted by the group.
    void onFinalOrder_rw(FinalOrderBase& final, const OrderInfo& report) override;
    // A trade already counted here reaches the group no more.
    bool onFinalTraded(const TradedInfo& trade) override;
    // Saved and read back; nothing depends on it.
    double getRatio() const { return m_ratio; }
    // A final order below that is sent and not finished.
    bool hasLiveFinalOrder() const;

private:
    double m_ratio = 1.0;
};

using GroupAccSmartOrderRef = std::shared_ptr<GroupAccSmartOrder>;

class GroupSmartOrderBase : public SmartOrderExBase {
public:
    GroupSmartOrderBase(const InsertOrderInfo& info, uint32_t groupId, bool multiple);
    explicit GroupSmartOrderBase(const JValue& obj);

    // "e", the node keys, "g0" group id, "go0" multiple flag, "go3" total
    // volume, "go1" the members.
    void save_rr(JObjMut& obj) const override;
    void release() override;
    // A group order names no single account.
    std::shared_ptr<AccountBase> getAccRef() const override { return nullptr; }

    // Gives each logged-in member (in member order) its sub-order.
    bool genAccOrders(const std::vector<std::shared_ptr<Account>>& members);
    // Gives one member a sub-order with the group order's parameters unchanged.
    bool genMemberOrder(const AccountBase& member);
    // Rebuilds the member sub-orders from "go1"; true when every one came back.
    bool loadMembers(const JValue& obj);

    bool doOrder_rw(uint32_t logType) override;
    bool cancelOrder_rw(uint32_t logType) override;
    // Asks every member's live exchange order to cancel; true when any was
    // asked. The first member's refusal goes to `firstRefusal` (left as it is
    // when none refused).
    bool cancelMembers_rw(uint32_t logType, std::wstring& firstRefusal);
    void stop_rw() override;
    bool resume_rw(uint32_t logType) override;
    void onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override;
    bool onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) override;

    FieldValue getValue(int field) const override;

    // Counts a member's order report: the lots of the first exchange order
    // of each final order, once per (order, final order) pair, so that a
    // chase's re-send adds nothing. Called by the member sub-orders.
    void onFinalOrder_rw(FinalOrderBase& final, const OrderInfo& report);
    // Counts a member's new trade; of a combination code only the first leg.
    void onFinalTraded(const TradedInfo& trade);
    int32_t getOrderedVolume() const;
    int32_t getTradedVolume() const;
    // Lots of the whole group order: the requested or multiplied volume, plus
    // what rules added to the chains later.
    uint32_t getTotalVolume() const { return m_totalVolume.load(std::memory_order_acquire); }
    void addTotalVolumeLots(int32_t volume) {
        m_totalVolume.fetch_add(static_cast<uint32_t>(volume), std::memory_order_acq_rel);
    }

    // Any member sub-order holds a live final order (no root lock taken).
    bool hasFinalOrder() const;
    bool hasSentOrder_s() const override;
    // Member orders: each exchange order of each sub-order, members in order.
    size_t getAccOrderCount() const;
    std::pair<GroupAccSmartOrderRef, std::shared_ptr<OrderInfo>> getAccOrderIndexInfoByIndex(size_t n) const;
    size_t getAccRevocableOrderCount() const;
    std::pair<GroupAccSmartOrderRef, std::shared_ptr<OrderInfo>> getAccRevocableOrderIndexInfoByIndex(size_t n) const;

    uint32_t getGroupID() const { return m_groupId; }
    bool isMultiple() const { return m_multiple; }
    // The member sub-orders; the caller holds the root lock at least shared.
    const std::vector<GroupAccSmartOrderRef>& membersUnsafe() const { return m_members; }
    // A copy of the member list, taken under the list lock (no root lock needed).
    std::vector<GroupAccSmartOrderRef> getMembers() const;

protected:
    // A member's report was counted: the owner files and saves the order.
    virtual void onMemberReported_rw() {}

private:
    std::pair<GroupAccSmartOrderRef, std::shared_ptr<OrderInfo>> memberOrderAt(size_t n, bool revocable) const;
    // Appends a member's sub-order once its chain is built; false when it is not.
    bool addMember(const InsertOrderInfo& part, int32_t accountId);

    uint32_t m_groupId = 0;
    bool m_multiple = true;
    std::atomic<uint32_t> m_totalVolume{0};
    mutable std::shared_mutex m_listLock;  // m_members: exclusive to change, shared to walk
    std::vector<GroupAccSmartOrderRef> m_members;
    mutable std::shared_mutex m_counterLock;  // the three fields below
    int32_t m_orderedVolume = 0;
    int32_t m_tradedVolume = 0;
    std::set<std::pair<int32_t, int32_t>> m_countedReports;  // (order id, final order id)
};

class GroupSmartOrder : public RootSmartOrderT<GroupSmartOrderBase> {
public:
    static constexpr uint16_t kType = 2;

    // A new order for the group of the request's selection; takes the group's multiple flag.
    GroupSmartOrder(const InsertOrderInfoEx& request, uint32_t logType, const std::shared_ptr<AccGroup>& group);
    // A root rebuilt from its saved object (its members by loadMembers afterwards).
    GroupSmartOrder(const JValue& obj, const std::shared_ptr<AccGroup>& group);

    uint16_t getType() const override { return kType; }
    void save_rr(JObjMut& obj) const override;
    // 157 the status of the flags and the root action; then the member totals.
    FieldValue getValue(int field) const override;
    // 8104 shows the ordered lots; the rest as the root renders getValue.
    const wchar_t* getText(int field, ItemTextColor& cell) const override;
    std::shared_ptr<AccGroup> getAccGroupRef() const override { return m_group.lock(); }
    int32_t getAccID() const override { return static_cast<int32_t>(getGroupID()); }
    bool start_rw(const StartParam& param) override;
    void addTotalVolume(int32_t volume) override { addTotalVolumeLots(volume); }

protected:
    void onMemberReported_rw() override;

private:
    std::weak_ptr<AccGroup> m_group;
};

using GroupSmartOrderRef = std::shared_ptr<GroupSmartOrder>;

// A group order bound to the group and loaded from its saved object; empty,
// with a record, when it cannot be made.
GroupSmartOrderRef __MakeOrderRef(const std::shared_ptr<AccGroup>& group, const JValue& obj);
