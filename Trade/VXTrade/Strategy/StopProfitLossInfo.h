#pragma once
// One entry of a stop-profit/stop-loss watcher: a volume of the position and
// the two lines that protect it, a stop-profit line and a stop-loss line that
// may trail the market. An entry arms its lines as quote triggers of its
// watcher and withdraws them; the watcher decides when.
//
// Held by shared pointer. Names ending in Unsafe run under the owning
// watcher's exclusive lock; the readers under at least its shared lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Include/VXBase.h"
#include "Trade/VXTrade/FieldValue.h"

class JObjMut;
class JValue;
class StopProfitLoss;
struct OrderSPLInfo;

// One stop line. A price of INVALID_VALUE means the line is absent.
class SPLInfoBase {
public:
    static constexpr uint8_t kDefaultClosePriceType = 2;  // "对手价"

    virtual ~SPLInfoBase() = default;

    // Records the armed trigger's id; arming that built no trigger (0) is recorded.
    void setTriggerID(int32_t id);

    double price = INVALID_VALUE;
    uint8_t closePriceType = kDefaultClosePriceType;  // price type of the close order this line sends
    int32_t triggerID = 0;                            // the armed quote trigger; 0 none

protected:
    void loadLine(const JValue& obj);
    void saveLine(JObjMut& obj) const;
};

class StopProfitInfo : public SPLInfoBase {
public:
    void load(const JValue& obj) { loadLine(obj); }
    void save(JObjMut& obj) const { saveLine(obj); }
};

class StopLossInfo : public SPLInfoBase {
public:
    explicit StopLossInfo(char direction = '0');

    void load(const JValue& obj);
    void save(JObjMut& obj) const;

    // Moves a trailing line by whole float steps of the `ticks` the market
    // went the position's way; true when the price moved. Never moves back.
    bool onFloatPrice(uint32_t ticks, double tick);

    uint32_t floatStep = 0;     // 0: the line does not trail
    uint32_t floatApplied = 0;  // ticks already added since the trail counted from
    // Long positions raise the line, short ones lower it.
    std::function<void(double& price, double amount)> adjuster;
};

class StopProfitLossInfo {
public:
    enum State : int { kNew = 0, kArmed = 1, kClosed = 2, kTriggered = 3 };

    // An empty entry the dialog fills.
    StopProfitLossInfo(char direction, uint32_t volume);
    // The entry of a fill, priced from the order's stop parameters with the
    // instrument's price tick.
    StopProfitLossInfo(const OrderSPLInfo& params, char direction, uint32_t volume, double fillPrice, double tick);
    // From the stored form; missing keys take their defaults.
    StopProfitLossInfo(const JValue& obj, char direction);
    // For editing: the copy keeps the volume, the times, the validity and
    // both lines; it is new, unarmed and of no trading day.
    StopProfitLossInfo(const StopProfitLossInfo& other);
    StopProfitLossInfo& operator=(const StopProfitLossInfo&) = delete;

    // Writes "pli0", "pli1", "pli4", "pli2" and "pli3".
    void save(JObjMut& obj) const;

    std::wstring getDescribe(const StopProfitLoss& watcher) const;
    // Writes the description truncated to capacity - 1 characters.
    void getDescribe(const StopProfitLoss& watcher, wchar_t* buffer, size_t capacity) const;
    // The report cell of the stop-profit (8031) or stop-loss (8032) line.
    FieldValue getValue(const StopProfitLoss& watcher, int field) const;

    // Arms the lines that hold no trigger yet. A line that holds already
    // fires from a pool task instead (and then the stop-loss is not armed).
    static void startUnsafe(const std::shared_ptr<StopProfitLoss>& watcher,
                            const std::shared_ptr<StopProfitLossInfo>& entry, int32_t logType);
    // Settles the entry after one of its lines fired: the other line is withdrawn.
    void onTriggeredUnsafe(int32_t id, bool isStopProfit, const StopProfitLoss& watcher);
    // Withdraws both lines; a moved stop-loss keeps its price.
    void stopUnsafe(const StopProfitLoss& watcher, int32_t logType);
    // Withdraws both lines without a record (the entry leaves its watcher).
    void withdrawUnsafe();

    uint32_t volume = 0;
    int64_t creationTime = 0;  // seconds since 1970
    uint8_t validity = 1;      // 0 today, 1 for good, 2 invalid
    uint32_t tradingDay = 0;   // yyyymmdd it was added for; 0 once stored and read back
    double fillPrice = INVALID_VALUE;  // not stored; the fill it came from
    StopProfitInfo profit;
    StopLossInfo loss;
    int state = kNew;

private:
    // "{code} {direction} {hedge} 数量:{} {loss} / {float} / {profit}" of the records.
    std::wstring recordText(const StopProfitLoss& watcher) const;
};

using StopProfitLossInfoRef = std::shared_ptr<StopProfitLossInfo>;

// A price in descriptions and records: the shortest decimal form after
// rounding to six places, "--" when absent.
std::wstring splPriceText(double price);
