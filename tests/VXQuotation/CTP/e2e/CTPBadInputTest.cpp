// What a market-data front may send that it should not: records with char
// arrays that are not terminated, bogus times and days, values that are no
// numbers, instruments nobody asked for, answers for ids never asked, errors
// in the middle of a login. None of it may crash or corrupt the client.

#include <cmath>
#include <cstring>
#include <limits>

#include "Trade/VXTrade/TradeDates.h"
#include "support/TestSupport.h"
#include "tests/VXQuotation/CTP/e2e/CTPFixture.h"

using namespace ctptest;

namespace {

using Depth = CTP_677::CThostFtdcDepthMarketDataField;

class Counter : public VXQuoteHandlerWRefBaseT<Counter> {
public:
    void onQuote(const QuoteDataPtr& quote) override {
        std::lock_guard lock(m_mutex);
        m_quotes.push_back(quote);
    }
    std::vector<QuoteDataPtr> quotes() {
        std::lock_guard lock(m_mutex);
        return m_quotes;
    }

private:
    std::mutex m_mutex;
    std::vector<QuoteDataPtr> m_quotes;
};

template <size_t N>
void fill(char (&field)[N], char c) {
    std::memset(field, c, N);
}

class CTPBadInput : public CTPClientTest {
protected:
    void SetUp() override {
        CTPClientTest::SetUp();
        future = addRecord("rb2505", ET_SHFE, CT_FUTURE);
        consumer->_regQuote(std::vector<CodeKey>{future});
        addFronts({5});
        startClient();
        ASSERT_TRUE(eventually([&] { return VXQuotaCTP::getInstance().isSubscribed(future) == true; }));
    }
    // Sends a record, then a good one as a marker: once the marker arrived the
    // record before it was handled.
    void sendThenMark(const Depth& rec) {
        const size_t before = consumer->quotes().size();
        fronts[0]->sendDepth(rec);
        Depth marker = *fronts[0]->depthOf("rb2505");
        marker.Volume = ++m_markerVolume;
        fronts[0]->sendDepth(marker);
        ASSERT_TRUE(eventually([&] {
            auto q = consumer->quotes();
            return q.size() > before && q.back()->volume == m_markerVolume;
        }));
    }

    CodeKey future;
    std::shared_ptr<Counter> consumer = std::make_shared<Counter>();
    int m_markerVolume = 1000000;
};

}  // namespace

// Records of the watched instrument with bad fields still become snapshots of
// it (dated on arrival when the time is unusable); none crashes the road.
TEST_F(CTPBadInput, BadFieldsOfAWatchedInstrumentAreContained) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        void (*spoil)(Depth&, double);
    } cases[] = {
        {"empty update time", [](Depth& d, double) { std::memset(d.UpdateTime, 0, sizeof d.UpdateTime); }},
        {"bogus update time", [](Depth& d, double) { std::memcpy(d.UpdateTime, "99:99:9", 8); }},
        {"update time without end", [](Depth& d, double) { fill(d.UpdateTime, '9'); }},
        {"days without end", [](Depth& d, double) {
             fill(d.TradingDay, '9');
             fill(d.ActionDay, '1');
         }},
        {"prices not numbers", [](Depth& d, double n) {
             d.LastPrice = n;
             d.AskPrice1 = -1e300;
             d.BidPrice5 = std::numeric_limits<double>::infinity();
             d.Turnover = 1e308;
         }},
        {"negative volumes", [](Depth& d, double) {
             d.Volume = -5;
             d.AskVolume1 = std::numeric_limits<int>::min();
             d.UpdateMillisec = -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Depth rec = *fronts[0]->depthOf("rb2505");
        c.spoil(rec, nan);
        const size_t before = consumer->quotes().size();
        sendThenMark(rec);
        EXPECT_GE(consumer->quotes().size(), before + 1);
    }
}

// A record whose instrument id fills its array without an end, one of an
// instrument without catalogue record, and one without any id: the first two
// are filed under their (bounded) ids, the last is dropped; the watched
// instrument's consumer hears of none of them.
TEST_F(CTPBadInput, RecordsOfOtherInstrumentsDoNotReachTheConsumer) {
    Depth unterminated = *fronts[0]->depthOf("rb2505");
    fill(unterminated.InstrumentID, 'x');
    Depth unknown = *fronts[0]->depthOf("rb2505");
    std::memcpy(unknown.InstrumentID, "zz9999", 7);
    Depth anonymous = *fronts[0]->depthOf("rb2505");
    std::memset(anonymous.InstrumentID, 0, sizeof anonymous.InstrumentID);

    const size_t before = consumer->quotes().size();
    for (const Depth* rec : {&unterminated, &unknown, &anonymous}) sendThenMark(*rec);
    for (const QuoteDataPtr& q : consumer->quotes()) EXPECT_EQ(q->getCodeKey(), future);
    EXPECT_EQ(consumer->quotes().size(), before + 3);  // the markers only
    const QuoteDataPtr filed = VXQuotation::getInstance().findQuoteData(infos().getTradeCodeKey("zz9999"));
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->quoteSource, QS_CTP_MD);
    EXPECT_TRUE(log->contains("depth record without instrument dropped"));
}

