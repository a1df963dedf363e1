#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Include/VXFunctions.h"
#include "MarketFixture.h"
#include "QuoteClockFixture.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "VXQuotation/OptionData.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/QuoteDataMgr.h"

namespace {

using Depth = CTP_677::CThostFtdcDepthMarketDataField;

template <size_t N>
void put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

Depth depth(const char* code, int volume, double last) {
    Depth d{};
    put(d.InstrumentID, code);
    put(d.TradingDay, "20240105");
    put(d.ActionDay, "20240105");
    put(d.UpdateTime, "09:30:05");
    d.UpdateMillisec = 500;
    d.Volume = volume;
    d.LastPrice = last;
    d.OpenPrice = last;
    d.HighestPrice = last;
    d.LowestPrice = last;
    d.ClosePrice = 0;
    d.PreSettlementPrice = 3400;
    d.PreClosePrice = 3390;
    d.UpperLimitPrice = 3700;
    d.LowerLimitPrice = 3100;
    return d;
}

class QuoteDataTest : public CatalogTest {
protected:
    // A futures record linked to its trade key.
    CodeKey addFuture(const char* code, ExchangeType exchange, double tick = 1, int32_t multiple = 10) {
        CodeKey key = infos().getTradeCodeKey(std::string_view(code));
        auto info = std::make_shared<CodeInfo>(CIS_TRADE);
        info->tradeCodeKey = key;
        info->exchangeType = exchange;
        info->priceTick = tick;
        info->volumeMultiple = multiple;
        info->commodityType = CT_FUTURE;
        link(key, info);
        return key;
    }
};

TEST_F(QuoteDataTest, BuiltFromCTPDepthRecord) {
    QuoteData traded(QS_CTP_MD, depth("rb2405", 5, 3500));
    EXPECT_EQ(traded.getCodeKey(), infos().getTradeCodeKey(std::string_view("rb2405")));
    EXPECT_EQ(traded.lastPrice, 3500);
    EXPECT_EQ(traded.closePrice, 0);  // a real close of 0 once something traded
    EXPECT_EQ(traded.volume, 5);
    EXPECT_EQ(traded.tradingDay, 20240105);
    EXPECT_EQ(traded.actionDay, 20240105);
    EXPECT_EQ(traded.updateTime, 93005);
    EXPECT_EQ(traded.updateMillisec, 500);
    EXPECT_EQ(traded.curVolume, 0);
    EXPECT_EQ(traded.updateTicks, 0);

    // Nothing traded yet: the day's prices are absent and the latest price
    // falls back to the previous settlement.
    QuoteData idle(QS_CTP_MD, depth("rb2405", 0, 3500));
    for (double v : {idle.lastPrice, idle.openPrice, idle.highestPrice, idle.lowestPrice, idle.closePrice})
        EXPECT_EQ(v, INVALID_VALUE);
    EXPECT_EQ(idle.getNewPrice(), 3400);

    struct TextCase {
        const char* updateTime;
        int32_t expectedTime;
        const char* tradingDay;
        int32_t expectedDay;
    } cases[] = {
        {"", -1, "", 0},
        {"21:00:00", 210000, "20240108x", 20240108},
        {"9:30", -1, "2024", 2024},
        {"25:00:00", -1, "abc", 0},
        {"00:00:01", 1, "20240105", 20240105},
    };
    for (const TextCase& c : cases) {
        Depth d = depth("rb2405", 1, 3500);
        put(d.UpdateTime, c.updateTime);
        put(d.TradingDay, c.tradingDay);
        QuoteData q(QS_CTP_MD, d);
        EXPECT_EQ(q.updateTime, c.expectedTime) << c.updateTime;
        EXPECT_EQ(q.tradingDay, c.expectedDay) << c.tradingDay;
    }

    // Texts filling their whole field without a terminator stay inside it.
    Depth full = depth("rb2405", 1, 3500);
    std::memset(full.TradingDay, '9', sizeof(full.TradingDay));
    std::memset(full.UpdateTime, '1', sizeof(full.UpdateTime));
    QuoteData q(QS_CTP_MD, full);
    EXPECT_EQ(q.updateTime, -1);
    EXPECT_EQ(q.tradingDay, 999999999);
}

TEST_F(QuoteDataTest, NewPriceFallsBackInOrder) {
    const double A = INVALID_VALUE, N = NOTYET_VALUE;
    struct Case {
        double last, open, preSettle, preClose, expected;
    } cases[] = {
        {3500, 3490, 3400, 3390, 3500}, {A, 3490, 3400, 3390, 3490}, {0, N, 3400, 3390, 3400},
        {A, A, 0, 3390, 3390},          {A, A, A, -N, A},            {1e18, 1, 1, 1, 1e18},
        {1.1e18, A, A, 7, 7},           {NAN, INFINITY, A, 7, 7},
    };
    for (const Case& c : cases) {
        QuoteData q(QS_VEXO_PUSH);
        q.lastPrice = c.last;
        q.openPrice = c.open;
        q.preSettlementPrice = c.preSettle;
        q.preClosePrice = c.preClose;
        EXPECT_EQ(q.getNewPrice(), c.expected) << c.last << " " << c.open << " " << c.preSettle;
    }

    // The base price accepts 0, the latest price does not.
    QuoteData q(QS_VEXO_PUSH);
    q.preSettlementPrice = 0;
    q.lastPrice = 10;
    EXPECT_EQ(q.getBasePrice(), 0);
    q.preSettlementPrice = N;
    q.preClosePrice = A;
    EXPECT_EQ(q.getBasePrice(), 10);
}

TEST_F(QuoteDataTest, BookGettersAndPriceTypes) {
    CodeKey shfe = addFuture("rb2405", ET_SHFE, 1);
    CodeKey dce = addFuture("m2405", ET_DCE, 1);
    vxtest::AssertCounter asserts;

    QuoteData q(QS_CTP_MD, depth("rb2405", 5, 3500));
    q.askBid[0] = {7, 9, 3499, 3501};
    q.askBid[1] = {0, 4, 0, 3502};  // bid side empty
    EXPECT_EQ(q.getAskPrice(1), 3502);
    EXPECT_EQ(q.getBidPrice(1), INVALID_VALUE);
    EXPECT_EQ(q.getOppPrice('0'), 3501);
    EXPECT_EQ(q.getOppPrice('1'), 3499);
    EXPECT_EQ(q.getOppVolume('0'), 9);
    EXPECT_EQ(q.getPrice(4, '0'), 3499);
    EXPECT_EQ(q.getPrice(5, '0'), 3500);
    EXPECT_EQ(q.getPrice(9, '1'), 3100);
    EXPECT_EQ(q.getPrice(10, '1'), 3700);
    EXPECT_EQ(q.getLimitPrice('0'), 3700);
    EXPECT_EQ(asserts.delta(), 0u);

    // Ladder: rows 2..6 ask levels 4..0, rows 7..11 bid levels 0..4; missing
    // levels continue one tick at a time.
    EXPECT_EQ(q.getShowPrice(6), 3501);
    EXPECT_EQ(q.getShowPrice(5), 3502);
    EXPECT_EQ(q.getShowPrice(4), 3503);
    EXPECT_EQ(q.getShowPrice(7), 3499);
    EXPECT_EQ(q.getShowPrice(8), 3498);
    EXPECT_EQ(q.getShowPrice(1), 3700);
    EXPECT_EQ(q.getShowPrice(12), 3100);
    EXPECT_EQ(q.getShowPrice(13), 3500);

    QuoteData empty(QS_CTP_MD, depth("rb2405", 5, 3500));
    for (auto& l : empty.askBid) l = {0, 0, 0, 0};
    EXPECT_EQ(empty.getShowPrice(4), 3503);
    EXPECT_EQ(empty.getShowPrice(9), 3497);
    EXPECT_EQ(empty.getAskPrice1(), INVALID_VALUE);

    QuoteData onDce(QS_CTP_MD, depth("m2405", 5, 3500));
    EXPECT_EQ(onDce.getLimitPrice('0'), 0);
    EXPECT_EQ(onDce.getMarketValue(), 35000);
    EXPECT_EQ(asserts.delta(), 0u);

    // Broken preconditions: one record each and a safe value.
    EXPECT_EQ(q.getPrice(8, '0'), INVALID_VALUE);
    EXPECT_EQ(q.getPrice(3, '0'), INVALID_VALUE);
    EXPECT_EQ(q.getAskPrice(5), INVALID_VALUE);
    EXPECT_EQ(q.getAskBid(7).askVolume, 0);
    EXPECT_EQ(asserts.delta(), 4u);

    QuoteData unknown(QS_CTP_MD, depth("zz9999", 5, 3500));
    EXPECT_EQ(unknown.getLimitPrice('0'), 0);
    EXPECT_EQ(unknown.getShowPrice(3), INVALID_VALUE);
    EXPECT_EQ(unknown.getExchangeType(), 0);
    (void)shfe;
    (void)dce;
}

class QuoteAdjustTest : public QuoteDataTest {
protected:
    void SetUp() override {
        QuoteDataTest::SetUp();
        // 2024-01-05 09:30:00 local.
        clock.set(zonedTimeFromDateTime(20240105, 93000));
    }
    // A snapshot of the own quote server (no trading-day recomputation).
    static std::shared_ptr<QuoteData> snap(int32_t day, double volume, int32_t hhmmss = 93000) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->tradingDay = day;
        q->actionDay = 20240105;
        q->updateTime = hhmmss;
        q->volume = volume;
        return q;
    }
    vxtest::TestClock clock;
};

