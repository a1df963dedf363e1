// The CTP market-data client against simulated fronts: choosing the fastest
// front, login, routing, the road of a depth record, and moving on to the next
// front after a drop, a silent login or a login error.

#include <algorithm>
#include <atomic>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/QuoteTriggers.h"
#include "support/TestSupport.h"
#include "tests/VXQuotation/CTP/e2e/CTPFixture.h"
#include "tools/MdCapture.h"

using namespace ctptest;

namespace {

class Consumer : public VXQuoteHandlerWRefBaseT<Consumer> {
public:
    void onQuote(const QuoteDataPtr& quote) override {
        std::lock_guard lock(m_mutex);
        m_last = quote;
        ++m_calls;
    }
    QuoteDataPtr last() {
        std::lock_guard lock(m_mutex);
        return m_last;
    }
    int calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    std::mutex m_mutex;
    QuoteDataPtr m_last;
    int m_calls = 0;
};

}  // namespace

// Probes measure the fronts' greeting delays: the 5 ms front is used. (The
// slow fronts are far slower than that: a probe's time also spans the start
// of a library instance, which varies on a loaded machine.) After the
// login the re-registration gives futures to CTP and the keys it cannot serve
// (combination, Shanghai stock, quote-side only) to the push server.
TEST_F(CTPClientTest, TheFastestFrontServesFuturesAndTheRestGoesToThePushServer) {
    addFronts({400, 5, 400});
    const CodeKey future = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    const CodeKey combo = addRecord("SP rb2505&rb2510", ET_SHFE, CT_COMBINATION);
    const CodeKey stock = addRecord("600000", ET_SHSE, 0);
    const CodeKey quoteOnly = infos().getVXCodeKey(17, "HSI");
    auto consumer = std::make_shared<Consumer>();
    consumer->_regQuote(std::vector<CodeKey>{future, combo, stock, quoteOnly});
    EXPECT_EQ(push.keys(), (CodeKeySet{future, combo, stock, quoteOnly}));  // before the login: all to the push server

    startClient();
    ASSERT_TRUE(eventually([&] { return loggedInAt(1); }));
    ASSERT_TRUE(eventually([&] { return fronts[1]->subscribeCount("rb2505") == 1; }));
    ASSERT_TRUE(eventually([&] { return push.keys() == CodeKeySet{combo, stock, quoteOnly}; }));
    EXPECT_EQ(fronts[0]->subscribeCount("rb2505") + fronts[2]->subscribeCount("rb2505"), 0);
    EXPECT_TRUE(eventually([&] { return VXQuotaCTP::getInstance().isSubscribed(future) == true; }));
}

// A depth record becomes a pushed snapshot of source 34 that fires the
// instrument's trigger and reaches its weak consumer.
TEST_F(CTPClientTest, DepthRecordsRunTheRoadAsSource34) {
    addFronts({5});
    const CodeKey future = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    auto consumer = std::make_shared<Consumer>();
    consumer->_regQuote(std::vector<CodeKey>{future});
    std::atomic<int> fired{0};
    auto trigger = QuoteTriggerFactory::createTrigger(future, '0', 5, 1, 1, 0, [&] { ++fired; });
    ASSERT_NE(QuoteTriggers::getInstance().addTrigger(trigger).first, 0);
    startClient();
    ASSERT_TRUE(eventually([&] { return VXQuotaCTP::getInstance().isSubscribed(future) == true; }));

    ASSERT_EQ(fronts[0]->publish(), 1u);
    ASSERT_TRUE(eventually([&] { return consumer->calls() == 1; }));
    const QuoteDataPtr quote = consumer->last();
    EXPECT_EQ(quote->quoteSource, QS_CTP_MD);
    EXPECT_EQ(quote->getCodeKey(), future);
    EXPECT_DOUBLE_EQ(quote->lastPrice, fronts[0]->depthOf("rb2505")->LastPrice);
    EXPECT_DOUBLE_EQ(quote->getAskBid(4).askPrice, fronts[0]->depthOf("rb2505")->AskPrice5);
    EXPECT_EQ(VXQuotation::getInstance().findQuoteData(future), quote);
    EXPECT_TRUE(eventually([&] { return fired.load() == 1; }));
}

// A drop of the logged-in front is reported (record and message 4106) and the
// next front of the sorted list is connected at once.
TEST_F(CTPClientTest, ADropOfTheLoggedInFrontIsReportedAndTheNextFrontTaken) {
    addFronts({5, 150});
    startClient();
    ASSERT_TRUE(eventually([&] { return loggedIn(); }));
    const size_t first = loggedInAt(0) ? 0 : 1;
    posted(kMsgCTPLinkLost);  // drains what is pending

    fronts[first]->dropAll();
    ASSERT_TRUE(eventually([&] { return loggedInAt(1 - first); }));
    EXPECT_TRUE(log->contains("[CTP Quote] OnFrontDisconnected"));
    EXPECT_TRUE(posted(kMsgCTPLinkLost));
}

// A front that connects but never answers the login is left after the connect
// time-out; after the login at the next front the full re-registration moves
// the keys registered meanwhile from the push server to CTP.
TEST_F(CTPClientTest, ASilentLoginTimesOutAndTheNextLoginTakesTheKeys) {
    addFronts({5, 150});
    const CodeKey future = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    auto consumer = std::make_shared<Consumer>();
    consumer->_regQuote(std::vector<CodeKey>{future});
    const size_t next = 1 - startClientWithFaultOnFirst([](simmd::SimMdFront& f) { f.setSilentLogin(true); });
    ASSERT_TRUE(eventually([&] { return log->contains("[CTP Quote] Connect TimeOut"); }));
    ASSERT_TRUE(eventually([&] { return loggedInAt(next); }));
    EXPECT_FALSE(log->contains("[CTP Quote] OnFrontDisconnected"));  // no link was lost
    EXPECT_TRUE(eventually([&] { return push.keys().empty(); }));
    EXPECT_TRUE(eventually([&] { return fronts[next]->subscribeCount("rb2505") == 1; }));
}

