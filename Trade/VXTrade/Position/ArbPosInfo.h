#pragma once
// A spread position: every spread detail position of one key (spread
// instrument, direction, per-leg hedge flags and accounts), with the volume
// running closing spread orders hold frozen against it. ArbPosInfos keeps
// them in key order.
//
// The position lock guards everything but the key: changes take it
// exclusively, status and report sums shared. Changes arrive only from
// callers holding the spread registry's lock; lock order registry, position,
// leg. Names ending in Unsafe expect the caller to hold the position lock.

#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "Trade/VXTrade/ArbPosKey.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/Position/ArbDPosInfo.h"

class ArbSmartOrder;
class TradedInfo;

class ArbPosInfo : public ArbPosKey {
public:
    // One running closing spread order frozen against the position.
    class ArbClosingOrderInfo {
    public:
        explicit ArbClosingOrderInfo(const std::shared_ptr<ArbSmartOrder>& order);
        // Asks the order again; false when it answers "not known".
        bool onFrozenChanged_rs();

        std::weak_ptr<ArbSmartOrder> order;
        int32_t orderId = 0;
        int32_t frozen = 0;
        bool known = false;
    };
    using ClosingRef = std::shared_ptr<ArbClosingOrderInfo>;
    struct LessClosing {
        using is_transparent = void;
        bool operator()(const ClosingRef& a, const ClosingRef& b) const { return a->orderId < b->orderId; }
        bool operator()(const ClosingRef& a, int32_t b) const { return a->orderId < b; }
        bool operator()(int32_t a, const ClosingRef& b) const { return a < b->orderId; }
    };
    using Details = std::set<ArbDPosInfoRef, LessArbDPosID>;
    // {detail, volume delta}: changes the caller queues for saving and applies.
    using Changes = std::vector<std::pair<ArbDPosInfoRef, int32_t>>;

    explicit ArbPosInfo(const ArbDPosInfoRef& first);

    std::shared_mutex& lock() const { return lock_; }

    // The sum of the details' volumes, checked against the running volume.
    int32_t getPosVol() const;
    // Frozen by closing orders; while some order's volume is not known, the
    // previous value.
    int32_t getFrozenVolume() const;
    int32_t getAvailable() const;
    char getStatus() const;
    // Per leg of the spread instrument: {volume, missing contracts}.
    std::vector<std::pair<int32_t, int32_t>> getLegPosMissVolUnsafe() const;
    FieldValue getValue(int fieldId) const;

    void changePosVolUnsafe(int32_t delta);
    // A detail's volume changed by delta; an emptied one leaves.
    void onDPosVolChangedUnsafe(const ArbDPosInfoRef& detail, int32_t delta);
    // Registers or refreshes a closing order (takes the position lock).
    void onCloseOrder_rs(const std::shared_ptr<ArbSmartOrder>& order);
    // An RC order's trade into the details, oldest first (takes the position
    // lock); {leg contracts booked (negative for closes), details touched,
    // which the caller queues for saving}.
    std::pair<int32_t, std::vector<ArbDPosInfoRef>> onRCTrade_rs(const TradedInfo& trade);

    // For the list: details under the position lock.
    const Details& getDetailsUnsafe() const { return details_; }
    bool addDetailUnsafe(const ArbDPosInfoRef& detail) { return details_.insert(detail).second; }
    void removeDetailUnsafe(const ArbDPosInfoRef& detail) { details_.erase(detail); }
    // Day switch: empty details and closing orders leave, the frozen value is 0.
    void onNewTradingDayUnsafe();

private:
    int32_t sumPosVolUnsafe() const;
    double getAvgOpenPriceUnsafe() const;
    double getPFPLUnsafe() const;
    uint8_t priceDecimals() const;
    std::shared_ptr<const std::wstring> getHedgeText() const;
    std::shared_ptr<const std::wstring> getAccountsText() const;

    mutable std::shared_mutex lock_;
    int32_t volume_ = 0;
    mutable int32_t frozen_ = 0;
    mutable bool frozenValid_ = true;
    Details details_;
    std::set<ClosingRef, LessClosing> closing_;
    mutable std::mutex textLock_;
    mutable std::shared_ptr<const std::wstring> hedgeText_;
    mutable std::shared_ptr<const std::wstring> accountsText_;
};

using ArbPosInfoRef = std::shared_ptr<ArbPosInfo>;

// Every spread position, sorted by key, each key once. The caller holds the
// spread registry's lock.
class ArbPosInfos {
public:
    size_t size() const { return list_.size(); }
    const ArbPosInfoRef& operator[](size_t i) const { return list_[i]; }
    // The first position not less than the key.
    std::vector<ArbPosInfoRef>::const_iterator lowerBound(const ArbPosKeyView& key) const;
    ArbPosInfoRef find(const ArbPosKeyView& key) const;

    void addDPosInfo(const ArbDPosInfoRef& detail);
    void onDPosOpenTraded(const ArbDPosInfoRef& detail, int32_t delta);
    void onDPosCloseTraded(const ArbDPosInfoRef& detail, int32_t delta);
    // Takes the detail out of its position (its volume with it); a position
    // left without details leaves the list.
    void removeDPosInfo(const ArbDPosInfoRef& detail);
    // Stops at the first change whose position is missing.
    void onRepairOrMissTraded(const ArbPosInfo::Changes& changes);
    void onDPosCloseOrder_rw(const std::shared_ptr<ArbSmartOrder>& order);
    void onNewTradingDay();

private:
    void insert(const ArbDPosInfoRef& detail);
    void erase(const ArbPosInfoRef& pos);

    std::vector<ArbPosInfoRef> list_;
};
