// The broker as the demo's exchange on the shared clock, called in the test's
// thread: a login hears every product's phase (no order is refused for want
// of one), the trading day is the clock's, a phase change reaches every
// session, and the market the feeds quote is the book orders meet: a buy at
// the quoted ask fills there, a resting order fills once the market crosses
// it, and a book set by hand stays as set. On the eve of a holiday the
// simulated exchanges and the terminal name the same next working day; on
// any day the nearest option series of every product is a quoted ladder.

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/SimOrderSupport.h"
#include "tools/sim/ctp_trader/SimRecords.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/Calendar/HolidayFile.h"
#include "tools/sim/market/SimClock.h"

using vxtest::funded;
using vxtest::inputOrder;
using vxtest::OrderSpec;
using namespace CTP_677;

namespace {

template <class Rec>
std::string recordBytes(const Rec& record) { return std::string(reinterpret_cast<const char*>(&record), sizeof record); }

// The calendar file the demo's quote server hands the terminal.
const std::string kDemoHolidays = std::string(VX_DEMO_CFG) + "/quote/cfg/HolidayX.ini";

vxsim::SimClock::time_point localTime(int y, int mon, int d, int h, int min) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = min;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

struct ClockedBroker {
    // The epoch now: the session stands at 09:00, in continuous trading.
    vxsim::SimClock::time_point epoch;
    vxsim::SimClock clock;
    simctp::SimBroker broker;
    simctp::SimSession session;
    int requestId = 0;

    explicit ClockedBroker(vxsim::SimClock::time_point at = std::chrono::system_clock::now(),
                           const char* holidays = nullptr)
        : epoch(at), clock(vxsim::SimClock::session(at)) {
        if (holidays) EXPECT_TRUE(clock.useHolidayFile(holidays).isOk()) << holidays;
        simctp::SimAccount a = funded("u1");
        a.confirmedDay = broker.tradingDay();  // the accounts file's day
        broker.addAccount(a);
        broker.useClock(clock);
        broker.addMarketInstrument(2000, "rb2410", 3500, 1);
        session.authenticated = true;
    }
    std::vector<simctp::Reply> login() {
        CThostFtdcReqUserLoginField req{};
        vxtest::put(req.BrokerID, "9999");
        vxtest::put(req.UserID, "u1");
        vxtest::put(req.Password, "secret");
        return *broker.answer(session, "ReqUserLogin", ++requestId, recordBytes(req), false);
    }
    CThostFtdcOrderField insert(OrderSpec spec) {
        broker.answer(session, "ReqOrderInsert", ++requestId, recordBytes(inputOrder(spec)), false);
        return broker.orders().back();
    }
    CThostFtdcOrderField order(int seq) const {
        for (const auto& o : broker.orders())
            if (o.BrokerOrderSeq == seq) return o;
        return {};
    }
    // The feeds' market at the clock's step of `at`, as the quote server moves it.
    vxsim::MarketQuote feed(vxsim::SimClock::time_point at) const {
        vxsim::SimMarket market(1, clock.tradingDay(at));
        market.addInstrument(2000, "rb2410", 3500, 1);
        market.stepTo(clock.steps(at), clock.msOfDay(at));
        return *market.quote(2000, "rb2410");
    }
};

}  // namespace

