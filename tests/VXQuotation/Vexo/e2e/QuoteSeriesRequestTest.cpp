// Trend and option-information requests against the simulated quote server:
// a trend reply becomes the day series that live quotes extend and refreshes
// complete; option information is asked for once per market, again after its
// time-out, and reaches the catalogue's option columns.

#include <algorithm>
#include <cmath>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLocalTime.h"
#include "Include/VXTiming.h"
#include "VXQuotation/MarketClock.h"
#include "QuoteServerFixture.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/QuoteData/OptionInfoManager.h"
#include "VXQuotation/Trend/TrendDatas.h"
#include "VXQuotation/Vexo/OptInfoRequest.h"
#include "VXQuotation/Vexo/Parser/KLineDPParser.h"
#include "VXQuotation/Vexo/TrendDataRequest.h"

using namespace quotetest;

namespace {

class QuoteSeriesTest : public QuoteServerTest {
protected:
    void SetUp() override {
        // Built first: the facade installs its own connection as the sender.
        VXQuotation::getInstance();
        QuoteServerTest::SetUp();
        day = TradeDates::getInstance().getLocalTradingDayNow();
        market.setTradingDay(day);
        addInstrument("ta2509", 5600, true);
        TrendDatasManager::getInstance().setRequester(
            [this](const CodeKey& key, uint16_t from) { server->requestTrendData(key, from); });
        OptionInfoManager::getInstance().setSender(
            [this](const std::shared_ptr<OptInfoRequest>& req) { return server->request(req); });
        OptionInfoManager::getInstance().reset();
        CompanyMsgCenter::getInstance().takePending();
    }
    void TearDown() override {
        MarketClock::set(nullptr);
        TrendDatasManager::getInstance().setRequester(nullptr);
        OptionInfoManager::getInstance().setSender(nullptr);
        QuoteServerTest::TearDown();
        OptionInfoManager::getInstance().reset();
    }

    // An instrument the trading front lists, with a day of 225 trading minutes.
    void addInstrument(const std::string& code, double price, bool withMarket, CodeKey product = {}) {
        addTradedRecord(kMarket, code, daySessions(), std::move(product));
        if (withMarket) market.addInstrument(kMarket, code, price, 1);
    }

    static vxsim::SimFault fault(vxsim::SimFault::Kind kind, int function, int delayMs = 0) {
        vxsim::SimFault f;
        f.kind = kind;
        f.function = function;
        f.delay = std::chrono::milliseconds(delayMs);
        return f;
    }

    static void stepMinutes(vxsim::SimMarket& m, int minutes) {
        for (int i = 0; i < minutes * 120; ++i) m.step();  // two steps a second
    }

    std::shared_ptr<DayTrendDatas> group(const CodeKey& vx) const {
        return TrendDatasManager::getInstance().getnTrendDatas(vx)->getDayTrendDatas();
    }
    // The newest series without reading through getCurrent (which may ask).
    DayTrendDataPtr newest(const CodeKey& vx) const {
        auto g = group(vx);
        if (!g) return nullptr;
        auto days = g->getDays();
        return days.empty() ? nullptr : days.back();
    }
    static bool posted(uint32_t id) {
        auto pending = CompanyMsgCenter::getInstance().takePending();
        return std::any_of(pending.begin(), pending.end(), [id](const MsgDelivery& d) { return d.id == id; });
    }
    // The announcement leaves the reply's thread after the store, so a reader
    // that already sees what the reply stored waits for it.
    static bool announced(uint32_t id) {
        return waitUntil([id] { return posted(id); });
    }

    // A pushed snapshot stamped hh:mm:ss.millis of the trading day, as a
    // parser builds it; the facade dates it from these fields.
    std::shared_ptr<QuoteData> liveQuote(const CodeKey& key, double last, int hh, int mm, int ss, int millis) const {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key;
        q->tradingDay = day;
        q->actionDay = day;
        q->lastPrice = last;
        q->updateTime = hh * 10000 + mm * 100 + ss;
        q->updateMillisec = millis;
        return q;
    }

    // The clock stands at a moment of the trading day (not in the future of
    // the quotes the test pushes).
    class DayClock : public MarketClock {
    public:
        DayClock(int32_t day, int hh, int mm) : m_seconds(localToEpoch(day / 10000, day / 100 % 100, day % 100, hh, mm, 0)) {}
        time_point now() const override { return std::chrono::system_clock::from_time_t(static_cast<time_t>(m_seconds)); }

    private:
        int64_t m_seconds;
    };

    int32_t day = 0;
};

}  // namespace

