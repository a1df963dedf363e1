#pragma once
// The stop-profit/stop-loss watcher of one position of one account, as far as
// its account's list and the store need it now: the position it watches, its
// running state, the deleted flag the store writes, the JSON key members and
// the entries that fills of orders with stop parameters add. The entries'
// quote triggers join it with the watchers' own work: nothing is armed yet.
//
// Always owned by a shared pointer; the store sees it through its StoredSPL
// view, which shares that ownership.

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Halvane/LocalData/StoredObjects.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/Strategy/StopProfitLossInfo.h"

class JObjMut;
class JValue;
struct OrderSPLInfo;

class StopProfitLoss : public AccPosKey, public std::enable_shared_from_this<StopProfitLoss> {
public:
    static constexpr int kFieldStopProfit = 8031;
    static constexpr int kFieldStopLoss = 8032;

    StopProfitLoss(const AccKey& acc, const PosKey& pos) : AccPosKey(acc, pos) {}
    // A watcher for a fill: one entry for it (none when the fill price is not
    // a price or the instrument is unknown).
    StopProfitLoss(const AccKey& acc, const PosKey& pos, const OrderSPLInfo& params, uint32_t volume,
                   double fillPrice);
    // A watcher of the account from its stored form (what save writes); null,
    // with a record, for a form that names no position.
    static std::shared_ptr<StopProfitLoss> fromStored(const AccKey& acc, const JValue& obj);
    ~StopProfitLoss() override = default;
    StopProfitLoss(const StopProfitLoss&) = delete;
    StopProfitLoss& operator=(const StopProfitLoss&) = delete;

    // Starts or stops watching the position; the log type names who asked.
    void start(int32_t logType);
    void stop(int32_t logType);
    bool isRunning() const { return m_running.load(std::memory_order_relaxed); }

    // True when built and once it has left its account's list; false while listed.
    bool isDeleted() const { return m_deleted.load(std::memory_order_relaxed); }
    void setDeleted(bool deleted) { m_deleted.store(deleted, std::memory_order_relaxed); }

    // The position grid's cell of the stop-profit (8031) or stop-loss (8032)
    // line: the top entry's value; empty without an entry or for another id.
    FieldValue getValue(int field) const;

    // Guards the entries.
    std::shared_mutex& lock() const { return m_lock; }
    // Appends the entry of a fill (the caller holds the lock exclusively);
    // none, with a warning, for a fill price that is not a price or an
    // instrument without record.
    StopProfitLossInfoRef addSPLUnsafe(const OrderSPLInfo& params, uint32_t volume, double fillPrice);
    // The same on a listed watcher, taking the lock, once the instrument
    // passes the tradability check (the entry takes the trading day it
    // answers); false, with nothing added or logged, when it does not, and
    // when no entry came.
    bool addSPL(const OrderSPLInfo& params, uint32_t volume, double fillPrice, int32_t logType);
    // The tradability check of the watched instrument: null when it passes,
    // and every entry then takes the trading day it answers; else the
    // reason it fails.
    const wchar_t* checkCode();
    std::vector<StopProfitLossInfoRef> getEntries() const;

    // Writes "r", "a" (when the instrument is set) and "pok".
    void save(JObjMut& obj) const;

    std::shared_ptr<StoredSPL> storedRef();

private:
    class Stored : public StoredSPL {
    public:
        explicit Stored(const StopProfitLoss& spl) : m_spl(spl) {}
        int32_t getAccID() const override { return m_spl.getAccountID(); }
        std::string getTradeCode() const override { return m_spl.PosKey::getTradeCode(); }
        char getPosDirection() const override { return static_cast<char>(m_spl.direction); }
        char getHedgeType() const override { return static_cast<char>(m_spl.hedge); }
        bool isDeleted() const override { return m_spl.isDeleted(); }
        void save(JObjMut& obj) const override { m_spl.save(obj); }

    private:
        const StopProfitLoss& m_spl;
    };

    mutable std::shared_mutex m_lock;
    std::vector<StopProfitLossInfoRef> m_entries;  // in the order they were added
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_deleted{true};
    std::atomic<int32_t> m_logType{0};
    Stored m_stored{*this};
};

using StopProfitLossRef = std::shared_ptr<StopProfitLoss>;