// A trading day far from the local one does not move the system's day.
TEST_F(CTPBadInput, AFarTradingDayDoesNotSwitchTheDay) {
    const uint32_t day = TradeDates::getInstance().getCurTradingDay();
    Depth rec = *fronts[0]->depthOf("rb2505");
    std::memcpy(rec.TradingDay, "20991231", 9);
    std::memcpy(rec.ActionDay, "20991231", 9);
    sendThenMark(rec);
    EXPECT_EQ(TradeDates::getInstance().getCurTradingDay(), day);
}

// An answer for an id never subscribed is recorded and changes no entry.
TEST_F(CTPBadInput, AnAnswerForAnIdNeverAskedChangesNothing) {
    infos().getTradeCodeKey("rb2510");  // known to the catalogue, never subscribed
    vxtest::AssertCounter asserts;
    fronts[0]->sendSubAnswer("rb2510");
    fronts[0]->sendSubAnswer("never-seen");
    ASSERT_TRUE(eventually([&] { return asserts.delta() >= 2; }));
    EXPECT_EQ(VXQuotaCTP::getInstance().subscriptionCount(), 1u);
    EXPECT_FALSE(VXQuotaCTP::getInstance().isSubscribed(infos().getTradeCodeKey("rb2510")));
    EXPECT_TRUE(loggedIn());
}

// An error answer while the login is pending is recorded; the connect
// time-out then moves on as for a silent front.
TEST_F(CTPClientTest, AnErrorDuringLoginLeavesTheTimeOutToMoveOn) {
    addFronts({5, 150});
    fronts[0]->setSilentLogin(true);
    startClient();
    ASSERT_TRUE(eventually([&] { return fronts[0]->requests().size() == 1; }));  // the login
    vxtest::AssertCounter asserts;
    fronts[0]->sendError(90, "CTP:内部错误");
    ASSERT_TRUE(eventually([&] { return asserts.delta() >= 1; }));
    EXPECT_EQ(VXQuotaCTP::getInstance().state(), VXQuotaCTP::kConnecting);
    ASSERT_TRUE(eventually([&] { return loggedInAt(1); }));
    EXPECT_TRUE(log->contains("[CTP Quote] Connect TimeOut"));
}

// Kept as the system does it: a depth record older than the stored snapshot
// is not stored but still reaches the instrument's consumers.
TEST_F(CTPBadInput, AStaleRecordIsNotStoredButStillRunsTheRoad) {
    Depth newer = *fronts[0]->depthOf("rb2505");
    newer.Volume = 500;
    Depth older = newer;
    older.Volume = 400;
    const size_t before = consumer->quotes().size();
    fronts[0]->sendDepth(newer);
    fronts[0]->sendDepth(older);
    ASSERT_TRUE(eventually([&] { return consumer->quotes().size() == before + 2; }));
    EXPECT_EQ(consumer->quotes().back()->volume, 400);
    EXPECT_EQ(VXQuotation::getInstance().findQuoteData(future)->volume, 500);
}
