#pragma once
// What one opening trade still holds: the volume left of it, the volume closed
// since the day began, its prices, and the money values grids read from it.
//
// Details are written under their collection's lock on the trader thread;
// grids read them through shared references from their own threads and fill
// the caches there, so counters and caches are relaxed atomics.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Include/VXBase.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"

class AccountBase;
class MoneyInfo;
class TradedInfo;
struct ItemTextColor;

// True when every character after the leading blanks is a decimal digit (an
// empty rest counts as true).
bool isNumericText(const char* text);

class DPosInfoBase : public DPosKey {
public:
    // From the broker's detail-position answer: volume 0 until loadData.
    explicit DPosInfoBase(const CTP_677::CThostFtdcInvestorPositionDetailField& rec);
    // From an opening trade: the trade's volume at its price.
    explicit DPosInfoBase(const TradedInfo& trade);
    ~DPosInfoBase() override = default;

    virtual double calcCloseAmount() const = 0;
    virtual FieldValue getValue(int field) const;
    virtual std::shared_ptr<AccountBase> getAccount() const = 0;

    // One more answer record of the same opening trade: each of the kinds
    // (ordinary '0', combination-derived '4') counts once.
    void loadData(const CTP_677::CThostFtdcInvestorPositionDetailField& rec);

    double calcMargin() const;
    // The cached margin, computed while it holds the marker.
    double getMarginCached() const;
    double getMarketValue() const;
    double calcAvgClosePrice() const;
    // Close profit measured from the position base price (mark-to-market).
    double calcCMPL() const;
    // Close profit measured from the open price (by trade).
    double calcCFPL() const;
    double getCloseAmountCached() const;
    const wchar_t* getValueWithMoney(const MoneyInfo& money, double optionMarketValue, int field,
                                     ItemTextColor& cell) const;

    uint32_t getVolume() const { return volume_.load(std::memory_order_relaxed); }
    uint32_t getClosedVolume() const { return closedVolume_.load(std::memory_order_relaxed); }
    double getOpenPrice() const { return openPrice_; }
    double getPosBasePrice() const { return posBasePrice_; }

protected:
    // Moves n contracts to the closed volume; the caller holds the collection's lock.
    void takeVolume(uint32_t n);
    void resetCaches();

private:
    double greek(double (CodeInfo::*of)() const) const;
    double closeProfit(std::atomic<double>& cache, double base) const;

    std::atomic<uint32_t> volume_{0};
    std::atomic<uint32_t> closedVolume_{0};
    double openPrice_ = 0;
    double posBasePrice_ = 0;
    mutable std::atomic<double> margin_{NOTYET_VALUE};
    mutable std::atomic<double> closeAmount_{NOTYET_VALUE};
    mutable std::atomic<double> cmpl_{NOTYET_VALUE};
    mutable std::atomic<double> cfpl_{NOTYET_VALUE};
    bool combLoaded_ = false;
    bool plainLoaded_ = false;
};