// The whole day is asked for on the first read; the reply is the series with
// a point per bar. A quote just past 09:30 opens the 09:31 bar, and the next
// read asks from that bar on; the refresh reply completes the series.
TEST_F(QuoteSeriesTest, ATrendReplyBecomesASeriesThatLiveQuotesExtendAndRefreshesComplete) {
    vxsim::SimQuoteServer& sim = addServer();
    stepMinutes(market, 30);  // to 09:30:00.000: bars 09:00 to 09:30
    ASSERT_TRUE(startAndLogIn());
    const CodeKey key = infos().getTradeCodeKey("ta2509");
    const CodeKey vx = infos().getVXCodeKey(kMarket, "ta2509");
    TrendDatasManager& m = TrendDatasManager::getInstance();

    EXPECT_FALSE(m.getTrendDatas(key));
    ASSERT_TRUE(waitUntil([&] { return newest(vx) != nullptr; }));
    EXPECT_EQ(sim.functionRequests(11), 1u);
    EXPECT_EQ(sim.lastPayload(QFT_TemplateData), "1=11|2=1|3=ta2509|4=0|5=0|6=0");
    EXPECT_TRUE(announced(kMsgTrendArrived));
    ASSERT_TRUE(m.getTrendDatas(key));
    const DayTrendDataPtr held = group(vx)->getCurrent(day);
    ASSERT_TRUE(held);
    std::vector<vxsim::MinuteBar> bars = market.minuteBars(kMarket, "ta2509");
    ASSERT_EQ(bars.size(), 31u);
    ASSERT_EQ(held->datas.barCount(), bars.size());
    ASSERT_EQ(held->datas.pointCount(), bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(held->datas.bar(i).time, bars[i].time);
        EXPECT_DOUBLE_EQ(held->datas.bar(i).close, bars[i].close);
        EXPECT_EQ(held->datas.point(i), (TrendPoint{int32_t(i), int32_t(std::lround(bars[i].close * 100))}));
    }

    // Along the quote road, as a pushed block takes it: stored, then the road's steps.
    MarketClock::set(std::make_shared<DayClock>(day, 9, 31));
    const std::shared_ptr<QuoteData> live = liveQuote(key, 5700, 9, 30, 0, 1);
    ASSERT_TRUE(VXQuotation::getInstance().onQuoteDataPush(live));
    CodeInfos::getInstance().onQuoteDataUpdated(true, live);
    stepMinutes(market, 1);  // the server's 09:31 bar
    const DayTrendDataPtr extended = group(vx)->getCurrent(day);  // asks from 09:31
    ASSERT_TRUE(extended);
    ASSERT_EQ(extended->datas.barCount(), 32u);
    EXPECT_EQ(extended->datas.lastBar().time, 931);
    EXPECT_DOUBLE_EQ(extended->datas.lastBar().close, 5700);
    EXPECT_EQ(extended->datas.lastPoint().y, 570000);
    EXPECT_EQ(held->datas.barCount(), 31u);  // the series a reader holds never changes
    EXPECT_DOUBLE_EQ(held->datas.lastBar().close, bars.back().close);

    ASSERT_TRUE(waitUntil([&] { return sim.functionRequests(11) == 2; }));
    EXPECT_EQ(sim.lastPayload(QFT_TemplateData), "1=11|2=1|3=ta2509|4=0|5=0|6=931|7=0");
    ASSERT_TRUE(waitUntil([&] {
        auto s = std::dynamic_pointer_cast<const TradingDayTrendData>(newest(vx));
        return s && !s->needRefresh;
    }));
    // The server's 09:31 bar, then the current snapshot applied over it.
    bars = market.minuteBars(kMarket, "ta2509");
    const DayTrendDataPtr refreshed = newest(vx);
    ASSERT_EQ(refreshed->datas.barCount(), 32u);
    EXPECT_EQ(refreshed->datas.lastBar().time, 931);
    EXPECT_DOUBLE_EQ(refreshed->datas.lastBar().volume, bars[31].volume);
    EXPECT_DOUBLE_EQ(refreshed->datas.lastBar().close, 5700);
    EXPECT_DOUBLE_EQ(refreshed->datas.bar(30).close, bars[30].close);
    EXPECT_EQ(refreshed->datas.pointCount(), 32u);
    EXPECT_TRUE(announced(kMsgTrendArrived));
}

