/*
 * Turns CTP depth records into quote snapshots, picks prices from them for orders and display, and
 * derives option figures. A constructor fills the fields and marks prices that do not exist yet;
 * adjust() then dates the snapshot, settles its trading day and works out the latest traded volume
 * against the previous one. Getters read the day prices and the book, and follow codeKey to the
 * instrument record for tick, type and exchange. The option figures gather their inputs through
 * optionInputs(), and model prices go through calcOptionPrice().
 */
#include "VXQuotation/QuoteData.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/MarketClock.h"
#include "VXQuotation/OptionData.h"
#include "VXQuotation/QuoteData/OptionInfo.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/QuoteMarket.h"

namespace {

constexpr double kEpsilon = 1e-6;
constexpr int64_t kTicksPerDay = 86400 * QuoteData::kTicksPerSecond;

bool isUsable(double v) { return isValidValue(v); }

// Text of a fixed CTP character array, which need not be terminated.
template <size_t N>
std::string_view fixedText(const char (&a)[N]) {
    // The view points into the record's own array, so it must not outlive the record.
    return {a, strnlen(a, N)};
}

// Leading decimal digits of a date text; 0 when it has none.
int32_t leadingNumber(std::string_view text) {
    int64_t v = 0;
    size_t i = 0;
    // Stopping after nine digits keeps the value at or below 999999999, which fits an int32_t.
    for (; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    return i == 0 ? 0 : static_cast<int32_t>(v);
}

// "H:M:S" as HHMMSS; -1 unless it gives three numbers of a clock time.
int32_t parseUpdateTime(std::string_view text) {
    char buf[16] = {};
    // sscanf needs a terminated string and the view may have none. Copying at most 15 characters
    // into the zeroed buffer leaves a zero at the end.
    text.copy(buf, std::min(text.size(), sizeof(buf) - 1));
    int h = 0, m = 0, s = 0;
    if (std::sscanf(buf, "%d:%d:%d", &h, &m, &s) != 3) return -1;
    // Second 60 is let through for a leap second. The text 09:30:05 becomes 93005.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60) return -1;
    return h * 10000 + m * 100 + s;
}

int64_t toTicks(std::chrono::system_clock::time_point tp) {
    return std::chrono::duration_cast<TimePoint100ns::duration>(tp.time_since_epoch()).count();
}

int32_t localDate(std::chrono::system_clock::time_point tp) {
    return static_cast<int32_t>(toLocalDateTime(std::chrono::system_clock::to_time_t(tp)).date());
}

// Whole days since 1970-01-01 of a yyyymmdd date.
int64_t civilDays(int32_t yyyymmdd) {
    using namespace std::chrono;
    const year_month_day ymd{year(yyyymmdd / 10000), month(static_cast<unsigned>(yyyymmdd / 100 % 100)),
                             day(static_cast<unsigned>(yyyymmdd % 100))};
    return sys_days(ymd).time_since_epoch().count();
}

// A yyyymmdd of year 1..9999 with month 1..12 and day 1..31: what the clock
// conversions take without overflowing.
bool isCalendarDate(int32_t yyyymmdd) {
    const int32_t year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Plain division rounds toward zero, which would put moments just before 1970 on the wrong day.
// Here -7 by 2 gives -3 with a remainder and differing signs, so -4.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

double riskFreeRate() {
    const double r = CatalogueServices::getRiskFreeRate();
    // Before any rate arrives, price undiscounted as the Greeks do.
    return isValidNumber(r) ? r : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------

bool AskBidLevel::isBidEmpty() const { return std::fabs(bidPrice) < kEpsilon && bidVolume == 0; }
// A side is empty only when price and volume are both zero. A zero price with a volume still
// counts as a quote.
bool AskBidLevel::isAskEmpty() const { return std::fabs(askPrice) < kEpsilon && askVolume == 0; }

// Gives the trading day that the instrument's sessions assign to a moment, or 0 when its quote
// key, sessions or market cannot be found. adjust() takes 0 to mean that the day it has should
// stay.
int32_t getInstrumentTradingDay(const CodeInfo& info, std::chrono::system_clock::time_point moment) {
    const VXCodeKey* quoteKey = info.vxCodeKey.asVXCodeKey();
    if (!quoteKey || !info.groupInfo || info.groupInfo->getSessions().empty()) return 0;
    QuoteMarketPtr market;
    {
        QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
        // The shared lock covers only the market lookup and is released before the trading day is
        // worked out.
        std::shared_lock lock(mgr.marketLock());
        market = mgr.getMarket(quoteKey->getMarketId());
    }
    if (!market) return 0;
    return info.groupInfo->getTradingDay(moment, market.get());
}

// ---------------------------------------------------------------------------

QuoteData::QuoteData(int32_t source) : quoteSource(source) {}

QuoteData::QuoteData(int32_t source, const CTP_677::CThostFtdcDepthMarketDataField& rec) : quoteSource(source) {
    codeKey = CodeInfos::getInstance().getTradeCodeKey(fixedText(rec.InstrumentID));

    // Prices of the day mean nothing before the first trade.
    auto dayPrice = [&rec](double v) { return std::fabs(v) < kEpsilon && rec.Volume == 0 ? INVALID_VALUE : v; };
    // A zero turns into the absent marker only while the volume is also zero. After a trade, zero
    // is kept as a price.
    lastPrice = dayPrice(rec.LastPrice);
    openPrice = dayPrice(rec.OpenPrice);
    highestPrice = dayPrice(rec.HighestPrice);
    lowestPrice = dayPrice(rec.LowestPrice);
    closePrice = dayPrice(rec.ClosePrice);

    // The previous close, the limits and the previous settlement are meaningful before the first
    // trade, so they do not go through dayPrice.
    preClosePrice = rec.PreClosePrice;
    upperLimitPrice = rec.UpperLimitPrice;
    lowerLimitPrice = rec.LowerLimitPrice;
    preSettlementPrice = rec.PreSettlementPrice;
    settlementPrice = rec.SettlementPrice;
    openInterest = rec.OpenInterest;
    preOpenInterest = rec.PreOpenInterest;
    averagePrice = rec.AveragePrice;
    turnover = rec.Turnover;

    // The braces fill the level by position: bid volume, ask volume, bid price, ask price. A
    // change in the order of AskBidLevel's fields would silently swap the values.
    askBid[0] = {rec.BidVolume1, rec.AskVolume1, rec.BidPrice1, rec.AskPrice1};
    askBid[1] = {rec.BidVolume2, rec.AskVolume2, rec.BidPrice2, rec.AskPrice2};
    askBid[2] = {rec.BidVolume3, rec.AskVolume3, rec.BidPrice3, rec.AskPrice3};
    askBid[3] = {rec.BidVolume4, rec.AskVolume4, rec.BidPrice4, rec.AskPrice4};
    askBid[4] = {rec.BidVolume5, rec.AskVolume5, rec.BidPrice5, rec.AskPrice5};

    volume = static_cast<double>(rec.Volume);
    tradingDay = leadingNumber(fixedText(rec.TradingDay));
    actionDay = leadingNumber(fixedText(rec.ActionDay));
    updateTime = parseUpdateTime(fixedText(rec.UpdateTime));
    updateMillisec = rec.UpdateMillisec;

    // dayPrice removes only zeros, so this also drops a nonzero price sent before any trade.
    // closePrice is not touched here.
    if (volume == 0) lastPrice = openPrice = highestPrice = lowestPrice = INVALID_VALUE;
}

QuoteDataPtr QuoteData::getLegData(int) const { return nullptr; }

CodeKey QuoteData::getVXCodeKey() const { return codeKey.getVXCodeKey(); }

// --- book ------------------------------------------------------------------

AskBidLevel& QuoteData::getAskBid(int level) {
    if (level < 0 || level >= kLevels) {
        VX_ASSERT_FAIL();
        // The caller gets a writable reference, so a bad level is given a scratch one, reset on
        // each such call to keep earlier writes from showing up.
        spare_ = AskBidLevel();
        return spare_;
    }
    return askBid[level];
}

const AskBidLevel& QuoteData::getAskBid(int level) const {
    // The const version cannot reset the scratch level and hands out a shared empty one instead.
    static const AskBidLevel s_none;
    if (level < 0 || level >= kLevels) {
        VX_ASSERT_FAIL();
        return s_none;
    }
    return askBid[level];
}

// Level 0 is the best price. An empty side gives the absent marker, so its zero is not mistaken
// for a price.
double QuoteData::bookPrice(int level, bool ask) const {
    if (level < 0 || level >= kLevels) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    const AskBidLevel& l = askBid[level];
    if (ask) return l.isAskEmpty() ? INVALID_VALUE : l.askPrice;
    return l.isBidEmpty() ? INVALID_VALUE : l.bidPrice;
}

double QuoteData::getAskPrice(int level) const { return bookPrice(level, true); }
double QuoteData::getBidPrice(int level) const { return bookPrice(level, false); }

// --- prices by purpose -------------------------------------------------------

int64_t QuoteData::getUpdateDateTime() const {
    // adjust() fills this, so it has to run before the time is read.
    if (updateTicks == 0) VX_ASSERT_FAIL();
    return updateTicks;
}

double QuoteData::getNewPrice() const {
    // The order is the fallback: before the first trade lastPrice and openPrice are absent, so the
    // previous settlement stands in, then the previous close.
    for (double v : {lastPrice, openPrice, preSettlementPrice, preClosePrice})
        if (isUsable(v)) return v;
    return INVALID_VALUE;
}

double QuoteData::getBasePrice() const {
    for (double v : {preSettlementPrice, preClosePrice, openPrice})
        if (isValidNumber(v)) return v;
    return getNewPrice();
}

double QuoteData::getOppPrice(char direction) const {
    if (direction == 0) VX_ASSERT_FAIL();
    // A buy ('0') meets the best ask, and any other direction meets the best bid.
    return bookPrice(0, direction == '0');
}

int32_t QuoteData::getOppVolume(char direction) const {
    if (direction == '0') return askBid[0].askVolume;
    if (direction != '1') VX_ASSERT_FAIL();
    return askBid[0].bidVolume;
}

int32_t QuoteData::getExchangeType() const {
    CodeInfoPtr info = codeKey.getCodeInfo();
    if (!info) {
        VX_ASSERT_FAIL();
        return ET_UNKNOWN;
    }
    return info->exchangeType;
}

double QuoteData::getLimitPrice(char direction) const {
    CodeInfoPtr info = codeKey.getCodeInfo();
    // Only SHFE and INE instruments get a limit price here. For other exchanges, or without an
    // instrument record, the answer is 0, not the absent marker.
    if (!info || (info->exchangeType != ET_SHFE && info->exchangeType != ET_INE)) return 0;
    if (direction == '0') return upperLimitPrice;
    if (direction == '1') return lowerLimitPrice;
    VX_ASSERT_FAIL();
    return 0;
}

double QuoteData::getPrice(int priceType, char direction) const {
    switch (priceType) {
    case 1: return getLimitPrice(direction);
    case 2: return getOppPrice(direction);
    case 4:
        if (direction == 0) VX_ASSERT_FAIL();
        // The mirror of getOppPrice: a buy gets the best bid, its own side of the book.
        return bookPrice(0, direction != '0');
    case 5: return getNewPrice();
    case 6: return upperLimitPrice;
    case 7: return lowerLimitPrice;
    // Types 9 and 10 are opposites: for a buy, 9 gives the upper limit and 10 the lower, and for a
    // sell the reverse.
    case 9: return direction == '0' ? upperLimitPrice : lowerLimitPrice;
    case 10: return direction == '0' ? lowerLimitPrice : upperLimitPrice;
    default: VX_ASSERT_FAIL(); return INVALID_VALUE;
    }
}

// Rows run down a price ladder: 1 is the upper limit, 2 to 6 are the asks from the fifth level to
// the best, 7 to 11 are the bids from the best to the fifth, and 12 is the lower limit. Other rows
// show the latest price.
double QuoteData::getShowPrice(int row) const {
    if (row == 1) return upperLimitPrice;
    if (row == 12) return lowerLimitPrice;
    if (row < 2 || row > 11) return getNewPrice();

    CodeInfoPtr info = codeKey.getCodeInfo();
    if (!info) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    const double tick = info->priceTick;
    const bool ask = row <= 6;
    const int level = ask ? 6 - row : row - 7;
    // Missing levels continue the ladder one tick at a time from the last known price.
    double price = getNewPrice();
    // Starts at the best level even for a far row, because each gap builds on the level before it.
    // With a best ask of 3001, a tick of 1 and nothing behind it, row 4 is level 2 and steps 3001,
    // 3002, 3003.
    for (int i = 0; i <= level; ++i) {
        const AskBidLevel& l = askBid[i];
        const double p = ask ? l.askPrice : l.bidPrice;
        const bool empty = ask ? l.isAskEmpty() : l.isBidEmpty();
        if (isValidNumber(p) && !empty) price = p;
        else price = ask ? price + tick : price - tick;
    }
    return isValidNumber(price) ? price : INVALID_VALUE;
}

double QuoteData::getPriceTick() const {
    CodeInfoBasePtr info = codeKey ? codeKey->getCodeInfoBase() : nullptr;
    if (!info) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    return info->priceTick;
}

double QuoteData::getMarketValue() const {
    CodeInfoPtr info = codeKey.getCodeInfo();
    if (!info) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    const double price = getNewPrice();
    if (!isValidNumber(price)) return INVALID_VALUE;
    const double value = info->getContractMultiple() * price;
    // Rounding removes floating-point noise from the product. A gap of 1e-6 or more asserts, as
    // the value is expected to be whole, but the rounded number is returned all the same.
    const double rounded = std::round(value);
    if (std::fabs(value - rounded) >= kEpsilon) VX_ASSERT_FAIL();
    return rounded;
}

// --- option arithmetic -------------------------------------------------------

double calcOptionPrice(char kind, double F, double K, double sigma, double r, double T) {
    // Failure is answered with -1, which no option price can be, so callers can test for a
    // negative result. Writing !(T > 0) also catches a NaN.
    if (!isValidNumber(F) || !isValidNumber(K) || !isValidNumber(sigma) || !(T > 0) || !isValidNumber(T)) return -1;
    const double price = black76Price(kind == '1', F, K, sigma, T, isValidNumber(r) ? r : 0.0);
    return isValidNumber(price) ? price : -1;
}

// What the option figures have in common, filled by optionInputs(). optInfo can still be null
// after success, so each caller has to deal with that.
struct QuoteData::OptionInputs {
    CodeInfoPtr info;
    std::shared_ptr<const OptionInfo> optInfo;
    double F = INVALID_VALUE;  // underlying's latest price
};

bool QuoteData::optionInputs(OptionInputs& in, bool assertMissing) const {
    in.info = codeKey.getCodeInfo();
    if (!in.info) {
        if (assertMissing) VX_ASSERT_FAIL();
        return false;
    }
    // A quote that is not an option is an ordinary case and returns without an assertion, whatever
    // assertMissing says.
    if (!(in.info->commodityType & CT_OPTION)) return false;
    if (!in.info->getUnderlyingNewPrice(in.F)) {
        if (assertMissing) VX_ASSERT_FAIL();
        return false;
    }
    in.optInfo = in.info->getOptInfo();
    return true;
}

double QuoteData::getTheoreticalPrice() const {
    OptionInputs in;
    if (!optionInputs(in, false) || !in.optInfo) return INVALID_VALUE;
    // When the model has no answer, the -1 of calcOptionPrice is passed on as it is.
    return calcOptionPrice(in.info->optionsType, in.F, in.info->strikePrice, in.optInfo->volatility, riskFreeRate(),
                           in.info->getYearsToExpiry());
}

double QuoteData::getImpliedVolatility() const {
    OptionInputs in;
    if (!optionInputs(in, false) || !in.optInfo) return INVALID_VALUE;
    const double o = getNewPrice();
    const double b = in.optInfo->volatility;
    const double K = in.info->strikePrice, r = riskFreeRate(), T = in.info->getYearsToExpiry();
    // Without a price, a positive stored volatility or time left the search has
    // nothing to solve: report no value rather than a number of its limits.
    if (!isUsable(o) || !isUsable(in.F) || !isUsable(K) || !(b > 0) || !isValidNumber(b) || !(T > 0) ||
        !isValidNumber(T))
        return INVALID_VALUE;
    const char kind = in.info->optionsType;
    // Returns the model price for a trial volatility with the other inputs fixed. It rises with
    // the volatility, and the search below depends on that.
    auto priceAt = [&](double sigma) { return calcOptionPrice(kind, in.F, K, sigma, r, T); };

    // The stored volatility is the first guess and decides which side of it to search. Results are
    // percentages, so 0.2 is returned as 20.
    const double m = priceAt(b);
    if (m < 0) return INVALID_VALUE;
    if (o == m) return b * 100;

    double lower, upper;
    if (o < m) {
        lower = 1e-4;
        upper = b;
        // Below the price at the smallest volatility: no volatility gives it.
        if (priceAt(lower) > o) return INVALID_VALUE;
    } else {
        double u = b;
        // Doubles the upper bound until its price reaches the quoted one: from 0.2 it goes to
        // 0.4001, then 0.8003. The limit of 31 steps ends the search for a price that no
        // volatility reaches.
        for (int i = 0; i < 31 && priceAt(u) < o; ++i) u = 2 * u + 1e-4;
        if (priceAt(u) < o) return INVALID_VALUE;
        lower = b;
        upper = u;
    }
    double mid = (upper + lower) / 2, prev;
    for (int i = 0; i < 100; ++i) {
        prev = mid;
        mid = (upper + lower) / 2;
        // Halves the interval and keeps the quoted price between the prices at its two ends.
        if (priceAt(mid) >= o) upper = mid;
        else lower = mid;
        // In the first round prev equals mid, so without the test on i the loop would stop at
        // once. Between 0.2 and 0.4001 the midpoint moves by less than 1e-4 in the eleventh round.
        if (i > 0 && std::fabs(mid - prev) <= 1e-4) break;
    }
    return mid * 100;
}

double QuoteData::getLeverageRatio() const {
    OptionInputs in;
    if (!optionInputs(in, true)) return INVALID_VALUE;
    const double price = getNewPrice();
    // Without an option record the unit counts as 1. An underlying at 3000 and an option at 60
    // then give 3000 * 100 / 60 = 5000.
    const int32_t unit = in.optInfo ? in.optInfo->optionUnit : 1;
    if (!isUsable(price) || !isUsable(in.F) || unit == 0) return INVALID_VALUE;
    return in.F * 100 / (unit * price);
}

double QuoteData::getActualLeverageRatio() const {
    CodeInfoPtr info = codeKey.getCodeInfo();
    if (!info) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    if (!(info->commodityType & CT_OPTION)) return INVALID_VALUE;
    const double leverage = getLeverageRatio();
    if (!isValidNumber(leverage)) return INVALID_VALUE;
    const double delta = info->getDelta();
    // A put's delta is negative and so is its result: a leverage of 5000 with a delta of -0.4
    // gives -2000.
    return isValidNumber(delta) ? leverage * delta : INVALID_VALUE;
}

double QuoteData::getPremiumRate() const {
    OptionInputs in;
    if (!optionInputs(in, true)) return INVALID_VALUE;
    const double o = getNewPrice(), K = in.info->strikePrice;
    // An absent price would give a meaningless number.
    if (!isUsable(o) || !isUsable(in.F) || !isValidNumber(K)) return INVALID_VALUE;
    switch (in.info->optionsType) {
    // The percentage the underlying must move to break even at expiry. With strike 3000, option
    // price 60 and the underlying at 3020, a call needs 3060 / 3020 - 1, about 1.32, and a put 1 -
    // 2940 / 3020, about 2.65.
    case '1': return ((o + K) / in.F - 1) * 100;
    case '2': return (1 - (K - o) / in.F) * 100;
    default: VX_ASSERT_FAIL(); return INVALID_VALUE;
    }
}

// --- adjust ------------------------------------------------------------------

bool QuoteData::adjust(const QuoteData* previous) {
    // The clock is read once, so the fallback date and the check for future times below agree even
    // around midnight.
    const auto now = MarketClock::current();
    const int64_t clockTicks = toTicks(now);

    // A snapshot without a usable date or time is dated when it arrived.
    if (updateTime < 0) {
        updateTicks = clockTicks;
    } else {
        // A day that is no calendar date (a broken record) counts as today.
        const int32_t day = isCalendarDate(actionDay) ? actionDay : localDate(now);
        // Date and time become 100-nanosecond ticks, and a millisecond is 10000 of them, so 500 ms
        // adds 5000000.
        updateTicks = zonedTimeFromDateTime(static_cast<uint32_t>(day), static_cast<uint32_t>(updateTime))
                          .time_since_epoch()
                          .count() +
                      int64_t(updateMillisec) * 10000;
    }
    // A time ahead of the clock by kFutureTicks or more is replaced by the arrival time, and a
    // smaller lead is kept. This must precede the session lookup, which uses the final
    // updateTicks.
    if (updateTicks >= clockTicks + kFutureTicks) updateTicks = clockTicks;

    if (quoteSource & kQuoteSourceCTPBit) {
        // The exchange's day can lag the session (night sessions), so the
        // instrument's own sessions decide; without them the record's day stays.
        if (CodeInfoPtr info = codeKey.getCodeInfo()) {
            const auto moment = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(TimePoint100ns::duration(updateTicks)));
            if (int32_t day = getInstrumentTradingDay(*info, moment)) tradingDay = day;
        }
    }

    // A first snapshot has nothing to compare with and is accepted with curVolume as it stands.
    if (!previous) return true;
    if (tradingDay < previous->tradingDay) return false;
    // Within one trading day the cumulative volume cannot fall, so a smaller one marks a late
    // snapshot and is refused. An equal volume passes, since the book can change without a trade.
    if (tradingDay == previous->tradingDay && previous->volume > volume) return false;

    if (tradingDay > 0 && floorDiv(updateTicks, kTicksPerDay) > civilDays(tradingDay)) VX_ASSERT_FAIL();

    if (curVolume != 0) return true;
    // The day's cumulative volume starts again with a new trading day.
    const double since = tradingDay > previous->tradingDay ? volume : volume - previous->volume;
    const double traded = std::trunc(since);
    // Converting a double outside the int32_t range is undefined, so the range is tested first. A
    // NaN fails both comparisons and gives 0.
    curVolume = traded >= -2147483648.0 && traded <= 2147483647.0 ? static_cast<int32_t>(traded) : 0;
    // When nothing was traded since, the size of the last trade is carried forward.
    if (curVolume == 0) curVolume = previous->curVolume;
    return true;
}

// ---------------------------------------------------------------------------

ArbQuoteData::ArbQuoteData(const CodeKey& spreadKey, const QuoteDataPtr* legs, int legCount) : QuoteData(QS_ARB) {
    codeKey = spreadKey;
    if (legCount < 0 || legCount > kMaxLegs) {
        VX_ASSERT_FAIL();
        // A count out of range is clamped after the assertion, so the loop stays inside legQuotes.
        legCount = legCount < 0 ? 0 : kMaxLegs;
    }
    // A null legs pointer ends the loop at once and leaves the slots unfilled.
    for (int i = 0; i < legCount && legs; ++i) legQuotes[i] = legs[i];
}

QuoteDataPtr ArbQuoteData::getLegData(int index) const {
    // The check is against kMaxLegs, not the number of legs given, so asking for an unfilled slot
    // does not assert.
    if (index < 0 || index >= kMaxLegs) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return legQuotes[index];
}
