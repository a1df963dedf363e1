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
    explicit AccStopProfitLosses(AccountBase& owner) : m_owner(owner) {}
    AccStopProfitLosses(const AccStopProfitLosses&) = delete;
    AccStopProfitLosses& operator=(const AccStopProfitLosses&) = delete;

    std::shared_mutex& lock() const { return m_lock; }

    // Takes the watchers read from the store into the list without starting
    // them; a list that holds watchers already is reported, and the first
    // watcher of a position stays. The number taken.
    size_t loadStored(const std::vector<StopProfitLossRef>& stored);
    // Starts every watcher (the user ran the strategies found at start-up).
    void startAll();
    // Stops every watcher with that log type, marks it deleted, queues it for
    // saving and empties the list; a watcher out for editing is retired too.
    void clearAll(int32_t logType);
    // Appends "apl0": one object per watcher in list order.
    void save(JObjMut& obj) const;
    std::vector<StopProfitLossRef> getSPLs() const;
    // The dialog's watcher: cut to the available volume, checked, then
    // listed and started; a listed watcher of the same position is stopped
    // and leaves the list, so that one position never has two.
    void addSPL(const StopProfitLossRef& spl);
    // A fill of an order with stop parameters: one armed entry on the
    // position's watcher, a new running watcher when there is none. False
    // when no entry came (no fill price, unknown instrument) or the
    // instrument fails the tradability check (a new watcher writes the
    // reason as an error record under `logType`).
    bool addSPL(const PosKey& pos, const OrderSPLInfo& params, uint32_t volume, double fillPrice, int32_t logType);
    // Takes the position's watcher out for editing: stopped and out of the
    // list, in memory only, so that the store holds the old watcher until
    // the edited one comes back through addSPL. It stays the account's until
    // then: clearAll retires it as well. Empty when none.
    StopProfitLossRef modifySPL(const PosKey& key);
    // Drops the position's watcher when it has no entries left.
    void clearSPL(const PosKey& key);
    // Removes one entry of a watcher (the dialog); an emptied watcher goes.
    void delSPL(const StopProfitLossRef& spl, const StopProfitLossInfoRef& entry);
    size_t size() const;
    // A report of a closing order: the watcher of the position it closes is
    // fitted to what the position still holds. The list's lock is held only
    // for the look-up; an emptied watcher stays until the next fit.
    void onCloseOrder(const OrderInfo& order);
    // Fits every watcher to the positions (the start-up queries are done);
    // emptied watchers go.
    void shrinkAll();
    // The trading day switched: each watcher drops the entries of a later
    // day; emptied watchers go.
    void onNewTradingDay();
    // The watcher of a position; empty when none.
    StopProfitLossRef getSPL(const PosKey& key) const;

private:
    struct Less {
        using is_transparent = void;
        bool operator()(const StopProfitLossRef& a, const StopProfitLossRef& b) const;
        bool operator()(const StopProfitLossRef& a, const PosKey& b) const;
        bool operator()(const PosKey& a, const StopProfitLossRef& b) const;
    };
    // Leaves the list for good: deleted and queued.
    static void retire(const StopProfitLossRef& spl);
    // Runs `fit` on every listed watcher under the exclusive lock; the ones
    // it leaves empty leave the list.
    template <class Fit>
    void fitAll(Fit&& fit);

    AccountBase& m_owner;  // owns this list
    mutable std::shared_mutex m_lock;
    std::set<StopProfitLossRef, Less> m_list;
    // Out for editing (modifySPL) until addSPL lists a watcher of the
    // position again; at most one per position.
    std::set<StopProfitLossRef, Less> m_editing;
};
