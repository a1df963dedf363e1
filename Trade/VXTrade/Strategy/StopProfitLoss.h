#pragma once
// The stop-profit/stop-loss watcher of one position of one account, as far as
// its account's list and the store need it now: the position it watches, its
// running state, the deleted flag the store writes, and the JSON key members.
// Its entries, lines and quote triggers join it with the watchers' own work.
//
// Always owned by a shared pointer; the store sees it through its StoredSPL
// view, which shares that ownership.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Halvane/LocalData/StoredObjects.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/PosKey.h"

class JObjMut;
class JValue;

class StopProfitLoss : public AccPosKey, public std::enable_shared_from_this<StopProfitLoss> {
public:
    static constexpr int kFieldStopProfit = 8031;
    static constexpr int kFieldStopLoss = 8032;

    StopProfitLoss(const AccKey& acc, const PosKey& pos) : AccPosKey(acc, pos) {}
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

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_deleted{true};
    std::atomic<int32_t> m_logType{0};
    Stored m_stored{*this};
};

using StopProfitLossRef = std::shared_ptr<StopProfitLoss>;
