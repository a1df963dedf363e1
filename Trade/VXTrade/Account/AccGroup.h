#pragma once
// An account group: a named set of trading accounts traded as one. A group
// never talks to the broker: every request goes to its logged-in members and
// every answer comes back through a member. It shows the sum of the members'
// money, the totals of their positions, the orders placed for the group with
// their trades, and the largest order volume every member can take.
//
// Locks: the money lock before the member lock; the member lock is released
// before the group trades' lock is taken. The totals are replaced as one
// atomic shared pointer, so readers never wait for a rebuild. Member
// operations called under the member lock never call back into the group.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/Thread/Timer.h"
#include "Halvane/LocalData/StoredObjects.h"
#include "Trade/VXTrade/Account/AccAndGroupBase.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/GroupOrders.h"
#include "Trade/VXTrade/Account/GroupTradedInfos.h"
#include "Trade/VXTrade/Position/GroupPositionInfo.h"

class OrderStatistic;
class JObjMut;

using AccRefSet = std::vector<AccountRef>;

class AccGroup : public AccAndGroupBase {
public:
    static constexpr size_t kMaxName = 31;

    // A new group takes its id from the manager's counter.
    explicit AccGroup(std::wstring_view name);
    AccGroup(uint32_t id, std::wstring_view name, bool multiple);
    ~AccGroup() override;

    // The name as it is kept: the first 31 code units.
    static std::wstring cutName(std::wstring_view name) { return std::wstring(name.substr(0, kMaxName)); }

    int32_t getType() const override { return kGroup; }
    // Any member logged in.
    bool isLogined() const override;
    std::wstring getShowName() const override { return getName(); }
    // The money timer runs only while the group is the default selection.
    void setDefSelected(bool selected) override;
    // Asks every logged-in member; the smallest answer arrives as 1034.
    bool queryMaxOrderVolume(const std::string& tradeCode, char direction, char offsetFlag, char hedgeFlag) override;
    using SelAccGroupBase::queryMaxOrderVolume;

    std::wstring getName() const;
    void setName(std::wstring_view name);
    // The pinyin initials of the name, for name search; set from the start.
    std::wstring getSearchKey() const;
    bool isMultiple() const { return m_multiple.load(std::memory_order_relaxed); }
    // "倍数" (true) or "比例" (false) for the members' volumes; true when it
    // changed. The caller queues the group for saving.
    bool setMultiple(bool multiple) { return m_multiple.exchange(multiple, std::memory_order_relaxed) != multiple; }
    AccRefSet getAccs() const;
    size_t getAccCount() const;
    // The logged-in members, in member order (a group order's members).
    AccRefSet getOnlineAccRefs() const;
    AccountRef getAccRefByIndex(size_t n) const;
    // The ids of the members that are not logged in, in member order.
    std::vector<uint32_t> getLogoutAccKeys() const;

    // ---- membership; the manager calls these under its lock ----
    // Installs a member while the manager loads: no totals rebuild.
    void _addAcc0(const AccountRef& account);
    // Adds a member and rebuilds the totals; false for an empty reference.
    bool _addAcc(const AccountRef& account);
    // Removes a member, rebuilds the totals and drops its group trades; the
    // removed member, or empty (with a record) for a non-member.
    AccountRef _removeAcc(uint32_t accountId);
    void _clearAccs();

    // ---- money ----
    // Asks every logged-in member; the group sums when the last one answered.
    void queryMoney();
    bool recalcMoney();
    // A member took its trading-account answer into its money block.
    void calcMoneyUnsafe(uint32_t accountId);
    // Members whose answer of the current cycle is awaited (tests, diagnostics).
    size_t pendingMoneyCount() const;

    // ---- positions ----
    void queryPositions();
    // A member's positions were received: rebuild, or ask for one more.
    void onAccPositionsReceived(AccountBase& member);
    // Builds new totals from the members and publishes them.
    void updateTotalPositions();
    // The published totals; empty before the first rebuild.
    std::shared_ptr<const GroupTotalPosInfos> getTotals() const { return m_totals.load(); }
    std::vector<GroupTotalPosInfoPtr> getPosInfoBases(const CodeKey& code, char hedgeFlag) const;
    GroupTotalPosInfoPtr getPosInfo(const PosKey& key) const;
    void getPositionCodeKeys(CodeKeySet& keys) const;
    // Not offered for a group: a record, nothing closed.
    void closeAllPosition();