// A login error moves on to the next front at once, without the link-lost
// report that only a drop after login gives.
TEST_F(CTPClientTest, ALoginErrorTakesTheNextFrontWithoutLinkLost) {
    addFronts({5, 150});
    const size_t next =
        1 - startClientWithFaultOnFirst([](simmd::SimMdFront& f) { f.setLoginError(3, "CTP:不合法的登录"); });
    ASSERT_TRUE(eventually([&] { return loggedInAt(next); }));
    EXPECT_TRUE(log->contains("[CTP Quote] OnRspUserLogin"));
    EXPECT_FALSE(log->contains("[CTP Quote] OnFrontDisconnected"));
    EXPECT_FALSE(posted(kMsgCTPLinkLost));
}

// An instance that is not the client's current one logs in, delivers depth
// and loses its link: none of it changes the client or the quote store.
TEST_F(CTPClientTest, CallbacksOfAnInstanceNotCurrentChangeNothing) {
    addFronts({5, 150});
    const CodeKey future = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    startClient();
    ASSERT_TRUE(eventually([&] { return loggedIn(); }));
    // The quicker front wins the probe, unless a loaded machine delays it:
    // the stale instance takes the other one.
    const size_t current = loggedInAt(0) ? 0 : 1, other = 1 - current;
    posted(kMsgCTPLinkLost);

    auto stale = std::make_unique<CTPQuota::VXQuotaCTPPrivate>();
    // Its capture shows how far its callbacks have run: they come one after
    // the other on its library's thread.
    vxtest::TempDir capture;
    const std::string captureFile = (capture.path() / "stale").string();
    stale->recorder().openFile(captureFile);
    {
        std::lock_guard lock(stale->mutex());
        ASSERT_TRUE(stale->connectUnsafe(fronts[other]->address().c_str()));
    }
    ASSERT_TRUE(eventually([&] { return stale->tradingDay() != 0; }));  // it logged in
    fronts[other]->sendDepth(*fronts[other]->depthOf("rb2505"));
    fronts[other]->dropAll();
    // The loss of the link is told after the depth record was handled.
    auto captured = [&](uint8_t code) {
        const std::string bytes = vxtest::readFile(captureFile);
        const mdcapture::ReadResult read = mdcapture::read(bytes);
        return std::count_if(read.records.begin(), read.records.end(),
                             [code](const mdcapture::Record& r) { return r.code == code; });
    };
    ASSERT_TRUE(eventually([&] { return captured(MdRecorder::kFrontDisconnected) >= 1; }));
    ASSERT_TRUE(eventually([&] { return fronts[other]->acceptedCount() >= 2; }));  // its library reconnected

    EXPECT_TRUE(loggedInAt(current));
    EXPECT_FALSE(VXQuotation::getInstance().findQuoteData(future));
    EXPECT_FALSE(posted(kMsgCTPLinkLost));
    stale->release(stale);
    EXPECT_FALSE(stale);
}

// `start` twice changes nothing; an empty front list leaves the client stopped.
TEST_F(CTPClientTest, StartTwiceIsRefusedAndAnEmptyListStaysStopped) {
    ASSERT_TRUE(VXQuotaCTP::getInstance().start());
    EXPECT_EQ(VXQuotaCTP::getInstance().state(), VXQuotaCTP::kStopped);
    addFronts({5});
    startClient();
    ASSERT_TRUE(eventually([&] { return loggedInAt(0); }));
    EXPECT_TRUE(VXQuotaCTP::getInstance().start());
    EXPECT_TRUE(log->contains("CTP Quota already started"));
    EXPECT_TRUE(loggedInAt(0));
}

// While no front answers the client waits idle ("Address is empty") and the
// fronts are probed again after each pass; the first answer connects it.
TEST_F(CTPClientTest, TheIdleClientConnectsOnceAFrontAnswers) {
    auto front = std::make_unique<simmd::SimMdFront>(7);
    ASSERT_TRUE(front->start());
    const uint16_t port = front->port();
    front->stop();
    CTPQuoteAddrs::getInstance().addAddr(("tcp://127.0.0.1:" + std::to_string(port)).c_str());
    startClient();
    EXPECT_TRUE(log->contains("[CTP Quote] Address is empty"));
    EXPECT_EQ(VXQuotaCTP::getInstance().state(), VXQuotaCTP::kIdle);

    fronts.push_back(std::make_unique<simmd::SimMdFront>(7));
    ASSERT_TRUE(fronts[0]->start(port));
    EXPECT_TRUE(eventually([&] { return loggedInAt(0); }));
}

// After a resume from sleep the client drops its instance and logs in anew
// (at the next front of its list), without reporting a lost link.
TEST_F(CTPClientTest, AfterAResumeANewInstanceLogsIn) {
    addFronts({5, 150});
    startClient();
    ASSERT_TRUE(eventually([&] { return loggedIn(); }));
    const size_t first = loggedInAt(0) ? 0 : 1;
    posted(kMsgCTPLinkLost);
    VXQuotaCTP::getInstance().reconnectAfterResume();
    ASSERT_TRUE(eventually([&] { return loggedInAt(1 - first); }));
    EXPECT_FALSE(posted(kMsgCTPLinkLost));
}