// While an instrument's trend request lives nothing more is sent for it; a
// withheld answer frees it at the request time-out, and an answer after the
// time-out is still decoded.
TEST_F(QuoteSeriesTest, ATrendInFlightIsNotAskedAgainUntilItsRequestEnds) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    const CodeKey vx = infos().getVXCodeKey(kMarket, "ta2509");
    sim.addFault(fault(vxsim::SimFault::Withhold, 11));
    ASSERT_TRUE(server->requestTrendData(vx, TrendDataRequest::kWholeDay));
    EXPECT_FALSE(server->requestTrendData(vx, 930));
    EXPECT_TRUE(server->isTrendInFlight(vx));
    ASSERT_TRUE(waitUntil([&] { return !server->isTrendInFlight(vx); }));
    EXPECT_EQ(sim.functionRequests(11), 1u);

    sim.addFault(fault(vxsim::SimFault::Delay, 11, 1500));  // well past the 300 ms request time-out
    ASSERT_TRUE(server->requestTrendData(vx, TrendDataRequest::kWholeDay));
    ASSERT_TRUE(waitUntil([&] { return !server->isTrendInFlight(vx); }));
    EXPECT_FALSE(newest(vx));
    ASSERT_TRUE(waitUntil([&] { return newest(vx) != nullptr; }));
    EXPECT_EQ(sim.functionRequests(11), 2u);
}

// A key without quote key or code text is never asked for.
TEST_F(QuoteSeriesTest, AKeyWithoutCodeTextIsNotAskedFor) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(server->requestTrendData(CodeKey(std::make_shared<VXCodeKey>(kMarket, "")), 0xFFFF));
    EXPECT_FALSE(server->requestTrendData(infos().getTradeCodeKey("nokey"), 0xFFFF));
    EXPECT_GE(asserts.delta(), 2u);
    EXPECT_EQ(sim.functionRequests(11), 0u);
}

// Rows the server sends out of order are dropped; the others make the series.
TEST_F(QuoteSeriesTest, TrendRowsOutOfOrderAreDropped) {
    vxsim::SimQuoteServer& sim = addServer();
    stepMinutes(market, 5);
    ASSERT_TRUE(startAndLogIn());
    const CodeKey vx = infos().getVXCodeKey(kMarket, "ta2509");
    sim.addFault(fault(vxsim::SimFault::RowsOutOfOrder, 11));
    ASSERT_TRUE(server->requestTrendData(vx, TrendDataRequest::kWholeDay));
    ASSERT_TRUE(waitUntil([&] { return newest(vx) != nullptr; }));
    const std::vector<vxsim::MinuteBar> bars = market.minuteBars(kMarket, "ta2509");
    const DayTrendDataPtr series = newest(vx);
    // 09:00 to 09:03, then 09:05 (sent before 09:04, which is dropped).
    ASSERT_EQ(series->datas.barCount(), bars.size() - 1);
    EXPECT_EQ(series->datas.lastBar().time, 905);
    for (size_t i = 1; i < series->datas.barCount(); ++i)
        EXPECT_LT(series->datas.bar(i - 1).time, series->datas.bar(i).time);
}

// Two options of one market read before the reply make one request; the
// records reach the option columns through the catalogue; an option the
// catalogue does not know is kept under its key.
TEST_F(QuoteSeriesTest, OptionInformationIsAskedOncePerMarketAndReachesTheColumns) {
    const CodeKey product = infos().getTradeCodeKey("ta_o");
    addInstrument("ta2509C5600", 100, false, product);
    addInstrument("ta2509P5600", 100, false, product);
    const struct {
        const char* code;
        const char* underlying;
        double volatility;
        uint8_t style;
    } listed[] = {{"ta2509C5600", "ta2509", 0.25, 1}, {"ta2509P5600", "ta2509.CZC", 0.3, 1}, {"zz2509C1", "zz2509", 0.5, 0}};
    for (const auto& o : listed) {
        vxsim::SimOption option;
        option.marketId = kMarket;
        option.code = o.code;
        option.underlying = o.underlying;
        option.volatility = o.volatility;
        option.style = o.style;
        market.addOption(option);
    }
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    OptionInfoManager& manager = OptionInfoManager::getInstance();
    const CodeInfoPtr call = infos().getCodeInfoByVXCode(kMarket, "ta2509C5600");
    const CodeInfoPtr put = infos().getCodeInfoByVXCode(kMarket, "ta2509P5600");
    ASSERT_TRUE(call && put);

    EXPECT_FALSE(call->getOptInfo());
    EXPECT_FALSE(put->getOptInfo());
    ASSERT_TRUE(waitUntil([&] { return manager.isReceived(kMarket); }));
    EXPECT_EQ(sim.functionRequests(5), 1u);
    EXPECT_EQ(sim.lastPayload(QFT_TemplateData), "1=5|2=1|3=1");
    EXPECT_TRUE(announced(kMsgOptionInfo));

    OptionInfoPtr info = call->getOptInfo();
    ASSERT_TRUE(info);
    const struct {
        int column;
        const wchar_t* text;
    } columns[] = {{OptionInfo::kColVolatility, L"25"}, {OptionInfo::kColOptionUnit, L"10"},
                   {OptionInfo::kColExerciseStyle, L"美式"}};
    for (const auto& c : columns) {
        ItemTextColor cell;
        EXPECT_STREQ(info->getFieldValue(c.column, cell), c.text);
    }
    EXPECT_NEAR(call->getVolatility(), 0.25, 1e-6);
    EXPECT_EQ(info->underlyingCodeKey, infos().getVXCodeKey(kMarket, "ta2509"));
    ASSERT_TRUE(put->getOptInfo());
    EXPECT_STREQ(put->getOptInfo()->underlyingSuffix, "CZC");

    OptionInfoPtr unknown = manager.getOptInfo(infos().getVXCodeKey(kMarket, "zz2509C1"));
    ASSERT_TRUE(unknown);
    EXPECT_NEAR(unknown->volatility, 0.5, 1e-6);
    EXPECT_FALSE(unknown->underlyingCodeKey);
    EXPECT_EQ(sim.functionRequests(5), 1u);
}