    // ---- orders and trades ----
    GroupOrders& groupOrders() { return m_orders; }
    const GroupOrders& groupOrders() const { return m_orders; }
    GroupTradedInfos& groupTrades() { return m_trades; }
    const GroupTradedInfos& groupTrades() const { return m_trades; }
    void loadOrder(const JValue& obj) { m_orders.loadOrder(obj); }
    // A group order by its key (kind OrderLID): GroupOrders::cancelOrder.
    std::wstring cancelOrder(const OrderKeyEx& key, int32_t logType);
    OrderKeyEx getLastRevocableOrderKey(const CodeKey& code) const;
    bool cancelCodeOrders(const CodeKey& code, int32_t logType);
    bool cancelAllOrders(int32_t logType, std::wstring* refusal = nullptr);
    // A new statistic holding every member's entries.
    std::shared_ptr<OrderStatistic> getOrderStatistic() const;
    size_t getTradedCount() const { return m_trades.size(); }
    std::shared_ptr<TradedInfo> getTradedInfoByIndex(size_t index) const { return m_trades.getTradedInfoRef(index); }
    // A member filing a trade: files it when its order is one of a group order.
    void onAccTraded(const AccountBase& member, const TradedInfo& trade);
    // Any member started a new trading day: the group's lists are cleared.
    void onAccNewTradingDay(AccountBase& member);

    // ---- forwarding to the first logged-in member ----
    MarginRatePtr getMarginRate(const CodeKey& key, char hedgeFlag);
    CommissionRatePtr queryCommissionRate(const CodeKey& key);

    // ---- the maximum order volume ----
    // One member's answer (or its failure, record null and error set).
    void onAccMaxOrderVolume(uint32_t requestId, uint32_t accountId,
                             const CTP_677::CThostFtdcQryMaxOrderVolumeField* record, bool failed);
    // Questions still waiting for members (tests, diagnostics).
    size_t pendingMaxVolumeRequests() const;
    // Completes every question older than the time-out with its members
    // still silent counted as failed.
    void expireMaxVolumeRequests();

    // "ismultiple", "ID", "accs" after the store's "name".
    void save(JObjMut& obj) const;

    // The group as the store sees it; shares the group's ownership.
    std::shared_ptr<StoredGroup> storedRef();
    // The group a store view stands for; null for a foreign view.
    static std::shared_ptr<AccGroup> fromStored(const std::shared_ptr<StoredGroup>& stored);

private:
    class Stored : public StoredGroup {
    public:
        explicit Stored(AccGroup& group) : m_group(group) {}
        int32_t getID() const override { return static_cast<int32_t>(m_group.getID()); }
        std::wstring getName() const override { return m_group.getName(); }
        bool isMultipleVolume() const override { return m_group.isMultiple(); }
        AccGroup& group() const { return m_group; }

    private:
        AccGroup& m_group;
    };

    // One outstanding maximum-volume question.
    struct MaxVolumeEntry {
        bool answered = false;
        bool failed = false;
        int32_t volume = 0;
    };
    struct MaxVolumeRequest {
        CTP_677::CThostFtdcQryMaxOrderVolumeField question{};
        std::chrono::steady_clock::time_point asked;
        std::map<uint32_t, MaxVolumeEntry> members;  // by account id
    };
    // Posts 1034 when no member is awaited any more; the caller holds m_maxVolumeLock.
    void completeIfAnsweredUnsafe(uint32_t requestId);
    void startMaxVolumeExpiry();

    // One rebuild queued on the pool; a ticket dropped unrun frees the busy flag.
    class QueuedRebuild {
    public:
        explicit QueuedRebuild(std::weak_ptr<AccGroup> group) : m_group(std::move(group)) {}
        ~QueuedRebuild();
        void run();

    private:
        std::weak_ptr<AccGroup> m_group;
        bool m_ran = false;
    };

    AccountRef firstOnline() const;
    void resetMoney();

    mutable std::shared_mutex m_lock;  // name and search key
    std::wstring m_name;
    std::wstring m_searchKey;
    std::atomic<bool> m_multiple{true};

    GroupOrders m_orders{*this};
    GroupTradedInfos m_trades;
    std::atomic<std::shared_ptr<const GroupTotalPosInfos>> m_totals;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_again{false};

    mutable std::mutex m_maxVolumeLock;
    std::map<uint32_t, MaxVolumeRequest> m_maxVolumes;
    Timer m_maxVolumeTimer;

    mutable std::shared_mutex m_moneyLock;
    std::set<uint32_t> m_moneyPending;
    Timer m_moneyTimer;

    mutable std::shared_mutex m_memberLock;
    AccRefSet m_accs;
    Stored m_stored{*this};
};

using AccGroupRef = std::shared_ptr<AccGroup>;

// Orders of the manager's lists.
struct LessAccRefByID {
    bool operator()(const AccountRef& a, const AccountRef& b) const;
};
