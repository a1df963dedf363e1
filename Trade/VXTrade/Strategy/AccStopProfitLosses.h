#pragma once
// An account's stop-profit/stop-loss watchers, at most one per position,
// ordered by trade code, direction and hedge flag. Every change that the
// store must see is queued with LocalData (its pending set keeps the last
// version of a key).
//
// Lock order: the account manager's lock may be held when this list's lock is
// taken, never the other way round.

#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <vector>

#include "Trade/VXTrade/Strategy/StopProfitLoss.h"

class AccountBase;
class JObjMut;
class OrderInfo;

class AccStopProfitLosses {
public:
    // Log types of who started or stopped the watchers.
    static constexpr int32_t kLogTypeStartUp = 5201;        // "止损止盈：起始页"
    static constexpr int32_t kLogTypeUserAdd = 3349;        // "用户：止损止盈"
    static constexpr int32_t kLogTypeAccDeleted = 3328;     // "用户：删除交易账号"

    explicit AccStopProfitLosses(AccountBase& owner) : m_owner(owner) {}
    AccStopProfitLosses(const AccStopProfitLosses&) = delete;
    AccStopProfitLosses& operator=(const AccStopProfitLosses&) = delete;

    std::shared_mutex& lock() const { return m_lock; }

    // Takes the watchers read from the store into the list without starting
    // them; a list that holds watchers already is reported and kept. The
    // number taken.
    size_t loadStored(const std::vector<StopProfitLossRef>& stored);
    // Starts every watcher (the user ran the strategies found at start-up).
    void startAll();
    // Stops every watcher with that log type, marks it deleted, queues it for
    // saving and empties the list.
    void clearAll(int32_t logType);
    // Appends "apl0": one object per watcher in list order.
    void save(JObjMut& obj) const;
    std::vector<StopProfitLossRef> getSPLs() const;
    // Takes a watcher into the list (a watcher of the same position leaves
    // it), starts it and queues it for saving.
    void addSPL(const StopProfitLossRef& spl);
    // A fill of an order with stop parameters: one entry on the position's
    // watcher, a new watcher when there is none; the watcher is queued for
    // saving. False when no entry came (no fill price, unknown instrument)
    // or the instrument fails the tradability check (a new watcher writes
    // the reason as an error record under `logType`).
    bool addSPL(const PosKey& pos, const OrderSPLInfo& params, uint32_t volume, double fillPrice, int32_t logType);
    size_t size() const;
    // A report of a closing order: the watcher of the position it closes is
    // fitted to what the position still holds. The list's lock is held only
    // for the look-up.
    void onCloseOrder(const OrderInfo& order);
    // The watcher of a position; empty when none.
    StopProfitLossRef getSPL(const PosKey& key) const;

private:
    struct Less {
        bool operator()(const StopProfitLossRef& a, const StopProfitLossRef& b) const;
    };
    static void queueSave(const StopProfitLossRef& spl);

    AccountBase& m_owner;  // owns this list
    mutable std::shared_mutex m_lock;
    std::set<StopProfitLossRef, Less> m_list;
};