TEST_F(QuoteAdjustTest, StaleSnapshotsAreRefusedAndVolumeCarried) {
    auto first = snap(20240105, 100);
    EXPECT_TRUE(first->adjust(nullptr));
    first->curVolume = 0;

    struct Case {
        int32_t day;
        double volume;
        int32_t presetCur;
        bool accepted;
        int32_t cur;
    } cases[] = {
        {20240104, 500, 0, false, 0},  // older day, even with more volume
        {20240105, 99, 0, false, 0},   // same day, less volume
        {20240105, 107, 0, true, 7},   // seven lots since the previous
        {20240105, 107, 3, true, 3},   // the source's own hand is kept
        {20240108, 5, 0, true, 5},     // a new day counts from its start
    };
    for (const Case& c : cases) {
        auto q = snap(c.day, c.volume);
        q->curVolume = c.presetCur;
        EXPECT_EQ(q->adjust(first.get()), c.accepted) << c.day << " " << c.volume;
        if (c.accepted) {
            EXPECT_EQ(q->curVolume, c.cur) << c.day << " " << c.volume;
        }
    }

    // Equal volume: accepted, and the last non-zero hand stays on show.
    auto traded = snap(20240105, 107);
    ASSERT_TRUE(traded->adjust(first.get()));
    ASSERT_EQ(traded->curVolume, 7);
    auto same = snap(20240105, 107);
    EXPECT_TRUE(same->adjust(traded.get()));
    EXPECT_EQ(same->curVolume, 7);
}