// The phases follow the first request after the login that is not part of
// the instrument list's download: a terminal fetching the list first
// announces its login once the list is in.
TEST(SimExchangeClock, ALoginHearsEveryProductInContinuousTrading) {
    ClockedBroker x;
    const std::vector<simctp::Reply> login = x.login();
    ASSERT_EQ(login.size(), 1u);
    ASSERT_EQ(login[0].callback, "OnRspUserLogin");
    const auto rsp = simctp::readRecord<CThostFtdcRspUserLoginField>(login[0].record, false);
    EXPECT_EQ(std::string(rsp.TradingDay), std::to_string(vxsim::SimClock::tradingDayOf(x.epoch)));
    EXPECT_EQ(x.broker.tradingDay(), std::string(rsp.TradingDay));
    // Every instrument trades on the clock's day: none expired before it.
    const std::string instruments(sizeof(CThostFtdcQryInstrumentField), '\0');
    size_t listed = 0;
    const std::vector<simctp::Reply> list =
        *x.broker.answer(x.session, "ReqQryInstrument", ++x.requestId, instruments, false);
    for (const simctp::Reply& r : list) {
        const auto i = simctp::readRecord<CThostFtdcInstrumentField>(r.record, false);
        EXPECT_GE(std::string(i.ExpireDate), std::string(rsp.TradingDay)) << i.InstrumentID;
        EXPECT_LE(std::string(i.OpenDate), std::string(rsp.TradingDay)) << i.InstrumentID;
        ++listed;
    }
    EXPECT_GT(listed, 5u);
    // The statement confirmed on the accounts' day is confirmed on the clock's.
    EXPECT_EQ(x.broker.account("9999", "u1")->confirmedDay, std::string(rsp.TradingDay));
    auto statusesIn = [](const std::vector<simctp::Reply>& replies) {
        std::set<std::string> products;
        for (const simctp::Reply& r : replies) {
            if (r.callback != "OnRtnInstrumentStatus") continue;
            EXPECT_FALSE(r.toInvestor) << "the statuses are the asking session's";
            const auto st = simctp::readRecord<CThostFtdcInstrumentStatusField>(r.record, false);
            EXPECT_EQ(st.InstrumentStatus, THOST_FTDC_IS_Continous) << st.InstrumentID;
            products.insert(std::string(st.ExchangeID) + "." + st.InstrumentID);
        }
        return products;
    };
    const std::string none(sizeof(CThostFtdcQryInstrumentField), '\0');
    for (const char* download : {"ReqQryExchange", "ReqQryProduct", "ReqQryInstrument"})
        EXPECT_TRUE(statusesIn(*x.broker.answer(x.session, download, ++x.requestId, none, false)).empty()) << download;
    const std::string params(sizeof(CThostFtdcQryBrokerTradingParamsField), '\0');
    const std::vector<simctp::Reply> first =
        *x.broker.answer(x.session, "ReqQryBrokerTradingParams", ++x.requestId, params, false);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].callback, "OnRspQryBrokerTradingParams") << "the answer comes first";
    const std::set<std::string> products = statusesIn(first);
    for (const char* p : {"SHFE.rb", "DCE.m", "CZCE.SR", "CFFEX.IF", "INE.sc", "GFEX.si", "DCE.SP"})
        EXPECT_TRUE(products.contains(p)) << p;
    // Once only.
    EXPECT_TRUE(statusesIn(*x.broker.answer(x.session, "ReqQryBrokerTradingParams", ++x.requestId, params, false)).empty());
    // A broker without a clock says nothing of phases, as before.
    simctp::SimBroker plain;
    plain.addAccount(funded("u1"));
    simctp::SimSession s;
    s.authenticated = true;
    CThostFtdcReqUserLoginField req{};
    vxtest::put(req.BrokerID, "9999");
    vxtest::put(req.UserID, "u1");
    vxtest::put(req.Password, "secret");
    plain.answer(s, "ReqUserLogin", 1, recordBytes(req), false);
    EXPECT_TRUE(statusesIn(*plain.answer(s, "ReqQryBrokerTradingParams", 2, params, false)).empty());
}

TEST(SimExchangeClock, PhaseChangesReachEverySessionAndGateOrders) {
    ClockedBroker x;
    x.login();
    // The first beat announces the phase once; the next says nothing new.
    auto statuses = [](const std::vector<simctp::Reply>& replies, char phase) {
        size_t n = 0;
        for (const simctp::Reply& r : replies)
            if (r.callback == "OnRtnInstrumentStatus") {
                EXPECT_EQ(simctp::readRecord<CThostFtdcInstrumentStatusField>(r.record, false).InstrumentStatus, phase);
                EXPECT_TRUE(r.investorId.empty()) << "a status is for every session";
                ++n;
            }
        return n;
    };
    EXPECT_GT(statuses(x.broker.beat(x.epoch), '2'), 5u);
    EXPECT_EQ(statuses(x.broker.beat(x.epoch + std::chrono::seconds(1)), '2'), 0u);
    // 10:15: the morning break; the exchange takes no order.
    EXPECT_GT(statuses(x.broker.beat(x.epoch + std::chrono::minutes(75)), '1'), 5u);
    const auto refused = x.insert({.price = 3500, .ref = "1"});
    EXPECT_EQ(refused.OrderStatus, THOST_FTDC_OST_Canceled);
    // 10:30: trading again.
    EXPECT_GT(statuses(x.broker.beat(x.epoch + std::chrono::minutes(90)), '2'), 5u);
}

