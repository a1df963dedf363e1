#pragma once
// One leg of one spread detail position: the contracts of one leg instrument
// that one spread opening holds in one account, as batches oldest first, with
// the trade ids already booked so that a report replayed after a reconnection
// does not count twice.
//
// The leg lock guards batches, volume and the id sets: every change holds it
// exclusively, readers (save, averages, report cells) shared. Changes come
// only from callers holding the spread registry's lock. Names ending in
// Unsafe expect the caller to hold the leg lock.
//
// A leg's ratio is never 0 in a sound row; a stored 0 is kept (so the row can
// be inspected) but every unit computation then answers 0 instead of dividing.

#include <atomic>
#include <cstdint>
#include <deque>
#include <set>
#include <shared_mutex>

#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/TradeDataType.h"

class ArbDPosInfo;
class JObj;
class JObjMut;
class OrderInfo;
class TradedInfo;

class ArbDPosLegInfo : public AccPosKey {
public:
    struct Batch {
        int32_t volume;
        double price;
        friend bool operator==(const Batch&, const Batch&) = default;
    };

    // An empty leg; a ratio of 0 writes a record.
    ArbDPosLegInfo(ArbDPosInfo* parent, const AccKey& account, CodeKey code, DirectionType posDirection,
                   HedgeType hedge, uint32_t ratio);
    // The leg as saved (keys "a", "adl0", "adl3", "adl4", "adl1").
    ArbDPosLegInfo(ArbDPosInfo* parent, const JObj& obj);
    ArbDPosLegInfo(const ArbDPosLegInfo&) = delete;
    ArbDPosLegInfo& operator=(const ArbDPosLegInfo&) = delete;

    void save(JObjMut& obj) const;

    std::shared_mutex& lock() const { return lock_; }
    uint32_t getRatio() const { return ratio_; }
    int32_t getVolume() const { return volume_.load(std::memory_order_relaxed); }
    // Whole spread units (rounded down) and begun ones (rounded up); 0 for ratio 0.
    uint32_t getArbPosVol() const;
    uint32_t getArbPosVolCeil() const;
    // Contracts short of `ceiling` whole units (negative when beyond them).
    int64_t getMissVol(int32_t ceiling) const { return int64_t(ceiling) * ratio_ - getVolume(); }

    // A volume of 0 writes a record and adds nothing.
    void addOpenInfoUnsafe(int32_t n, double price);
    // First in, first out; minus the volume actually closed.
    int32_t addCloseInfoUnsafe(int32_t n);
    // Average price of the newest n contracts (the sum divided by n even when
    // fewer are held); 0 for n = 0, the invalid marker for an invalid price.
    double getAvgOpenPriceUnsafe(int32_t n) const;

    // A spread order's open trade, once per trade id; true when booked.
    bool onOpenTraded_rs(const TradedInfo& trade, bool orderOpens);
    // A spread order's close trade for n contracts of this leg, once per
    // trade id; minus the volume closed, 0 when not booked.
    int32_t onCloseTraded_rs(const TradedInfo& trade, int32_t n, bool orderCloses);
    // Tops the leg up towards ceiling × ratio; the contracts added.
    int32_t onRepairOpenTraded(const TradedInfo& trade, int32_t n, int32_t ceiling);
    // Closes n contracts no spread order explains; minus the volume closed.
    int32_t onMissCloseTraded(const TradedInfo& trade, int32_t n);
    // A leg order report of a closing spread order: a record unless it closes.
    void onCloseOrder_rs(const OrderInfo& record) const;
    // Trade ids are unique within a trading day only.
    void clearTradeIDs();

    // Copies for reports and tests, under the leg lock.
    std::deque<Batch> getBatches() const;
    std::set<TradeID_t> getOpenTradeIDs() const;
    std::set<TradeID_t> getCloseTradeIDs() const;
    ArbDPosInfo* getParent() const { return parent_; }

private:
    mutable std::shared_mutex lock_;
    uint32_t ratio_ = 0;
    std::set<TradeID_t> openIds_;
    std::set<TradeID_t> closeIds_;
    std::deque<Batch> batches_;
    ArbDPosInfo* parent_;
    std::atomic<int32_t> volume_{0};  // read by report cells without the lock
};