TEST_F(QuoteAdjustTest, UpdateMomentIsBoundedByTheClock) {
    const int64_t clockTicks = zonedTimeFromDateTime(20240105, 93000).time_since_epoch().count();
    struct Case {
        int32_t hhmmss;
        int32_t millis;
        int64_t expected;
    } cases[] = {
        {93059, 0, clockTicks + 59 * QuoteData::kTicksPerSecond},
        {93059, 999, clockTicks + 59 * QuoteData::kTicksPerSecond + 9990000},
        {93100, 0, clockTicks},
        {100000, 0, clockTicks},
        {92000, 250, clockTicks - 600 * QuoteData::kTicksPerSecond + 2500000},
    };
    for (const Case& c : cases) {
        auto q = snap(20240105, 1, c.hhmmss);
        q->updateMillisec = c.millis;
        ASSERT_TRUE(q->adjust(nullptr));
        EXPECT_EQ(q->updateTicks, c.expected) << c.hhmmss;
    }

    // No update time (an empty text in the record): dated on arrival.
    QuoteData noTime(QS_CTP_MD, [] {
        Depth d = depth("rb2405", 1, 3500);
        put(d.UpdateTime, "");
        return d;
    }());
    ASSERT_TRUE(noTime.adjust(nullptr));
    EXPECT_EQ(noTime.updateTicks, clockTicks);
    EXPECT_EQ(noTime.tradingDay, 20240105);
    EXPECT_EQ(noTime.getUpdateDateTime(), clockTicks);
}

// --- option arithmetic --------------------------------------------------------

class QuoteOptionTest : public QuoteDataTest {
protected:
    void SetUp() override {
        QuoteDataTest::SetUp();
        services.tradingDay = 20250602;
        services.configuredRate = 0.02;
        services.install();
        underlying = addFuture("m2509", ET_DCE);
        services.prices["m2509"] = 3000;
    }