TEST(SimExchangeClock, OrdersMeetTheQuotedMarket) {
    ClockedBroker x;
    x.login();
    const auto t1 = x.epoch + std::chrono::seconds(10);
    x.broker.beat(t1);
    const vxsim::MarketQuote q = x.feed(t1);
    // A buy at the ask the feeds show fills there, a sell at the bid too.
    auto buy = x.insert({.price = q.book[0].askPrice, .ref = "1"});
    EXPECT_EQ(buy.OrderStatus, THOST_FTDC_OST_AllTraded);
    auto sell = x.insert({.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Open, .price = q.book[0].bidPrice,
                          .ref = "2"});
    EXPECT_EQ(sell.OrderStatus, THOST_FTDC_OST_AllTraded);
    const auto trades = x.broker.trades();
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[0].Price, q.book[0].askPrice);
    EXPECT_EQ(trades[1].Price, q.book[0].bidPrice);

    // A buy two ticks under the bid rests, and fills at the first beat whose
    // market offers at its price or lower, not before.
    const double limit = q.book[0].bidPrice - 2;
    const auto resting = x.insert({.price = limit, .ref = "3"});
    ASSERT_EQ(resting.OrderStatus, THOST_FTDC_OST_NoTradeQueueing);
    bool crossed = false;
    for (int s = 1; s < 4000 && !crossed; ++s) {
        const auto at = t1 + std::chrono::milliseconds(500 * s);
        const std::vector<simctp::Reply> returns = x.broker.beat(at);
        crossed = x.feed(at).book[0].askPrice <= limit;
        EXPECT_EQ(x.order(resting.BrokerOrderSeq).OrderStatus,
                  crossed ? THOST_FTDC_OST_AllTraded : THOST_FTDC_OST_NoTradeQueueing)
            << "step " << s;
        EXPECT_EQ(returns.empty(), !crossed) << "step " << s;
        if (HasFailure()) return;
    }
    ASSERT_TRUE(crossed) << "the walk never came down to " << limit;
    EXPECT_LE(x.broker.trades().back().Price, limit);
}

TEST(SimExchangeClock, ABookSetByHandStaysAsSet) {
    ClockedBroker x;
    x.login();
    x.broker.setBook("rb2410", {{3400, 5}}, {{3401, 5}});  // far under the walk of 20 steps
    for (int s = 1; s <= 20; ++s) x.broker.beat(x.epoch + std::chrono::milliseconds(500 * s));
    const auto o = x.insert({.price = 3401, .ref = "1"});
    EXPECT_EQ(o.OrderStatus, THOST_FTDC_OST_AllTraded);
    ASSERT_FALSE(x.broker.trades().empty());
    EXPECT_EQ(x.broker.trades().back().Price, 3401);
}

// The control may tell one instrument a status of its own: it holds while
// other products change, until its product is told one.
TEST(SimExchangeClock, AnInstrumentsOwnStatusHoldsUntilItsProductIsTold) {
    ClockedBroker x;
    x.login();
    x.broker.beat(x.epoch);
    x.broker.setPhase("rb2410", THOST_FTDC_IS_NoTrading);
    EXPECT_EQ(x.insert({.price = 3500, .ref = "1"}).OrderStatus, THOST_FTDC_OST_Canceled);
    x.broker.setPhase("m", THOST_FTDC_IS_Continous);
    EXPECT_EQ(x.insert({.price = 3500, .ref = "2"}).OrderStatus, THOST_FTDC_OST_Canceled) << "another product's status";
    x.broker.setPhase("rb", THOST_FTDC_IS_Continous);
    EXPECT_NE(x.insert({.price = 3500, .ref = "3"}).OrderStatus, THOST_FTDC_OST_Canceled) << "the product's status";
    // The product closed, one instrument of it reopened: that one trades.
    x.broker.setPhase("rb", THOST_FTDC_IS_Closed);
    EXPECT_EQ(x.insert({.price = 3500, .ref = "4"}).OrderStatus, THOST_FTDC_OST_Canceled);
    x.broker.setPhase("rb2410", THOST_FTDC_IS_Continous);
    EXPECT_NE(x.insert({.price = 3500, .ref = "5"}).OrderStatus, THOST_FTDC_OST_Canceled);
}