// Without an answer within the (shortened) time-out the market is asked
// again; an answer that comes after its time-out is stored all the same,
// without the announcement.
TEST_F(QuoteSeriesTest, OptionInformationIsAskedAgainAfterTheTimeOut) {
    TimingProfile::getInstance().quoteOptInfoTimeout = std::chrono::milliseconds(100);
    TimingProfile::getInstance().quoteRequestTimeout = std::chrono::milliseconds(3000);
    addInstrument("ta2509C5700", 100, false, infos().getTradeCodeKey("ta_o"));
    vxsim::SimOption option;
    option.marketId = kMarket;
    option.code = "ta2509C5700";
    option.underlying = "ta2509";
    market.addOption(option);
    vxsim::SimQuoteServer& sim = addServer();
    sim.addFault(fault(vxsim::SimFault::Withhold, 5));
    sim.addFault(fault(vxsim::SimFault::Delay, 5, 500));
    ASSERT_TRUE(startAndLogIn());
    OptionInfoManager& manager = OptionInfoManager::getInstance();
    const CodeKey vx = infos().getVXCodeKey(kMarket, "ta2509C5700");

    EXPECT_FALSE(manager.getOptInfo(vx));
    EXPECT_FALSE(manager.getOptInfo(vx));
    ASSERT_TRUE(waitUntil([&] { return sim.functionRequests(5) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !manager.isPending(kMarket); }));
    EXPECT_FALSE(manager.getOptInfo(vx));
    ASSERT_TRUE(waitUntil([&] { return sim.functionRequests(5) == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !manager.isPending(kMarket); }));  // its own time-out, before the answer
    EXPECT_FALSE(manager.isReceived(kMarket));
    ASSERT_TRUE(waitUntil([&] { return manager.isReceived(kMarket); }));
    EXPECT_FALSE(posted(kMsgOptionInfo));
    EXPECT_TRUE(manager.getOptInfo(vx));
    EXPECT_EQ(sim.functionRequests(5), 2u);
}

namespace {

// A bar request (function 13) that keeps the connection's bar parser, so the
// test can read what the reply left in it.
class BarRequest : public QuoteRequestInfo {
public:
    BarRequest() : QuoteRequestInfo(QFT_TemplateData, 13) {}
    DynPackageParser* getParser(DynParserCache& cache, int package) override {
        DynPackageParser* parser = cache.get(package);
        if (auto* bars = dynamic_cast<KLineDPParser*>(parser)) barsParser = bars;
        return parser;
    }
    bool start(SendRing& ring) override {
        return FrameBuffer::addFrameUnsafe(ring, QFT_TemplateData, getRequestNo(), "1=13|2=", uint32_t(kMarket),
                                           "|3=ta2509");
    }
    void onFinished() override {
        if (barsParser) count = barsParser->getBars().size();
        finished = true;
    }

    KLineDPParser* barsParser = nullptr;  // owned by the connection
    std::atomic<size_t> count{0};
    std::atomic<bool> finished{false};
};

}  // namespace

// The simulated server answers bars from the same minute bars as its trends.
TEST_F(QuoteSeriesTest, BarRepliesFillTheConnectionsBarList) {
    vxsim::SimQuoteServer& sim = addServer();
    stepMinutes(market, 3);
    ASSERT_TRUE(startAndLogIn());
    auto req = std::make_shared<BarRequest>();
    ASSERT_TRUE(server->request(req));
    ASSERT_TRUE(waitUntil([&] { return req->finished.load(); }));
    EXPECT_EQ(sim.functionRequests(13), 1u);
    EXPECT_EQ(req->count.load(), market.minuteBars(kMarket, "ta2509").size());
}