    // An option on m2509 with its option information (stored volatility).
    CodeKey addOption(const std::string& code, char kind, double strike, int32_t expiry, double storedVol) {
        CodeKey key = infos().getTradeCodeKey(std::string_view(code));
        CodeKey quoteKey = infos().getVXCodeKey(2100, code);
        auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
        info->tradeCodeKey = key;
        info->vxCodeKey = quoteKey;
        info->exchangeType = ET_DCE;
        info->priceTick = 0.5;
        info->volumeMultiple = 10;
        info->commodityType = CT_OPTION;
        info->optionsType = kind;
        info->strikePrice = strike;
        info->underlyingKey = underlying;
        info->expireDate = expiry;
        link(key, info);
        auto opt = std::make_shared<OptionInfo>();
        opt->code = quoteKey;
        opt->volatility = storedVol;
        opt->underlyingKey = underlying;
        services.optionInfos[quoteKey.get()] = opt;
        return key;
    }

    static QuoteData quoteAt(const CodeKey& key, double price) {
        QuoteData q(QS_VEXO_PUSH);
        q.codeKey = key;
        q.lastPrice = price;
        q.volume = 1;
        return q;
    }

    vxtest::FakeServices services;
    CodeKey underlying;
};

TEST_F(QuoteOptionTest, ImpliedVolatilityRecoversThePricingVolatility) {
    struct Case {
        char kind;
        double strike;
        int32_t expiry;
        double trueVol;
        double storedVol;
    } cases[] = {
        {'1', 3000, 20250630, 0.25, 0.20},  // at the money, a month, search upwards
        {'2', 3000, 20250630, 0.15, 0.30},  // search downwards
        {'1', 3300, 20251231, 0.35, 0.20},  // out of the money, half a year
        {'2', 2700, 20251231, 0.40, 0.22},
        {'1', 2600, 20250606, 0.30, 0.25},  // deep in the money, days left
        {'2', 3200, 20260601, 0.80, 0.10},  // a year, many doublings
        {'1', 3000, 20250602, 0.20, 0.20},  // expires today (T = 1/365)
    };
    int n = 0;
    for (const Case& c : cases) {
        CodeKey key = addOption("m2509-" + std::to_string(n++), c.kind, c.strike, c.expiry, c.storedVol);
        const double T = (daysBetween(20250602, c.expiry) + 1) / 365.0;
        const double price = calcOptionPrice(c.kind, 3000, c.strike, c.trueVol, 0.02, T);
        ASSERT_GT(price, 0);
        QuoteData q = quoteAt(key, price);
        EXPECT_NEAR(q.getImpliedVolatility(), c.trueVol * 100, 0.02) << c.kind << c.strike << " " << c.expiry;
        EXPECT_NEAR(q.getTheoreticalPrice(), calcOptionPrice(c.kind, 3000, c.strike, c.storedVol, 0.02, T), 1e-9);
    }
}

