// The push connection end to end against the simulated server's push port:
// push login, registration frames from the facade's reference counts, pushed
// quotes on the road, and the reconnect rules (three failed attempts make the
// whole quotation reconnect once).

#include <set>
#include <thread>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "QuoteServerFixture.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXQuotation/VXQuoteHandler.h"
#include "tests/VXQuotation/SpreadFixture.h"

using namespace quotetest;

namespace {

class WeakConsumer : public VXQuoteHandlerWRefBaseT<WeakConsumer> {
public:
    void onQuote(const QuoteDataPtr& quote) override {
        std::lock_guard<std::mutex> lk(mutex);
        quotes.push_back(quote);
        threads.insert(std::this_thread::get_id());
    }
    size_t count() {
        std::lock_guard<std::mutex> lk(mutex);
        return quotes.size();
    }
    std::mutex mutex;
    std::vector<QuoteDataPtr> quotes;
    std::set<std::thread::id> threads;
};

// Counts its evaluations and never fires.
class CountingTrigger : public QuoteTriggerFun {
public:
    explicit CountingTrigger(const CodeKey& key) : QuoteTriggerFun(key, [](int32_t, const QuoteDataPtr&) {}) {}
    bool isNewData(const QuoteDataPtr& quote) override {
        std::lock_guard<std::mutex> lk(mutex);
        seen.push_back(quote);
        return false;
    }
    size_t count() {
        std::lock_guard<std::mutex> lk(mutex);
        return seen.size();
    }
    std::mutex mutex;
    std::vector<QuoteDataPtr> seen;
};

class QuotePushTest : public QuoteServerTest {
protected:
    void SetUp() override {
        QuoteServerTest::SetUp();
        sim = &addServer();
        // The push port is the simulator's own free port.
        const std::string xml =
            "<Root><Service type=\"RTData\"><CustomServers><ServerGroup><Servers><Server><Name>s</Name>"
            "<Address port=\"" + std::to_string(sim->port()) + "\">127.0.0.1</Address><PushPort port=\"" +
            std::to_string(sim->pushPort()) + "\"/></Server></Servers></ServerGroup></CustomServers></Service></Root>";
        const std::string path = (dir / "PublicZEZAV.xml").string();
        vxtest::writeFile(path, xml);
        ASSERT_TRUE(QuoteServerAddrs::getInstance().loadFiles(path.c_str(), path.c_str()));
        ASSERT_TRUE(main().start());
        ASSERT_TRUE(waitUntil([&] { return main().isLogined(); }));
        // The connect sequence ends by starting the push connection; each test
        // starts its own from a stopped one.
        ASSERT_TRUE(waitUntil([&] {
            return main().getCompletedPassCount() >= 1 && push().isLogined() && !port().regFrames().empty();
        }));
        push().stopAndWait();
        port().clearRegFrames();
        pushLogins = port().loginCount();
        pushAttempts = port().loginAttempts();
    }

    void TearDown() override {
        push().stopAndWait();
        main().stopAndWait();
        QuoteServerTest::TearDown();
    }

    static VXQuotation& facade() { return VXQuotation::getInstance(); }
    static QuoteServer& main() { return facade().getQuoteServer(); }
    static QuotePushServer& push() { return main().getPushServer(); }
    vxsim::SimQuotePush& port() { return sim->push(); }
    static CodeKey key(const std::string& code) { return infos().getTradeCodeKey(code); }

    // Starts the push connection and waits for the login's re-registration.
    bool startPush() {
        const size_t logins = port().loginCount();
        return main().connectPush() && waitUntil([&] { return port().loginCount() > logins && push().isLogined(); });
    }
    bool waitFrames(size_t n) {
        return waitUntil([&] { return port().regFrames().size() >= n; });
    }
    static std::set<vxsim::SimQuotePush::Instrument> instruments(std::initializer_list<const char*> codes) {
        std::set<vxsim::SimQuotePush::Instrument> out;
        for (const char* c : codes) out.emplace(kMarket, c);
        return out;
    }

    vxsim::SimQuoteServer* sim = nullptr;
    size_t pushLogins = 0;    // push logins and attempts before the test's own
    size_t pushAttempts = 0;
};

}  // namespace

// The push login sends the main login's value and the broker id.
TEST_F(QuotePushTest, ThePushLoginCarriesTheMainLoginValue) {
    ASSERT_TRUE(startPush());
    EXPECT_EQ(port().lastLoginPayload(), "1=1|6=" + std::to_string(sim->config().loginValue) + "|10=1511|11=8000");
    EXPECT_EQ(port().badRegFrames(), 0u);
}

