#pragma once
// The stop-profit/stop-loss watcher of one position of one account. It holds
// the entries that protect the position's volume, arms each entry's lines as
// quote triggers, trails stop-loss lines as the market goes the position's
// way, sends one close order when a line fires and fits its entries to what
// the position still holds.
//
// Always owned by a shared pointer (triggers keep it alive while armed); the
// store sees it through its StoredSPL view, which shares that ownership.
//
// Lock order: the account list's lock, then this watcher's lock, then the
// quote-trigger registry's. The position lock is let go before this lock is
// taken. onTriggered lets go of this lock before it plays, orders and posts.

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Halvane/LocalData/StoredObjects.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "Trade/VXTrade/Strategy/StopProfitLossInfo.h"

class AccountBase;
class JObjMut;
class JValue;
class QuoteTrigger;
struct OrderSPLInfo;

class StopProfitLoss : public AccPosKey, public std::enable_shared_from_this<StopProfitLoss> {
public:
    static constexpr int kFieldStopProfit = 8031;
    static constexpr int kFieldStopLoss = 8032;
    static constexpr int32_t kSoundStopLoss = 7;
    static constexpr int32_t kSoundStopProfit = 8;

    enum State : int { kNew = 0, kRunning = 1, kStopped = 2 };

    // What "spl1" holds: how the lines fire and how the closes are priced.
    struct Settings {
        uint32_t profitTimes = 1;       // consecutive qualifying quotes before a stop-profit fires
        uint8_t profitPriceType = 5;    // 2 the closing side's best price, 5 the last price
        uint32_t lossTimes = 1;
        uint8_t lossPriceType = 5;
        uint32_t overTicksShort = 0;    // over-price ticks of closes of a short position (price types 2, 4)
        uint32_t overTicksLong = 0;     // the same for a long position
    };

    // A watcher with no entry.
    StopProfitLoss(const AccKey& acc, const PosKey& pos) : AccPosKey(acc, pos) {}
    // A watcher for a fill: one entry for it (none when the fill price is not
    // a price or the instrument is unknown).
    StopProfitLoss(const AccKey& acc, const PosKey& pos, const OrderSPLInfo& params, uint32_t volume,
                   double fillPrice);
    // A watcher of a position with one empty entry of its available volume.
    StopProfitLoss(const AccKey& acc, const PosKey& pos, uint32_t available);
    // A copy for editing: keys, settings, rules and copies of the entries.
    StopProfitLoss(const StopProfitLoss& other);
    // A watcher of the account from its stored form (what save writes); null,
    // with a record, for a form that names no position.
    static std::shared_ptr<StopProfitLoss> fromStored(const AccKey& acc, const JValue& obj);
    ~StopProfitLoss() override = default;
    StopProfitLoss& operator=(const StopProfitLoss&) = delete;

    // Arms every entry whose lines are not armed; the log type names who asked.
    void start(int32_t logType);
    // Withdraws every line; the entries stay.
    void stop(int32_t logType);
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

    // True when built and once it has left its account's list; false while listed.
    bool isDeleted() const { return m_deleted.load(std::memory_order_relaxed); }
    void setDeleted(bool deleted) { m_deleted.store(deleted, std::memory_order_relaxed); }

    // An empty entry of the dialog; not armed.
    StopProfitLossInfoRef addInfo(uint32_t volume);
    // Removes that entry and withdraws its lines.
    void delInfo(const StopProfitLossInfoRef& entry);
    uint32_t getVolumeUnsafe() const;
    size_t entryCount() const;

    // Fits the entries to the position's available volume, taking first the
    // entries whose line is nearest the market; true when any was cut.
    bool shrinkVolume(int32_t logType, AccountBase& account);

