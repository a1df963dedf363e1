#pragma once
// One fill of a logged-in account, from the broker's trade report, linked to
// its order record; a closing fill also keeps what it closed.
//
// Records are made only by TradedInfos and held by shared pointers. After
// booking only these change: the cached order link and commission (any
// thread; both are atomics or locked), the pair link of a combination fill,
// and a closing fill's matching fields, which the detail-position matching
// writes under the suit's mutex.
//
// Forced closes (offset '2', '5' and '6') keep their flag on the record and
// in the grids but count as closes ('1') for commission, totals and close
// profit: the broker charges and settles them as closes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Include/VXBase.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "Trade/VXTrade/TradeDataType.h"

class OrderInfo;
class CombTradedInfoPair;

class TradedInfo : public AccTradedKeyEx, public OrderKeyView, public std::enable_shared_from_this<TradedInfo> {
public:
    TradedInfo(int32_t accountId, const std::shared_ptr<OrderInfo>& order, const CTP_677::CThostFtdcTradeField& rec);
    ~TradedInfo() override = default;

    int32_t getAccountID() const { return accountId; }
    int32_t getOrderKey() const override { return orderKey; }

    // The largest double for an opening fill.
    virtual double getCloseProfitByTrade() const;
    virtual double getCloseProfitByDate() const;
    // The commission now: the not-yet-known marker while the rate or the
    // instrument is missing, the largest double without the account.
    virtual double calcCommission() const;
    virtual void setCombTradedInfoPair(const std::shared_ptr<CombTradedInfoPair>& pair);
    virtual bool isFirstLegTrade() const { return false; }
    virtual CodeKey getCombCodeKey() const { return {}; }
    // The price this fill counts at: its own, or a leg fill's pair spread.
    virtual std::pair<double, bool> getTradePrice() const { return {price, true}; }
    virtual bool isPriceReady() const { return true; }

    bool isOpen() const { return offsetFlag == '0'; }
    // The offset the fill counts as: forced closes count as closes.
    char getEffectiveOffset() const;

    // The order record, looked up again when the link is gone.
    std::shared_ptr<OrderInfo> getOrderInfo() const;
    // Report column values; 182 fills the commission cache.
    FieldValue getValue(int column) const;
    // volume × price × multiplier; the largest double without the instrument.
    double getCost() const;
    // The cached commission, computed while it holds the not-yet-known marker.
    double getCommission() const;

    const int32_t accountId;
    const int32_t orderKey;
    const char tradeDirection;
    const char offsetFlag;
    const int32_t volume;
    const double price;
    const std::string exchangeId;
    const int32_t tradeDate;
    const int32_t tradeTime;  // hhmmss, -1 when unreadable
    const int32_t naturalDate;
    const char tradeType;
    char tradeTimeText[9] = {};

protected:
    // Resets the commission so that the next display computes it again.
    void resetCommission() { commission_.store(NOTYET_VALUE); }

private:
    mutable std::mutex orderLock_;
    mutable std::weak_ptr<OrderInfo> order_;
    mutable std::atomic<double> commission_{NOTYET_VALUE};
};

// A fill that closes: which opening fills it matched, and how much of it the
// close-today rate charges.
class TradedInfoClose : public TradedInfo {
public:
    struct MatchedOpen {
        int32_t openDate;
        TradeID_t openTradeId;
        int32_t volume;
        double openPrice;
    };

    using TradedInfo::TradedInfo;

    double getCloseProfitByTrade() const override;
    double getCloseProfitByDate() const override;
    double calcCommission() const override;

    // One match against an opening detail position (open date, trade id, open
    // and mark price); the caller holds the suit's mutex.
    void addOpenInfo(int32_t openDate, const TradeID_t& openTradeId, double openPrice, double markPrice, int32_t n);
    // Adds to the part charged at the close-today rate.
    void setTodayClosedCount(int32_t n);

    int32_t historyMatched = 0;
    int32_t todayMatched = 0;
    int32_t matched = 0;
    double matchedOpenAmount = 0;
    double matchedMarkAmount = 0;
    std::vector<MatchedOpen> matchedOpens;
    int32_t todayClosed = 0;

private:
    double closeProfit(double baseAmount) const;
};

using TradedInfoPtr = std::shared_ptr<TradedInfo>;
