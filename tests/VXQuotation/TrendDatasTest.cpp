// The trend store: a reply becomes the current day's series, live quotes
// extend it minute by minute, replies merge from their start index, and a
// quote of the next trading day retires the series.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLocalTime.h"
#include "VXQuotation/MarketClock.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/Trend/TrendDatas.h"
#include "Trade/VXTrade/TradeDates.h"
#include "support/TestSupport.h"
#include "tests/VXQuotation/CatalogFixture.h"

namespace {

constexpr int32_t kDay = 20250602;

// Feeds replies and live quotes straight into the trend manager and records the requests it makes
// instead of sending them. The manager and the message centre are shared by the whole process, so
// the hooks set here are taken out again in TearDown.
class TrendStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The local trading day is the replies' own: trends of another day
        // count as past days.
        MarketClock::set(std::make_shared<FixedMarketClock>(FixedMarketClock::atLocal(2025, 6, 2, 9, 30, 0)));
        key = CodeKey(std::make_shared<VXCodeKey>(kMarket, code()));
        TrendDatasManager::getInstance().setRequester(
            [this](const CodeKey& k, uint16_t from) { requests.push_back({k, from}); });
        // Messages left by earlier tests are dropped, so posted() sees this test's own.
        CompanyMsgCenter::getInstance().takePending();
    }
    void TearDown() override {
        // The requester holds this fixture's pointer and must not outlive it.
        TrendDatasManager::getInstance().setRequester(nullptr);
        MarketClock::set(nullptr);
    }

    // Each test its own instrument: the manager never forgets one.
    std::string code() const { return std::string("rb") + ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    // A reply of `n` bars from 09:01 (closes 100, 101, ...).
    std::shared_ptr<DayTrendData> reply(int n, int16_t firstTime = 901, double firstClose = 100) const {
        auto day = std::make_shared<DayTrendData>(DayTrendData::kTrendTypeDay, key, 100, 225);
        day->tradingDay = kDay;
        day->preSettlement = 99;
        day->preClose = 98;
        for (int i = 0; i < n; ++i) {
            TrendData b;
            b.date = kDay;
            // Times are written as HHMM and i is added without a carry into the hour, so from 901
            // a reply may have at most 59 bars (901 to 959).
            b.time = int16_t(firstTime + i);
            b.close = firstClose + i;
            day->appendRow(b);
        }
        return day;
    }
    std::shared_ptr<QuoteData> quote(double last, int hh, int mm, int ss, int millis, int32_t tradingDay = kDay) const {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key;
        q->lastPrice = last;
        q->tradingDay = tradingDay;
        // A millisecond is 10,000 ticks. The calendar date stays 2 June whatever trading day is
        // passed, as an evening quote can already belong to the next trading day.
        q->updateTicks = localToEpoch(2025, 6, 2, hh, mm, ss) * QuoteData::kTicksPerSecond + int64_t(millis) * 10000;
        return q;
    }
    // The newest day of the series, or null both when no reply has come and when the series has
    // been retired.
    DayTrendDataPtr current() const {
        auto datas = TrendDatasManager::getInstance().getnTrendDatas(key)->getDayTrendDatas();
        if (!datas) return nullptr;
        auto days = datas->getDays();
        return days.empty() ? nullptr : days.back();
    }
    static bool posted(uint32_t id) {
        // Taking the messages empties the queue, so a second call does not find the same message
        // again.
        auto pending = CompanyMsgCenter::getInstance().takePending();
        return std::any_of(pending.begin(), pending.end(), [id](const MsgDelivery& d) { return d.id == id; });
    }

    static constexpr int32_t kMarket = 7;
    CodeKey key;
    struct Request {
        CodeKey key;
        uint16_t from;
    };
    std::vector<Request> requests;
};

}  // namespace

TEST_F(TrendStore, AReplyBecomesTheCurrentSeriesAndIsAnnounced) {
    // The closes run from 100 to 129, which gives the highest and lowest price below.
    TrendDatasManager::getInstance().addDayTrendDatas(key, reply(30), 0);
    EXPECT_TRUE(posted(kMsgTrendArrived));
    DayTrendDataPtr day = current();
    ASSERT_TRUE(day);
    EXPECT_TRUE(day->isTradingDay());
    EXPECT_EQ(day->datas.barCount(), 30u);
    EXPECT_EQ(day->datas.pointCount(), 30u);
    EXPECT_EQ(day->maxPrice, 129);
    EXPECT_EQ(day->minPrice, 100);
}