// The terminal counts its trading day by the calendar the quote server hands
// it; the simulators read the same file, so an evening before a holiday (or
// the holiday itself) trades the day after it in both, and the broker's
// login says so.
TEST(SimExchangeClock, AHolidayEveTradesTheTerminalsNextWorkingDay) {
    HolidayInfos demo;
    ASSERT_EQ(HolidayFile::read(kDemoHolidays, demo), L"");
    ASSERT_FALSE(demo.getMarkets().empty());
    struct Case {
        vxsim::SimClock::time_point at;
        int32_t day;
        const char* what;
    };
    const Case cases[] = {
        {localTime(2026, 9, 30, 10, 0), 20260930, "the holiday eve's day session"},
        {localTime(2026, 9, 30, 20, 0), 20261008, "the holiday eve's evening: past the golden week"},
        {localTime(2026, 10, 5, 9, 0), 20261008, "a weekday of the golden week"},
        {localTime(2025, 12, 31, 21, 0), 20260105, "New Year's eve: past the holidays and the weekend"},
        {localTime(2026, 12, 18, 20, 0), 20261221, "a Friday evening without holiday"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TradeDates::computeLocalTradingDay(c.at, &demo), c.day) << c.what;
        EXPECT_EQ(vxsim::SimClock::tradingDayOf(c.at, &demo), c.day) << c.what;
    }
    // The broker of a session started on the eve, as the demo starts it.
    ClockedBroker x(localTime(2026, 9, 30, 20, 0), kDemoHolidays.c_str());
    const std::vector<simctp::Reply> login = x.login();
    ASSERT_EQ(login.size(), 1u);
    const auto rsp = simctp::readRecord<CThostFtdcRspUserLoginField>(login[0].record, false);
    EXPECT_STREQ(rsp.TradingDay, "20261008");
    EXPECT_EQ(x.broker.tradingDay(), "20261008");
    // A file that is no calendar is said, and leaves weekends only.
    vxsim::SimClock plain = vxsim::SimClock::session(localTime(2026, 9, 30, 20, 0));
    EXPECT_FALSE(plain.useHolidayFile(std::string(VX_DEMO_CFG) + "/Accounts.json").isOk());
    EXPECT_EQ(plain.tradingDay(localTime(2026, 9, 30, 20, 0)), 20261001);
}

// An option chooser (the T-quote's) opens on its product's nearest expiry,
// of equal ones the first underlying code. Whatever the day, for a product
// with a quoted ladder that is a series of the day's months with its ladder,
// not the single unquoted strike of a fixed option the accounts hold (which
// lives on as the clock moves its dates by years: early in September it
// expired first). A product of fixed options alone has nothing else to open.
TEST(SimExchangeClock, TheNearestOptionSeriesIsAQuotedLadderEveryDay) {
    for (int week = 0; week < 53; ++week) {
        // Weekly through 2026, a Thursday first; early September among them.
        ClockedBroker x(localTime(2026, 1, 1 + 7 * week, 10, 0));
        const std::string day = x.broker.tradingDay();
        x.login();
        std::set<std::string> quoted;
        for (const vxsim::DemoContract& c : x.broker.demoContracts())
            if (c.quoted) quoted.insert(c.code);
        struct Series {
            std::string expiry, underlying;
            std::set<double> strikes;
            std::vector<std::string> unquoted;
        };
        std::map<std::string, Series> nearest;  // by product
        std::set<std::string> laddered;         // products with a quoted option
        const std::string none(sizeof(CThostFtdcQryInstrumentField), '\0');
        const std::vector<simctp::Reply> list =
            *x.broker.answer(x.session, "ReqQryInstrument", ++x.requestId, none, false);
        for (const simctp::Reply& r : list) {
            const auto i = simctp::readRecord<CThostFtdcInstrumentField>(r.record, false);
            if (i.ProductClass != THOST_FTDC_PC_Options) continue;
            if (quoted.contains(i.InstrumentID)) laddered.insert(i.ProductID);
            Series& s = nearest[i.ProductID];
            const std::pair<std::string, std::string> key{i.ExpireDate, i.UnderlyingInstrID};
            if (s.expiry.empty() || key < std::pair(s.expiry, s.underlying)) s = {key.first, key.second, {}, {}};
            if (key != std::pair(s.expiry, s.underlying)) continue;
            s.strikes.insert(i.StrikePrice);
            if (!quoted.contains(i.InstrumentID)) s.unquoted.push_back(i.InstrumentID);
        }
        EXPECT_GE(laddered.size(), 3u) << day;
        for (const auto& [product, s] : nearest) {
            if (!laddered.contains(product)) continue;
            const std::string series = day + ": " + product + " opens on " + s.underlying + " expiring " + s.expiry;
            EXPECT_GE(s.strikes.size(), 5u) << series;
            EXPECT_TRUE(s.unquoted.empty()) << series << ", " << s.unquoted.size() << " unquoted, " << s.unquoted.front();
        }
        if (HasFailure()) return;
    }
}
