#pragma once
// One instrument's trend of one trading day. A stored series is never changed:
// writers copy it (cheap, see TrendSeries), change the copy and swap it in
// under the day list's lock, so a reader may keep using the one it holds.

#include <cstdint>
#include <memory>

#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/Trend/TrendSeries.h"

class DayTrendData {
public:
    using Datas = TrendSeries;
    static constexpr int kTrendTypeDay = 4;

    // Resolves price rate and trading minutes from the instrument's record.
    DayTrendData(int32_t trendType, CodeKey codeKey);
    // For a caller that already knows them (a parser, a test).
    DayTrendData(int32_t trendType, CodeKey codeKey, int32_t priceRate, int32_t minuteCount);
    DayTrendData(const DayTrendData&) = default;
    DayTrendData& operator=(const DayTrendData&) = delete;
    virtual ~DayTrendData() = default;

    virtual void requestRefresh() const {}
    virtual bool isTradingDay() const { return false; }

    // A parsed reply row: widens the price range by its close, then appends.
    void appendRow(const TrendData& row);
    // Merges a reply from `startIndex` on (see TrendDatasManager).
    void addDayTrendData(const DayTrendData& reply, size_t startIndex);
    // Fills leading bars without a close with `price` and computes the points.
    void adjustPrice(double price);

    int32_t trendType;
    CodeKey codeKey;
    int32_t tradingDay = 0;
    double preSettlement = NOTYET_VALUE;
    double preClose = NOTYET_VALUE;
    Datas datas;
    double maxPrice = NOTYET_VALUE;
    double minPrice = NOTYET_VALUE;
    int32_t minuteCount = 0;
    int32_t priceRate = 0;

protected:
    void widenPrice(double price);
};

// The current trading day's series, the only one live quotes extend.
class TradingDayTrendData : public DayTrendData {
public:
    // Takes over a reply's bars and points.
    explicit TradingDayTrendData(const DayTrendData& reply);
    TradingDayTrendData(const TradingDayTrendData&) = default;

    void requestRefresh() const override;
    bool isTradingDay() const override { return true; }

    // Merges a reply of this trading day and re-applies the current snapshot.
    void addDayTrendData(const DayTrendData& reply, size_t startIndex);
    // A live quote: updates the last bar or opens the next minute's bar.
    void onQuoteData(const QuoteData& quote);

    bool needRefresh = false;
    int32_t lastDate = 0;
    int16_t lastTime = -1;

private:
    void takeLast();
};

using DayTrendDataPtr = std::shared_ptr<const DayTrendData>;

// Bar date and minute (rounded up: 09:30:00.001 belongs to 09:31) of a quote's
// update time in local time; false for a time of 0.
bool trendBarMinute(int64_t updateTicks, int32_t& date, int16_t& time);