    // Trails every stop-loss line by `ticks` of favourable movement. Does not
    // wait: false without a move when the lock is busy, so that the quote
    // thread never blocks on it while it evaluates a trigger.
    bool tryFloatPrice(uint32_t ticks, double tick);
    bool onFloatPrice(uint32_t ticks, double tick);
    // A line of `entry` fired (id 0: it held already at arming).
    void onTriggered(const StopProfitLossInfoRef& entry, int32_t triggerId, bool isStopProfit);
    // Sends the close of a fired entry; true when an order started.
    bool doCloseOrder(const StopProfitLossInfo& entry, bool isStopProfit);

    // Appends the entry of a fill (the caller holds the lock exclusively);
    // none, with a warning, for a fill price that is not a price, an
    // instrument without record or relative offsets without a usable tick.
    StopProfitLossInfoRef addSPLUnsafe(const OrderSPLInfo& params, uint32_t volume, double fillPrice);
    // The same on a listed watcher, taking the lock, once the instrument
    // passes the tradability check; the new entry is armed at once.
    bool addSPL(const OrderSPLInfo& params, uint32_t volume, double fillPrice, int32_t logType);
    // The tradability check of the watched instrument: null when it passes,
    // and every entry then takes the trading day it answers; else the
    // reason it fails.
    const wchar_t* checkCode();
    // Drops the entries of a trading day later than the new one; true when
    // any went.
    bool onNewTradingDay(uint32_t tradingDay);
    std::vector<StopProfitLossInfoRef> getEntries() const;

    StopProfitLossInfoRef getTopProfitInfoUnsafe() const;
    StopProfitLossInfoRef getTopLossInfoUnsafe() const;
    // The position grid's cell of the stop-profit (8031) or stop-loss (8032)
    // line: the top entry's value; empty without an entry or for another id.
    FieldValue getValue(int field) const;
    const wchar_t* getText(int field, ItemTextColor& cell) const;
    uint8_t getPriceDecimals() const;
    // "code direction hedge" of messages.
    std::wstring keyText() const;
    void postChanged() const;

    // The quote triggers of this watcher's direction and `priceType` (2 or
    // 5); none, with a record, for another price type.
    std::shared_ptr<QuoteTrigger> newProfitTrigger(uint8_t priceType, const StopProfitLossInfoRef& entry);
    std::shared_ptr<QuoteTrigger> newLossTrigger(uint8_t priceType, const StopProfitLossInfoRef& entry);

    // Writes "r", "a" (when the instrument is set), "pok", "spl0", "spl1" and the rules.
    void save(JObjMut& obj) const;

    std::shared_ptr<StoredSPL> storedRef();

    // Guards the entries, the settings and the state.
    std::shared_mutex& lock() const { return m_lock; }
    // Read and set under the lock (the dialog edits a copy).
    Settings settings;
    RulePackage rules;

private:
    class Stored : public StoredSPL {
    public:
        explicit Stored(const StopProfitLoss& spl) : m_spl(spl) {}
        int32_t getAccID() const override { return m_spl.getAccountID(); }
        std::string getTradeCode() const override { return m_spl.PosKey::getTradeCode(); }
        char getPosDirection() const override { return static_cast<char>(m_spl.direction); }
        char getHedgeType() const override { return static_cast<char>(m_spl.hedge); }
        bool isDeleted() const override { return m_spl.isDeleted(); }
        void save(JObjMut& obj) const override {
            std::shared_lock guard(m_spl.m_lock);
            m_spl.saveUnsafe(obj);
        }

    private:
        const StopProfitLoss& m_spl;
    };

    void saveUnsafe(JObjMut& obj) const;
    bool onFloatPriceUnsafe(uint32_t ticks, double tick);
    // Removes `entry` by identity; false when it is not held.
    bool eraseUnsafe(const StopProfitLossInfo* entry);

    mutable std::shared_mutex m_lock;
    std::vector<StopProfitLossInfoRef> m_entries;  // in the order they were added
    int m_state = kNew;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_deleted{true};
    Stored m_stored{*this};
};

using StopProfitLossRef = std::shared_ptr<StopProfitLoss>;

// Hands the watcher to the store to be written soon (off the caller's
// thread): protection must outlive a crash shortly after it changed.
void saveSPLSoon(const StopProfitLossRef& spl);
