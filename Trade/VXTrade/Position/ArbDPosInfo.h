#pragma once
// A spread detail position: what one opening spread order built, one leg
// record per leg of the spread instrument, the whole spread units those legs
// make up (volume), the begun ones (ceiling), and a status telling whether the
// opening still runs, is complete, is being closed or misses a leg.
//
// It has no lock of its own: every change runs with the spread registry's
// lock held exclusively, leg contents change under their leg locks. Report
// cells read the scalars as they stand (atomics) and the legs under their
// locks.
//
// Volume and ceiling are always the smallest whole-units and the largest
// begun-units value over the legs, after every booking and at load alike, so
// a detail read back from its row equals the live one.
//
// The local store ("local.db", POSITIONS rows) sees it through its
// StoredArbDPos view, which shares its ownership (the declared cycle of the
// trade library with the shell's local data).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Halvane/LocalData/StoredObjects.h"
#include "Trade/VXTrade/ArbPosKey.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/Position/ArbDPosLegInfo.h"
#include "VXQuotation/ArbFormula.h"

class ArbCodeInfo;
class ArbSmartOrder;
class ArbLegSmartOrder;
class JObj;
class JValue;
class OrderInfo;
class TradedInfo;

// Spread position states (texts in arb_state::toText).
enum ArbPosStatus : char {
    APS_NONE = 0,
    APS_OPENING = 1,
    APS_CLOSING = 2,
    APS_MISSING_LEG = 3,
    APS_READY = 4,
    APS_NORMAL = 5,
    APS_DELETED = 6,
};

// A spread position key with the detail's id and its report cells.
class ArbDPosKeyView : public ArbPosKeyView {
public:
    virtual int32_t getID() const = 0;
    virtual std::wstring getText(int fieldId, uint32_t* colour) const = 0;

protected:
    ~ArbDPosKeyView() = default;
};

class ArbDPosInfo : public ArbDPosKeyView, public StoredArbDPos, public std::enable_shared_from_this<ArbDPosInfo> {
public:
    using LegRef = std::shared_ptr<ArbDPosLegInfo>;
    // {leg contracts added or minus closed, volume delta}.
    using Booking = std::pair<int32_t, int32_t>;

    // Created by an opening order's first leg trade: status 1, the next id.
    explicit ArbDPosInfo(const ArbSmartOrder& order);
    // As stored (keys "a", "ad0", "ab2", "ab1"); a stored opening of an
    // earlier trading day is settled.
    explicit ArbDPosInfo(const JValue& obj);
    ArbDPosInfo(const ArbDPosInfo&) = delete;
    ArbDPosInfo& operator=(const ArbDPosInfo&) = delete;

    // Whether the registry may use it: false for a stored row whose legs
    // cannot be counted in units (no legs, a ratio of 0). Such a row is kept
    // in the store as it is, for inspection.
    bool isUsable() const { return usable_; }

    // --- key ---
    const char* getTradeCode() const override;
    CodeKey getTradeCodeKey() const override { return code_; }
    DirectionType getDirection() const override { return direction_; }
    size_t getHedgeTypeCount() const override { return legs_.size(); }
    HedgeType getHedgeType(size_t leg) const override;
    size_t getAccKeyCount() const override { return legs_.size(); }
    AccKeyPtr getAccKey(size_t leg) const override;
    int32_t getID() const override { return id_; }
    std::wstring getText(int fieldId, uint32_t* colour) const override;

    // --- stored row ---
    int32_t getTradingDay() const override { return static_cast<int32_t>(tradingDay_); }
    // The row is deleted when nothing is held: the ceiling.
    int32_t getRemainVolume() const override { return getPosVolCeil(); }
    int getLegCount() const override { return static_cast<int>(legs_.size()); }
    int32_t getLegRemainVolume(int leg) const override;
    void save(JObjMut& obj) const override;

