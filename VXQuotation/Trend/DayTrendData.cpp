/*
 * Builds one instrument's day trend from reply rows and, for the current trading day, keeps it
 * growing with live quotes. A parsed reply is filled row by row, then merged into the stored
 * series from a start index; the price range is widened along the way. The trading-day version
 * then caches the last bar's date and time and puts the current snapshot on top, since a reply may
 * be older than the quotes already seen. Changes are made on a copy the caller owns, not on a
 * series readers hold.
 */
#include "VXQuotation/Trend/DayTrendData.h"

#include <algorithm>
#include <cmath>

#include "Include/VXLocalTime.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteMarket.h"
#include "VXQuotation/Trend/TrendDatas.h"
#include "VXQuotation/VXQuotation.h"

DayTrendData::DayTrendData(int32_t type, CodeKey key) : trendType(type), codeKey(std::move(key)) {
    // Without a key or record both rate and minute count stay 0.
    if (!VX_ASSERT(codeKey)) return;
    CodeInfoPtr info = codeKey.getCodeInfo();
    if (!VX_ASSERT(info)) return;
    priceRate = info->getPriceRate();
    // The group counts the opening point too.
    if (VX_ASSERT(info->groupInfo)) minuteCount = std::max(info->groupInfo->getMinuteCount() - 1, 0);
}

DayTrendData::DayTrendData(int32_t type, CodeKey key, int32_t rate, int32_t minutes)
    : trendType(type), codeKey(std::move(key)), minuteCount(minutes), priceRate(rate) {}

void DayTrendData::widenPrice(double price) {
    // If either bound is unusable both restart from this price, so the range has two ends or none.
    if (!TrendData::isUsable(maxPrice) || !TrendData::isUsable(minPrice)) {
        maxPrice = minPrice = price;
        return;
    }
    maxPrice = std::max(maxPrice, price);
    minPrice = std::min(minPrice, price);
}

void DayTrendData::appendRow(const TrendData& row) {
    if (row.hasClose()) {
        if (datas.empty()) maxPrice = minPrice = row.close;
        else widenPrice(row.close);
    }
    datas.emplace_back(row, priceRate);
}

void DayTrendData::adjustPrice(double price) {
    // Equal counts mean every bar already has its point, so there is nothing left to compute.
    if (datas.pointCount() == datas.barCount()) return;
    // Without a record the price rate is 0 and the points read 0.
    VX_ASSERT(priceRate != 0);
    datas.adjustPrice(price, priceRate);
}

void DayTrendData::addDayTrendData(const DayTrendData& reply, size_t startIndex) {
    VX_ASSERT(isTradingDay());
    if (reply.datas.empty()) {
        VX_ASSERT_FAIL();
        return;
    }
    if (datas.empty()) {
        VX_ASSERT(startIndex == 0);
        maxPrice = reply.maxPrice;
        minPrice = reply.minPrice;
        datas = reply.datas;
        return;
    }
    // Written negated so that a NaN difference passes the check.
    VX_ASSERT(!(std::fabs(preSettlement - reply.preSettlement) >= 1e-6));
    VX_ASSERT(!(std::fabs(preClose - reply.preClose) >= 1e-6));
    if (TrendData::isUsable(reply.maxPrice)) widenPrice(reply.maxPrice);
    if (TrendData::isUsable(reply.minPrice)) widenPrice(reply.minPrice);
    if (startIndex == 0) {
        datas = reply.datas;
        return;
    }
    // The merge must replace at least one held bar: with 100 bars, 99 is the largest index
    // accepted and 100 is refused.
    if (startIndex >= datas.barCount()) {
        VX_ASSERT_FAIL();
        return;
    }
    // Cut first, so that lastBar is the bar just before the tail and its close fills the tail's
    // leading bars that have none. The tail is a copy because the reply is const.
    datas.truncate(startIndex);
    TrendSeries tail = reply.datas;
    tail.adjustPrice(datas.lastBar().close, priceRate);
    VX_ASSERT(tail.bar(0).date > datas.lastBar().date ||
              (tail.bar(0).date == datas.lastBar().date && tail.bar(0).time > datas.lastBar().time));
    datas.emplace_backs(tail, codeKey.getCodeInfo() ? priceRate : -1);
}

TradingDayTrendData::TradingDayTrendData(const DayTrendData& reply) : DayTrendData(reply) { takeLast(); }

void TradingDayTrendData::takeLast() {
    if (datas.empty()) {
        lastDate = 0;
        lastTime = -1;
        return;
    }
    lastDate = datas.lastBar().date;
    lastTime = datas.lastBar().time;
}

void TradingDayTrendData::requestRefresh() const {
    // The cast turns the -1 of an empty series into 65535.
    if (needRefresh) TrendDatasManager::getInstance().requestTrend(codeKey, static_cast<uint16_t>(lastTime));
}

// Hides the base method rather than overriding it: a call through a DayTrendData reference merges
// without updating the last bar's time or applying the snapshot.
void TradingDayTrendData::addDayTrendData(const DayTrendData& reply, size_t startIndex) {
    if (reply.tradingDay != tradingDay) {
        VX_ASSERT_FAIL();
        return;
    }
    DayTrendData::addDayTrendData(reply, startIndex);
    takeLast();
    // The stored snapshot only: a miss must not ask the server from here.
    if (CodeInfoPtr info = codeKey ? codeKey.getCodeInfo() : nullptr) {
        if (QuoteDataPtr quote = VXQuotation::getInstance().findQuoteData(VXQuotation::snapshotKey(*info)))
            onQuoteData(*quote);
    }
    // Cleared last, so a refresh flag raised by the snapshot just applied is dropped too.
    needRefresh = false;
}

bool trendBarMinute(int64_t updateTicks, int32_t& date, int16_t& time) {
    if (updateTicks <= 0) return false;
    constexpr int64_t kMinute = 60 * QuoteData::kTicksPerSecond;
    // Rounding up before the local conversion lets hour and date carry: 23:59:30 becomes 0 of the
    // next day, while exactly 09:31:00 stays 931.
    const int64_t rounded = (updateTicks + kMinute - 1) / kMinute * kMinute;
    const LocalDateTime local = toLocalDateTime(rounded / QuoteData::kTicksPerSecond);
    date = static_cast<int32_t>(local.date());
    time = static_cast<int16_t>(local.hour * 100 + local.minute);
    return true;
}

void TradingDayTrendData::onQuoteData(const QuoteData& quote) {
    double price = quote.getNewPrice();
    // A quote without a valid new price repeats the last close, so the minute still gets its bar;
    // with no bar to repeat, the quote is refused.
    if (!isValidValue(price)) {
        if (datas.empty()) {
            VX_ASSERT_FAIL();
            return;
        }
        price = datas.lastBar().close;
    }
    widenPrice(price);
    if (!VX_ASSERT(trendType == kTrendTypeDay)) return;
    int32_t date = 0;
    int16_t time = 0;
    if (!VX_ASSERT(trendBarMinute(quote.updateTicks, date, time))) return;
    // The flag is only raised here; requestRefresh sends the request later, from the time that
    // takeLast stores.
    if (datas.setLastData(date, time, price, priceRate, minuteCount)) needRefresh = true;
    takeLast();
}