// Without an address of the main connection there is nothing to reach: the
// start fails and the push connection is not left running.
TEST_F(QuotePushTest, AStartBeforeTheMainConnectionFails) {
    EXPECT_FALSE(server->connectPush());  // never connected
    EXPECT_FALSE(server->getPushServer().isRunning());
    EXPECT_EQ(port().loginAttempts(), pushAttempts);
}

// Keys watched before the push login are sent by the login: remove all, then
// the full list as kind 0.
TEST_F(QuotePushTest, RegistrationsBeforeTheLoginAreSentByTheLogin) {
    VXQuoteHandler consumer;
    consumer.addRegQuote(key("rb2505"));
    EXPECT_TRUE(port().regFrames().empty());
    ASSERT_TRUE(startPush());
    ASSERT_TRUE(waitFrames(2));
    EXPECT_EQ(port().regFrames(), (std::vector<std::string>{"|7=3", "1=1  |2=1|3=rb2505|7=0"}));
    EXPECT_EQ(port().registered(), instruments({"rb2505"}));
}

// Two consumers of one key: one add frame; the first leaving sends nothing,
// the second one removal.
TEST_F(QuotePushTest, TwoConsumersOfOneKeyMakeOneAddAndOneRemoval) {
    ASSERT_TRUE(startPush());
    ASSERT_TRUE(waitFrames(1));  // the login's "remove all" of an empty list
    port().clearRegFrames();
    VXQuoteHandler first, second;
    first.addRegQuote(key("rb2505"));
    second.addRegQuote(key("rb2505"));
    ASSERT_TRUE(waitFrames(1));
    first.unregAll();
    second.unregAll();
    ASSERT_TRUE(waitFrames(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a stray frame would arrive by now
    EXPECT_EQ(port().regFrames(), (std::vector<std::string>{"1=1  |2=1|3=rb2505|7=1", "1=1  |2=1|3=rb2505|7=2"}));
    EXPECT_TRUE(port().registered().empty());
    EXPECT_EQ(port().badRegFrames(), 0u);
}

// Every push reaches the weak consumer on the push connection's receive
// thread; the burst reaches the windows as one message.
TEST_F(QuotePushTest, AWeakConsumerGetsEveryPushOnTheReceiveThread) {
    ASSERT_TRUE(startPush());
    auto consumer = std::make_shared<WeakConsumer>();
    consumer->_regQuote(std::vector<CodeKey>{key("rb2505"), key("hc2505")});
    ASSERT_TRUE(waitUntil([&] { return port().registered().size() == 2; }));
    CompanyMsgCenter::getInstance().takePending();
    const size_t pushed = port().pushBurst(25);
    EXPECT_EQ(pushed, 50u);
    ASSERT_TRUE(waitUntil([&] { return consumer->count() >= pushed; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(consumer->count(), pushed);
    EXPECT_EQ(consumer->threads.size(), 1u);
    EXPECT_EQ(consumer->threads.count(std::this_thread::get_id()), 0u);
    size_t quoteMessages = 0;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending())
        quoteMessages += d.id == kMsgQuotesUpdated;
    EXPECT_EQ(quoteMessages, 1u);
    QuoteDataPtr last = facade().findQuoteData(key("rb2505"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->quoteSource, QS_VEXO_PUSH);
    EXPECT_DOUBLE_EQ(last->lastPrice, market.quote(kMarket, "rb2505")->last);
}

// The timer pushes at the rate the test sets.
TEST_F(QuotePushTest, PushesFollowTheSetRate) {
    ASSERT_TRUE(startPush());
    auto consumer = std::make_shared<WeakConsumer>();
    consumer->_regQuote(std::vector<CodeKey>{key("i2505")});
    ASSERT_TRUE(waitUntil([&] { return port().registered().size() == 1; }));
    port().setRate(200);
    EXPECT_TRUE(waitUntil([&] { return consumer->count() >= 10; }));
    port().setRate(0);
}

// A dropped link: "已断开", reconnect, push login, then remove-all and the
// full list again.
TEST_F(QuotePushTest, ADroppedLinkReconnectsAndRegistersEverythingAgain) {
    VXQuoteHandler consumer;
    consumer._regQuote(std::vector<CodeKey>{key("rb2505"), key("hc2505")});
    ASSERT_TRUE(startPush());
    ASSERT_TRUE(waitUntil([&] { return port().registered().size() == 2; }));
    port().clearRegFrames();
    const size_t closed = logCount(L"已断开", true);
    port().dropLinks();
    ASSERT_TRUE(waitUntil([&] { return port().loginCount() == pushLogins + 2 && port().regFrames().size() >= 2; }));
    // The close is logged by the connection's own thread, which may still be
    // winding down while the new link already logs in.
    EXPECT_TRUE(waitUntil([&] { return logCount(L"已断开", true) > closed; }));
    const std::vector<std::string> frames = port().regFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], "|7=3");
    EXPECT_EQ(frames[1].substr(0, 5), "1=2  ");
    EXPECT_EQ(frames[1].substr(frames[1].size() - 4), "|7=0");
    EXPECT_EQ(port().registered(), instruments({"rb2505", "hc2505"}));
    EXPECT_EQ(sim->loginCount(), 1u);  // the main connection stayed
}

// Logins that fail three times in a row (refused by the result byte, or never
// answered) make the whole quotation reconnect once: the main connection
// logs in again, and the push connection is started again by the end of the
// connect sequence, not before.
TEST_F(QuotePushTest, ThreeFailedPushLoginsReconnectTheQuotationOnce) {
    struct Case {
        const char* what;
        vxsim::SimPushFault fault;
    };
    const Case cases[] = {{"refused", vxsim::SimPushFault::RefuseLogin},
                          {"unanswered", vxsim::SimPushFault::WithholdLogin}};
    for (const Case& c : cases) {
        ASSERT_TRUE(startPush()) << c.what;
        const size_t attempts = port().loginAttempts();
        const size_t mainLogins = sim->loginCount();
        const size_t failures = logCount(QuotePushServer::kLoginFailedText, true);
        const size_t passes = main().getCompletedPassCount();
        for (int i = 0; i < 3; ++i) port().addFault(c.fault);
        port().dropLinks();
        ASSERT_TRUE(waitUntil([&] { return sim->loginCount() == mainLogins + 1; })) << c.what;
        ASSERT_TRUE(waitUntil([&] { return main().getCompletedPassCount() > passes && push().isLogined(); }))
            << c.what;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Three failed, then the one the sequence started.
        EXPECT_EQ(port().loginAttempts(), attempts + 4) << c.what;
        EXPECT_EQ(logCount(QuotePushServer::kLoginFailedText, true), failures + 3) << c.what;
        EXPECT_EQ(sim->loginCount(), mainLogins + 1) << c.what;  // one whole reconnect
    }
}

// A push that arrives before the push login is dropped; the login and later
// pushes go on as usual.
TEST_F(QuotePushTest, APushBeforeThePushLoginIsDropped) {
    port().addFault(vxsim::SimPushFault::PushBeforeLogin);
    auto consumer = std::make_shared<WeakConsumer>();
    consumer->_regQuote(std::vector<CodeKey>{key("rb2505")});
    ASSERT_TRUE(startPush());
    EXPECT_TRUE(waitUntil([&] { return push().getEarlyPushCount() == 1; }));
    EXPECT_FALSE(facade().findQuoteData(key("i2505")));  // in the early push only
    EXPECT_EQ(consumer->count(), 0u);
    ASSERT_TRUE(waitUntil([&] { return port().registered().size() == 1; }));
    port().pushBurst(1);
    EXPECT_TRUE(waitUntil([&] { return consumer->count() == 1; }));
}

// Broken pushes: an instrument the catalogue does not know and a block whose
// length points past the package are skipped on a connection that stays; a
// frame that cannot be read ends the connection, which reconnects and
// registers again.
TEST_F(QuotePushTest, BrokenPushesAreSkippedOrEndTheConnection) {
    market.addInstrument(kMarket, "zz2505", 100, 1);
    auto consumer = std::make_shared<WeakConsumer>();
    consumer->_regQuote(std::vector<CodeKey>{key("rb2505")});
    port().addFault(vxsim::SimPushFault::BadBlock);
    ASSERT_TRUE(startPush());
    ASSERT_TRUE(waitUntil([&] { return port().registered().size() == 1; }));
    EXPECT_TRUE(port().pushInstrument(kMarket, "zz2505"));
    port().pushBurst(1);
    ASSERT_TRUE(waitUntil([&] { return consumer->count() == 1; }));
    EXPECT_FALSE(facade().findQuoteData(infos().getVXCodeKey(kMarket, "zz2505")));
    EXPECT_EQ(port().loginCount(), pushLogins + 1);

    port().addFault(vxsim::SimPushFault::BadFrame);
    port().dropLinks();
    // The reconnect's login is followed by an unreadable frame, so one more.
    ASSERT_TRUE(waitUntil([&] { return port().loginCount() == pushLogins + 3 && port().registered().size() == 1; }));
    port().pushBurst(1);
    EXPECT_TRUE(waitUntil([&] { return consumer->count() == 2; }));
}

// A spread B-A of two pushed legs: each leg push gives it a new quote and runs
// its triggers, and its "!A" key reads that quote; snapshot replies of the
// legs recompute it too but run no trigger of the legs themselves.
TEST_F(QuotePushTest, ASpreadFollowsPushedLegsAndRunsItsTriggers) {
    ASSERT_TRUE(PathConfig::getInstance().setAccount(L"8800"));
    // The legs' snapshots first: a spread priced without them asks for them,
    // and replies still on their way would move the counts below.
    ASSERT_TRUE(main().requestDynData({key("rb2505"), key("hc2505")}));
    ASSERT_TRUE(waitUntil([&] { return facade().findQuoteData(key("rb2505")) && facade().findQuoteData(key("hc2505")); }));
    // A leg's quote is found before its reply has been handled to the end; the
    // reply asked for next comes after it on the one receive thread, so once
    // that quote is there no leg reply can reach the spread added below.
    ASSERT_TRUE(main().requestDynData({key("i2505")}));
    ASSERT_TRUE(waitUntil([&] { return facade().findQuoteData(key("i2505")) != nullptr; }));
    auto spread = makeSpread(L"A-B", {{"hc2505"}, {"rb2505"}});
    infos().addArbCodes({spread});
    const CodeKey spreadKey = spread->getCodeKey();
    ASSERT_TRUE(facade().getQuoteData(spreadKey));
    auto spreadTrigger = std::make_shared<CountingTrigger>(spreadKey);
    auto legTrigger = std::make_shared<CountingTrigger>(key("rb2505"));
    ASSERT_NE(QuoteTriggers::getInstance().addTrigger(spreadTrigger).first, 0);
    ASSERT_NE(QuoteTriggers::getInstance().addTrigger(legTrigger).first, 0);
    // Adding evaluates a trigger once against the quote there is.
    const size_t atStart = spreadTrigger->count();
    ASSERT_EQ(legTrigger->count(), 1u);

    ASSERT_TRUE(main().requestDynData({key("rb2505"), key("hc2505")}));
    ASSERT_TRUE(waitUntil([&] { return spreadTrigger->count() == atStart + 2; }));
    EXPECT_EQ(legTrigger->count(), 1u);

    VXQuoteHandler consumer;
    consumer._regQuote(std::vector<CodeKey>{key("rb2505"), key("hc2505")});
    ASSERT_TRUE(startPush());
    ASSERT_TRUE(waitUntil([&] { return port().registered().size() == 2; }));
    const size_t afterReplies = spreadTrigger->count();
    EXPECT_EQ(afterReplies, atStart + 2);
    EXPECT_EQ(port().pushBurst(3), 6u);
    ASSERT_TRUE(waitUntil([&] { return legTrigger->count() == 4 && spreadTrigger->count() == afterReplies + 6; }));
    QuoteDataPtr spreadQuote = facade().getQuoteData(spreadKey);
    ASSERT_TRUE(spreadQuote);
    EXPECT_EQ(spreadQuote, spreadTrigger->seen.back());
    EXPECT_DOUBLE_EQ(spreadQuote->lastPrice,
                     market.quote(kMarket, "hc2505")->last - market.quote(kMarket, "rb2505")->last);
}

// A quote read that misses asks the server for the snapshot once; within the
// guard a second read asks for nothing, and an expired instrument is never
// asked for.
TEST_F(QuotePushTest, AMissedQuoteReadAsksOnceAndAnExpiredInstrumentNever) {
    TradeDates::getInstance().startNewTradingDayUnsafe(20250602);
    auto add = [](const std::string& code, int32_t expire) {
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos().getTradeCodeKey(code);
        record->vxCodeKey = infos().getVXCodeKey(kMarket, code);
        record->priceRate = 100;
        record->expireDate = expire;
        std::unique_lock lock(infos().keyLock());
        infos().addCodeInfoUnsafe(record);
        return record->tradeCodeKey;
    };
    const CodeKey live = add("x2609", 20260915);
    const CodeKey expired = add("x2505", 20250530);
    const CodeKey expiresToday = add("x2506", 20250602);

    size_t before = sim->requestCount(QFT_TemplateData);
    EXPECT_FALSE(facade().getQuoteData(live));
    EXPECT_FALSE(facade().getQuoteData(live));
    ASSERT_TRUE(waitUntil([&] { return sim->requestCount(QFT_TemplateData) >= before + 2; }));
    EXPECT_EQ(sim->lastPayload(QFT_TemplateData), "1=10|2=0  |6=0");  // the second read: held

    before = sim->requestCount(QFT_TemplateData);
    EXPECT_FALSE(facade().getQuoteData(expired));
    EXPECT_FALSE(facade().getQuoteData(expiresToday));
    ASSERT_TRUE(waitUntil([&] { return sim->requestCount(QFT_TemplateData) == before + 1; }));
    EXPECT_EQ(sim->lastPayload(QFT_TemplateData), "1=10|2=1  |3=1|4=x2506|6=0");
}

// A consumer of the quote key (the form a server block lists) and one of the
// trade key watch one instrument: one add frame, both get every push, and
// whichever leaves first leaves the other's quotes flowing.
TEST_F(QuotePushTest, BothKeyFormsOfOneInstrumentShareOneRegistration) {
    const CodeKey quoteKey = infos().getVXCodeKey(kMarket, "rb2505");
    const CodeKey tradeKey = key("rb2505");
    ASSERT_TRUE(startPush());
    ASSERT_TRUE(waitFrames(1));  // the login's "remove all" of an empty list
    for (const bool quoteFormLeaves : {true, false}) {
        port().clearRegFrames();
        auto byQuote = std::make_shared<WeakConsumer>();
        auto byTrade = std::make_shared<WeakConsumer>();
        byQuote->_regQuote(std::vector<CodeKey>{quoteKey});
        byTrade->_regQuote(std::vector<CodeKey>{tradeKey});
        ASSERT_TRUE(waitUntil([&] { return port().registered().size() == 1; }));
        const size_t pushed = port().pushBurst(5);
        ASSERT_TRUE(waitUntil([&] { return byQuote->count() >= pushed && byTrade->count() >= pushed; }))
            << byQuote->count() << " and " << byTrade->count() << " of " << pushed;

        auto& leaving = quoteFormLeaves ? byQuote : byTrade;
        auto& staying = quoteFormLeaves ? byTrade : byQuote;
        leaving->unregAll();
        const size_t before = staying->count();
        // Pushed after the leave on the same link: a removal sent for it
        // would have stopped these.
        const size_t more = port().pushBurst(3);
        EXPECT_EQ(more, 3u);
        EXPECT_TRUE(waitUntil([&] { return staying->count() >= before + more; }));
        EXPECT_EQ(port().regFrames(), std::vector<std::string>{"1=1  |2=1|3=rb2505|7=1"});

        staying->unregAll();
        ASSERT_TRUE(waitFrames(2));
        EXPECT_EQ(port().regFrames().back(), "1=1  |2=1|3=rb2505|7=2");
        EXPECT_TRUE(port().registered().empty());
    }
}

// Snapshots are kept per instrument: a pushed one (rb2505) and a replied one
// (hc2505) read through either key form are the same snapshot, and no read
// asks the server again.
TEST_F(QuotePushTest, EitherKeyFormReadsTheOneSnapshot) {
    ASSERT_TRUE(startPush());
    VXQuoteHandler watcher;
    watcher.addRegQuote(infos().getVXCodeKey(kMarket, "rb2505"));
    ASSERT_TRUE(waitUntil([&] { return port().registered().size() == 1; }));
    port().pushBurst(1);
    ASSERT_TRUE(main().requestDynData({key("hc2505")}));
    ASSERT_TRUE(waitUntil([&] { return facade().findQuoteData(key("rb2505")) && facade().findQuoteData(key("hc2505")); }));

    const size_t asked = sim->functionRequests(10);
    for (const char* code : {"rb2505", "hc2505"}) {
        const QuoteDataPtr byTrade = facade().getQuoteData(key(code));
        const QuoteDataPtr byQuote = facade().getQuoteData(infos().getVXCodeKey(kMarket, code));
        ASSERT_TRUE(byQuote) << code;
        EXPECT_EQ(byQuote, byTrade) << code;
    }
    // A marker request after the reads: a request a read had sent would be
    // counted before it.
    ASSERT_TRUE(main().requestDynData({key("i2505")}));
    ASSERT_TRUE(waitUntil([&] { return sim->lastPayload(QFT_TemplateData) == "1=10|2=1  |3=1|4=i2505|6=0"; }));
    EXPECT_EQ(sim->functionRequests(10), asked + 1);
}