    // --- facts ---
    int32_t getPosVol() const { return volume_.load(std::memory_order_relaxed); }
    int32_t getPosVolCeil() const { return ceiling_.load(std::memory_order_relaxed); }
    char getStatus() const { return status_.load(std::memory_order_relaxed); }
    bool isEmpty() const { return getPosVolCeil() == 0; }
    int64_t getOpenTime() const { return openTime_; }
    int32_t getOrderVolume() const { return orderVolume_; }
    double getOrderPrice() const { return orderPrice_; }
    const ArbFormula& getFormula() const { return formula_; }
    const std::set<int32_t>& getClosingOrdersUnsafe() const { return closingOrders_; }
    // True when any leg belongs to the account.
    bool hasAccount(int32_t accountId) const;

    LegRef getLegInfo(size_t leg) const { return leg < legs_.size() ? legs_[leg] : nullptr; }
    // The leg of that instrument, found through the spread instrument's legs.
    LegRef _getLegInfo(const CodeKey& legCode) const;

    // --- bookings (registry lock held exclusively) ---
    // {booked, volume delta}.
    std::pair<bool, int32_t> onLegOpenTraded_rs(const ArbSmartOrder& order, const ArbLegSmartOrder& leg,
                                                const TradedInfo& trade);
    // Volume delta (≤ 0) of closing n contracts of the trade's leg.
    int32_t onLegCloseTraded_rs(ArbSmartOrder& order, const ArbLegSmartOrder& leg, const TradedInfo& trade,
                                int32_t n);
    void onLegCloseOrder_rs(const ArbSmartOrder& order, const ArbLegSmartOrder& leg, const OrderInfo& record);
    Booking onRCOpenTrade_rs(size_t leg, const TradedInfo& trade, int32_t n);
    Booking onRCCloseTrade_rs(size_t leg, const TradedInfo& trade, int32_t n);
    Booking onRepairLegOpenTraded(const AccPosKey& legKey, const TradedInfo& trade, int32_t n);
    Booking onMissLegCloseTraded(const AccPosKey& legKey, const TradedInfo& trade, int32_t n);
    void updateStatus();
    // Trade ids start over with the trading day.
    void onNewTradingDay();

    // --- values ---
    // Through the spread formula over the legs' averages of their whole
    // units; the invalid marker when unknown.
    double getAvgOpenPrice() const;
    double getPFPL() const;
    FieldValue getValue(int fieldId) const;
    std::shared_ptr<const std::wstring> getHedgeText() const;
    const std::wstring& getAccountsText() const { return *accountsText_; }
    std::wstring getLegVolumeText() const;

private:
    // Volume and ceiling from the legs; the volume delta.
    int32_t updateArbPosVol2();
    bool isLegIncomplete() const;
    void setStatus(char status) { status_.store(status, std::memory_order_relaxed); }
    void buildAccountsText();
    uint8_t priceDecimals() const;

    CodeKey code_;
    int64_t openTime_ = 0;
    int32_t id_ = 0;
    DirectionType direction_ = DirectionType::Buy;
    uint32_t tradingDay_ = 0;
    int32_t orderVolume_ = 0;
    double orderPrice_ = 0;
    std::atomic<char> status_{APS_NONE};
    std::vector<LegRef> legs_;
    // Its evaluator's bindings are shared state: one evaluation at a time.
    mutable std::mutex formulaLock_;
    mutable ArbFormula formula_;
    std::set<int32_t> closingOrders_;
    std::atomic<int32_t> volume_{0};
    std::atomic<int32_t> ceiling_{0};
    mutable std::mutex textLock_;
    mutable std::shared_ptr<const std::wstring> hedgeText_;
    std::shared_ptr<const std::wstring> accountsText_;
    bool usable_ = true;
};

using ArbDPosInfoRef = std::shared_ptr<ArbDPosInfo>;

// By detail id, oldest first.
struct LessArbDPosID {
    bool operator()(const ArbDPosInfoRef& a, const ArbDPosInfoRef& b) const;
};