TEST_F(TrendStore, ALiveQuoteJustPastTheMinuteOpensTheNextBarAndARefreshAsksFromIt) {
    TrendDatasManager& m = TrendDatasManager::getInstance();
    // A bar carries the minute it ends in. The quote at exactly 09:30:00.000 therefore still
    // belongs to bar 930 and moves its close from 129 to 140; one millisecond later a quote opens
    // bar 931.
    m.addDayTrendDatas(key, reply(30, 901), 0);  // last bar 09:30
    m.onQuoteData(quote(140, 9, 30, 0, 0));
    EXPECT_EQ(current()->datas.barCount(), 30u);
    EXPECT_EQ(current()->datas.lastBar().close, 140);

    // Kept across the next quote to show that the manager puts a changed copy in place rather than
    // altering a day that a reader may be using.
    DayTrendDataPtr held = current();
    m.onQuoteData(quote(141, 9, 30, 0, 1));
    DayTrendDataPtr now = current();
    ASSERT_EQ(now->datas.barCount(), 31u);
    EXPECT_EQ(now->datas.lastBar().time, 931);
    // Points hold the close times 100: 141 becomes 14100.
    EXPECT_EQ(now->datas.lastPoint().y, 14100);
    EXPECT_EQ(now->maxPrice, 141);
    // What a reader held is still the day it read.
    EXPECT_EQ(held->datas.barCount(), 30u);
    EXPECT_EQ(held->datas.lastBar().close, 140);

    // Cleared so that the count covers the read below alone. That read returns the series at hand
    // and also asks again from bar 931, which came from a live quote and not from a reply.
    requests.clear();
    ASSERT_TRUE(m.getnTrendDatas(key)->getDayTrendDatas()->getCurrent(kDay));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].from, 931);
}

TEST_F(TrendStore, AReplyFromAStartIndexKeepsTheHeadAndReplacesTheRest) {
    TrendDatasManager& m = TrendDatasManager::getInstance();
    m.addDayTrendDatas(key, reply(5), 0);
    // The series has five bars closing at 100 to 104. Starting at index 3, the reply keeps 100,
    // 101 and 102, replaces the last two and adds two more: 3 + 4 = 7 bars, ending in 203. The
    // points and the highest price are brought in line with the new bars.
    m.addDayTrendDatas(key, reply(4, 904, 200), 3);
    DayTrendDataPtr day = current();
    ASSERT_EQ(day->datas.barCount(), 7u);
    EXPECT_EQ(day->datas.bar(2).close, 102);
    EXPECT_EQ(day->datas.bar(3).close, 200);
    EXPECT_EQ(day->datas.point(6), (TrendPoint{6, 20300}));
    EXPECT_EQ(day->maxPrice, 203);

    vxtest::AssertCounter asserts;
    // Index 9 would leave a gap after the seven bars, so the reply is refused as a whole and
    // recorded.
    m.addDayTrendDatas(key, reply(2, 1000, 300), 9);  // past the series: nothing merged
    EXPECT_EQ(current()->datas.barCount(), 7u);
    EXPECT_GE(asserts.delta(), 1u);
}

TEST_F(TrendStore, AQuoteOfTheNextTradingDayRetiresTheSeriesAndTheNextReadAsksForTheWholeDay) {
    TrendDatasManager& m = TrendDatasManager::getInstance();
    m.addDayTrendDatas(key, reply(5), 0);
    // 21:00:01 on 2 June with the next trading day: the trading day in the quote decides, not its
    // clock time.
    m.onQuoteData(quote(10, 21, 0, 1, 0, kDay + 1));
    EXPECT_FALSE(current());
    requests.clear();
    // The group itself remains after its series is retired, so it can be asked for the new day.
    // With no bar to continue from, the request carries 0xFFFF, which stands for the whole day.
    EXPECT_FALSE(m.getnTrendDatas(key)->getDayTrendDatas()->getCurrent(kDay + 1));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].from, 0xFFFF);
}