TEST_F(QuoteOptionTest, UndefinedOptionInputsGiveNoValue) {
    CodeKey live = addOption("m2509-C-3000", '1', 3000, 20250630, 0.2);
    CodeKey expired = addOption("m2509-C-2900", '1', 2900, 20250530, 0.2);
    CodeKey noVol = addOption("m2509-C-3100", '1', 3100, 20250630, INVALID_VALUE);

    struct Case {
        const char* what;
        CodeKey key;
        double price;
        double underlyingPrice;
    } cases[] = {
        {"expired", expired, 120, 3000},
        {"no option price", live, INVALID_VALUE, 3000},
        {"option price 0", live, 0, 3000},
        {"below intrinsic", live, 1, 3400},
        {"above the future", live, 5000, 3000},
        {"no underlying price", live, 50, INVALID_VALUE},
        {"no stored volatility", noVol, 50, 3000},
    };
    for (const Case& c : cases) {
        services.prices["m2509"] = c.underlyingPrice;
        QuoteData q = quoteAt(c.key, c.price);
        const double iv = q.getImpliedVolatility();
        EXPECT_FALSE(std::isnan(iv)) << c.what;
        EXPECT_EQ(iv, INVALID_VALUE) << c.what;
    }

    services.prices["m2509"] = 3000;
    EXPECT_EQ(quoteAt(expired, 120).getTheoreticalPrice(), -1);
    EXPECT_EQ(calcOptionPrice('1', INVALID_VALUE, 3000, 0.2, 0.02, 0.1), -1);
    EXPECT_EQ(calcOptionPrice('2', 3000, 3000, NOTYET_VALUE, 0.02, 0.1), -1);
    EXPECT_EQ(calcOptionPrice('2', 3000, 3000, 0.2, 0.02, 0), -1);

    // A future has no option values, without assertion records.
    vxtest::AssertCounter asserts;
    QuoteData future = quoteAt(underlying, 3000);
    EXPECT_EQ(future.getImpliedVolatility(), INVALID_VALUE);
    EXPECT_EQ(future.getPremiumRate(), INVALID_VALUE);
    EXPECT_EQ(future.getLeverageRatio(), INVALID_VALUE);
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST_F(QuoteOptionTest, PremiumAndLeverage) {
    CodeKey call = addOption("m2509-C-3100", '1', 3100, 20250630, 0.2);
    CodeKey put = addOption("m2509-P-3100", '2', 3100, 20250630, 0.2);
    EXPECT_NEAR(quoteAt(call, 50).getPremiumRate(), ((50 + 3100) / 3000.0 - 1) * 100, 1e-12);
    EXPECT_NEAR(quoteAt(put, 150).getPremiumRate(), (1 - (3100 - 150) / 3000.0) * 100, 1e-12);
    EXPECT_NEAR(quoteAt(call, 50).getLeverageRatio(), 3000 * 100 / 50.0, 1e-9);
    const double actual = quoteAt(call, 50).getActualLeverageRatio();
    EXPECT_GT(actual, 0);
    EXPECT_LT(actual, 3000 * 100 / 50.0);
}

TEST_F(QuoteDataTest, SpreadSnapshotHoldsItsLegs) {
    auto a = std::make_shared<const QuoteData>(QS_CTP_MD);
    auto b = std::make_shared<const QuoteData>(QS_CTP_MD);
    QuoteDataPtr legs[] = {a, b};
    CodeKey spread = infos().getTradeCodeKey(std::string_view("!A00000001"));
    ArbQuoteData arb(spread, legs, 2);
    EXPECT_EQ(arb.quoteSource, QS_ARB);
    EXPECT_EQ(arb.getCodeKey(), spread);
    EXPECT_EQ(arb.getLegData(1), b);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(arb.getLegData(2), nullptr);
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(arb.getLegData(4), nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(QuoteData(QS_VEXO_REPLY).getLegData(0), nullptr);
}

}  // namespace

namespace {

// The instrument's trading day needs the catalogue record, its quote key, the
// market that key names in the quote service, and the market's sessions: a
// Friday-night moment of a night-session instrument belongs to Monday only
// when every link holds.
TEST_F(QuoteDataTest, ANightSessionInstrumentOnFridayEveningTradesForMonday) {
    auto night = vxtest::makeGroup(0, "ag", 100, {{2100, 2300}, {3300, 3415}, {3430, 3530}, {3730, 3900}});
    QuoteMarketFields fields;
    fields.id = 2000;
    fields.code = "shfe";
    ASSERT_TRUE(QuoteDataMgr::getInstance().newUpdateMarket(fields, {night}));
    const auto fridayEvening = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        zonedTimeFromDateTime(20250606, 213000));

    CodeInfo info(CIS_TRADE);
    info.groupInfo = night;
    EXPECT_EQ(getInstrumentTradingDay(info, fridayEvening), 0);  // no quote key yet
    info.vxCodeKey = infos().getVXCodeKey(2000, "ag2512");
    ASSERT_TRUE(info.vxCodeKey);
    EXPECT_EQ(getInstrumentTradingDay(info, fridayEvening), 20250609);
    info.vxCodeKey = infos().getVXCodeKey(2999, "ag2512");  // a market the service does not know
    EXPECT_EQ(getInstrumentTradingDay(info, fridayEvening), 0);
}

}  // namespace

// A depth record whose action day is no calendar date (as a broken front may
// send) is dated on arrival instead of at an instant out of the clock's range.
TEST_F(QuoteAdjustTest, AnActionDayThatIsNoDateDatesTheSnapshotOnArrival) {
    const int64_t clockTicks = zonedTimeFromDateTime(20240105, 93000).time_since_epoch().count();
    for (int32_t day : {999999999, 20241399, 20240100, 99991232}) {
        auto q = snap(20240105, 1, 93000);
        q->actionDay = day;
        ASSERT_TRUE(q->adjust(nullptr));
        EXPECT_EQ(q->updateTicks, clockTicks) << day;
    }
}