TEST_F(TrendStore, QuotesOfAnInstrumentWithoutReplyCreateNothing) {
    TrendDatasManager::getInstance().onQuoteData(quote(10, 9, 31, 0, 0));
    // Without a reply there is no head for the series, so one built from live quotes would start
    // in the middle of the day.
    EXPECT_FALSE(TrendDatasManager::getInstance().getnTrendDatas(key)->getDayTrendDatas());
}

// The current day is the trading day of the instrument's market status: a
// series of that day (or later) is current; an older one, or any series while
// the status carries no trading day (-1), makes the read ask for the whole day.
TEST_F(TrendStore, TheCurrentSeriesFollowsTheMarketsTradingDay) {
    QuoteMarketFields fields;
    // The same market number as in the fixture's key, which is how the series finds its status.
    fields.id = kMarket;
    fields.code = "T7";
    QuoteDataMgr::getInstance().newUpdateMarket(fields, {});
    TrendDatasManager& m = TrendDatasManager::getInstance();
    m.addDayTrendDatas(key, reply(3), 0);
    auto group = m.getnTrendDatas(key)->getDayTrendDatas();
    ASSERT_TRUE(group);
    // The series is of kDay. A market still on the day before accepts it as current, since a later
    // series is no past day; a market one day ahead does not.
    const struct {
        int32_t marketDay;
        bool current;
    } cases[] = {{kDay - 1, true}, {kDay, true}, {kDay + 1, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marketDay);
        QuoteDataMgr::getInstance().updateMarketStatus(kMarket, 1, 0, 0, c.marketDay);
        requests.clear();
        EXPECT_EQ(group->getCurrent() != nullptr, c.current);
        if (c.current) {
            EXPECT_TRUE(requests.empty());
        } else {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].from, 0xFFFF);
        }
    }
}

namespace {

// Reads by trade key through catalogue records, which the plain store tests do without. The
// requester keeps just the key, as a first read asks for the whole day.
class TrendReads : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // Sets the current trading day that the expiry dates in the cases are measured against.
        TradeDates::getInstance().startNewTradingDayUnsafe(kDay);
        TrendDatasManager::getInstance().setRequester([this](const CodeKey& k, uint16_t) { asked.push_back(k); });
    }
    void TearDown() override {
        TrendDatasManager::getInstance().setRequester(nullptr);
        CatalogTest::TearDown();
    }

    std::vector<CodeKey> asked;
};

}  // namespace

// A first read asks for the whole day, but only of an instrument that can
// still trade: not expired before the current trading day, and listed by the
// trading front.
TEST_F(TrendReads, OnlyUnexpiredInstrumentsTheTradingFrontListsAreAskedFor) {
    // Codes differ from case to case because the manager keeps what it has seen, and each read has
    // to be a first one. An expiry of 0 does not count as expired, and an instrument expiring on
    // kDay itself can still trade that day.
    const struct {
        const char* code;
        uint32_t sources;
        int32_t expireDate;
        bool asked;
    } cases[] = {
        {"tr01", CIS_QUOTE | CIS_TRADE, 0, true},
        {"tr02", CIS_QUOTE, 0, false},
        {"tr03", CIS_QUOTE | CIS_TRADE, kDay - 1, false},
        {"tr04", CIS_QUOTE | CIS_TRADE, kDay, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos().getTradeCodeKey(c.code);
        record->vxCodeKey = infos().getVXCodeKey(7, c.code);
        // Replaces the sources the constructor set from CIS_QUOTE, so that tr02 alone lacks the
        // trading front.
        record->sources = c.sources;
        record->expireDate = c.expireDate;
        {
            // The record is added under the catalogue's key lock, and the block ends so that the
            // lock is released before the read below.
            std::unique_lock lock(infos().keyLock());
            infos().addCodeInfoUnsafe(record);
        }
        asked.clear();
        // Null in all cases, as no reply has come; what differs is whether a request went out.
        EXPECT_FALSE(TrendDatasManager::getInstance().getTrendDatas(record->tradeCodeKey));
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // The read was made with the trade key, but the request goes out with the record's
            // quote-side key.
            EXPECT_EQ(asked[0], record->vxCodeKey);
        }
    }
}
