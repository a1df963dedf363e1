// The main quote connection end to end: login, snapshots, broken replies and
// reconnects against the simulated quote server.

#include <sstream>

#include <spdlog/sinks/ostream_sink.h>

#include "QuoteServerFixture.h"
#include "tests/support/TestSupport.h"

using namespace quotetest;

TEST_F(QuoteServerTest, TheRightPasswordLogsIn) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    EXPECT_TRUE(waitUntil([&] { return hasLog(L"登录成功", false); }));
    EXPECT_EQ(sim.loginCount(), 1u);
    // MD5("secret") in upper-case hex; broker id 8000 from the server file.
    EXPECT_EQ(sim.lastPayload(QFT_Login),
              "1=0|2=vexo|3=5EBE2294ECD0E0F08EAB7690D2A6EE69|9=0|10=1511|11=8000|14=2090005|13=");
    EXPECT_EQ(server->getLoginValue(), sim.config().loginValue);
    EXPECT_EQ(server->getPushPort(), sim.pushPort());
}

// Assert records of the login and its connection, not of what a login reads
// next: this fixture's server has no server files, name-table templates or
// configuration, and the login that follows a failed one reads them (each
// missing one is an assert record of its own, which a fast reconnect writes
// before a test could count).
class LoginAsserts {
public:
    LoginAsserts() : m_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(m_out)) {
        m_sink->set_pattern("%s %v");
        vxtest::addLogSink(m_sink);
    }
    ~LoginAsserts() { vxtest::removeLogSink(m_sink); }
    size_t count() const {
        std::istringstream lines(text());
        size_t n = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" assert") == std::string::npos) continue;
            bool filesRead = false;
            for (const char* reader : {"QuoteServerFiles.cpp", "QuoteRequestInfo.cpp", "QuoteServerCatalogue.cpp",
                                       "JDoc.cpp", "Configs.cpp", "BlockMenu.cpp", "BlocksServer.cpp"})
                filesRead |= line.rfind(reader, 0) == 0;
            n += !filesRead;
        }
        return n;
    }
    std::string text() const {
        m_sink->flush();
        return m_out.str();
    }

private:
    std::ostringstream m_out;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_sink;
};

// Every way a login can fail says why; a refused or broken login leaves the
// connection not logged in, an unanswered one is tried again.
TEST_F(QuoteServerTest, AFailedLoginIsReportedAndLeavesTheFlagClear) {
    struct Case {
        const char* what;
        std::string password;
        std::optional<vxsim::SimFault> fault;
        std::wstring text;
        std::string user = "vexo";
    };
    vxsim::SimFault e203{vxsim::SimFault::Error203, QFT_Login, {}, 17, u"用户已停用"};
    vxsim::SimFault refuse{vxsim::SimFault::RefuseLogin, QFT_Login};
    vxsim::SimFault shortReply{vxsim::SimFault::ShortLogin, QFT_Login};
    vxsim::SimFault withheld{vxsim::SimFault::Withhold, QFT_Login};
    vxsim::SimFault dropped{vxsim::SimFault::DropLink, QFT_Login};
    const Case cases[] = {
        {"wrong password", "wrong", std::nullopt, QuoteServer::kLoginRefusedText},
        {"wrong user", "secret", std::nullopt, QuoteServer::kLoginRefusedText, "other"},
        {"203", "secret", e203, L"用户已停用"},
        {"result 1", "secret", refuse, QuoteServer::kLoginRefusedText},
        {"short reply", "secret", shortReply, QuoteServerBase::kProtocolErrorText},
        {"withheld", "secret", withheld, QuoteServerBase::kTimeoutText},
        {"link dropped", "secret", dropped, QuoteServerBase::kClosedText},
    };
    vxsim::SimQuoteServer& sim = addServer();
    // Long enough that a loaded machine's slow answer is not taken for the
    // withheld one: a login given up on is tried again.
    TimingProfile::getInstance().quoteRequestTimeout = std::chrono::milliseconds(1000);
    for (const Case& c : cases) {
        setLogin(c.user, c.password);
        if (c.fault) sim.addFault(*c.fault);
        server = std::make_unique<QuoteServer>();
        const size_t before = logCount(L"登录失败:" + c.text, true);
        const bool loggedInAgain =
            c.fault && (c.fault->kind == vxsim::SimFault::Withhold || c.fault->kind == vxsim::SimFault::DropLink);
        const size_t logins = sim.loginCount();  // before the start: a quick new login is counted too
        LoginAsserts asserts;
        ASSERT_TRUE(server->start()) << c.what;
        EXPECT_TRUE(waitUntil([&] { return logCount(L"登录失败:" + c.text, true) > before; })) << c.what;
        if (loggedInAgain) {
            // Unanswered, not refused: a new connection logs in again, at
            // once after a dropped link. A login answered after the client had
            // given up on it (a stalled machine) is counted by the simulator
            // too, so at least one.
            EXPECT_TRUE(waitUntil([&] { return server->isLogined() && sim.loginCount() >= logins + 1; })) << c.what;
            EXPECT_EQ(asserts.count(), 0u) << c.what << "\n" << asserts.text();
            continue;
        }
        EXPECT_FALSE(server->isLogined()) << c.what;
    }
}

// An empty user name or password is refused before anything is sent.
TEST_F(QuoteServerTest, AnEmptyUserOrPasswordDoesNotLogIn) {
    vxsim::SimQuoteServer& sim = addServer();
    for (const auto& [user, password] : {std::pair{"", "secret"}, std::pair{"vexo", ""}}) {
        setLogin(user, password);
        server = std::make_unique<QuoteServer>();
        EXPECT_FALSE(server->start());
        EXPECT_TRUE(hasLog(L"登录失败:" + std::wstring(QuoteServer::kNoCredentialsText), true));
        EXPECT_EQ(sim.requestCount(QFT_Login), 0u);
    }
}

TEST_F(QuoteServerTest, ASnapshotRequestAnswersEveryInstrument) {
    addServer();
    ASSERT_TRUE(startAndLogIn());
    std::vector<CodeKey> keys;
    for (const std::string& code : kCodes) keys.push_back(infos().getTradeCodeKey(code));
    ASSERT_TRUE(server->requestDynData(keys));
    ASSERT_TRUE(waitUntil([&] {
        for (const std::string& code : kCodes)
            if (!snapshot(code)) return false;
        return true;
    }));
    for (const std::string& code : kCodes) {
        QuoteDataPtr q = snapshot(code);
        auto m = market.quote(kMarket, code);
        ASSERT_TRUE(m);
        EXPECT_EQ(q->quoteSource, QS_VEXO_REPLY) << code;
        EXPECT_DOUBLE_EQ(q->lastPrice, m->last) << code;
        EXPECT_DOUBLE_EQ(q->getAskBid(4).askPrice, m->book[4].askPrice) << code;
        EXPECT_EQ(q->getAskBid(2).bidVolume, m->book[2].bidVolume) << code;
    }
}

// However the server cuts and compresses a reply, the snapshots are the same.
TEST_F(QuoteServerTest, FramesAndPerFrameCompressionGiveTheSameSnapshots) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    std::vector<CodeKey> keys;
    for (const std::string& code : kCodes) keys.push_back(infos().getTradeCodeKey(code));
    const vxsim::FrameOptions options[] = {{1, false}, {3, false}, {1, true}, {3, true}};
    for (const vxsim::FrameOptions& o : options) {
        sim.setFrameOptions(o);
        QuoteDataPtr before = snapshot("i2505");
        ASSERT_TRUE(server->requestDynData(keys));
        ASSERT_TRUE(waitUntil([&] { return snapshot("i2505") && snapshot("i2505") != before; }))
            << o.frames << o.compress;
        for (const std::string& code : kCodes) {
            QuoteDataPtr q = snapshot(code);
            auto m = market.quote(kMarket, code);
            EXPECT_DOUBLE_EQ(q->lastPrice, m->last) << code;
            EXPECT_DOUBLE_EQ(q->getAskBid(0).bidPrice, m->book[0].bidPrice) << code;
            EXPECT_EQ(q->getAskBid(4).askVolume, m->book[4].askVolume) << code;
        }
    }
}

// Of two pending requests, the one the server withholds fails with "超时";
// the other is answered.
TEST_F(QuoteServerTest, AWithheldReplyFailsAloneWithTimeout) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    sim.addFault({vxsim::SimFault::Withhold, QFT_TemplateData, {}, 1, {}, 10});
    auto withheld = std::make_shared<Outcome>();
    auto answered = std::make_shared<Outcome>();
    ASSERT_TRUE(server->request(std::make_shared<SnapshotRequest>("rb2505", withheld)));
    ASSERT_TRUE(server->request(std::make_shared<SnapshotRequest>("hc2505", answered)));
    ASSERT_TRUE(waitUntil([&] { return withheld->count() && answered->count(); }));
    EXPECT_EQ(answered->first(), (std::pair<uint32_t, std::wstring>{0, L""}));
    EXPECT_EQ(withheld->first(), (std::pair<uint32_t, std::wstring>{QRE_TIMEOUT, L"超时"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(withheld->count(), 1u);
    EXPECT_EQ(server->getPendingCount(), 0u);
}

// Broken replies fail their request with its error; the connection goes on
// (or, when the stream cannot be read on, reconnects and logs in again), and
// the next request is answered.
TEST_F(QuoteServerTest, BrokenRepliesFailTheirRequestAndTheConnectionRecovers) {
    struct Case {
        vxsim::SimFault::Kind kind;
        uint32_t code;
        std::wstring text;
        bool reconnects;
    };
    const Case cases[] = {
        {vxsim::SimFault::Error203, 17, L"无权限", false},
        {vxsim::SimFault::BadBlock, QRE_PROTOCOL, L"协议错误", false},
        {vxsim::SimFault::NoInflate, QRE_PROTOCOL, L"协议错误", false},
        {vxsim::SimFault::HugeTotal, QRE_PROTOCOL, L"协议错误", false},
        {vxsim::SimFault::BadLead, QRE_CLOSED, L"已断开", true},
        {vxsim::SimFault::BadLength, QRE_CLOSED, L"已断开", true},
        {vxsim::SimFault::DropLink, QRE_CLOSED, L"已断开", true},
    };
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    for (const Case& c : cases) {
        const size_t logins = sim.loginCount();
        sim.addFault({c.kind, QFT_TemplateData, {}, 17, u"无权限", 10});
        auto broken = std::make_shared<Outcome>();
        ASSERT_TRUE(server->request(std::make_shared<SnapshotRequest>("rb2505", broken))) << c.kind;
        ASSERT_TRUE(waitUntil([&] { return broken->count() > 0; })) << c.kind;
        EXPECT_EQ(broken->first(), (std::pair<uint32_t, std::wstring>{c.code, c.text})) << c.kind;
        if (c.reconnects) {
            ASSERT_TRUE(waitUntil([&] { return sim.loginCount() == logins + 1; })) << c.kind;
        }
        ASSERT_TRUE(waitUntil([&] { return server->isLogined(); }));
        auto next = std::make_shared<Outcome>();
        ASSERT_TRUE(waitUntil([&] { return server->request(std::make_shared<SnapshotRequest>("rb2505", next)); }));
        ASSERT_TRUE(waitUntil([&] { return next->count() > 0; })) << c.kind;
        EXPECT_EQ(next->first().first, 0u) << c.kind;
        EXPECT_EQ(broken->count(), 1u) << c.kind;
    }
}

// The end of an ended connection's pass can come after the next connection
// is up (it ran on another thread while the old one shut down): its
// reconnect must leave the next connection alone.
TEST_F(QuoteServerTest, AnEndedConnectionsLateReconnectLeavesTheNextConnectionUp) {
    struct Probe : QuoteServer {
        using QuoteServer::getGeneration;
        using QuoteServer::onNameTablePassDone;
        using QuoteServer::reconnectIfCurrent;
    };
    vxsim::SimQuoteServer& sim = addServer();
    auto owned = std::make_unique<Probe>();
    Probe& probe = *owned;
    server = std::move(owned);
    ASSERT_TRUE(startAndLogIn());
    const uint64_t ended = probe.getGeneration();
    sim.addFault({vxsim::SimFault::DropLink, QFT_TemplateData, {}, 0, {}, 10});
    auto dropped = std::make_shared<Outcome>();
    ASSERT_TRUE(server->request(std::make_shared<SnapshotRequest>("rb2505", dropped)));
    ASSERT_TRUE(waitUntil([&] { return sim.loginCount() == 2 && server->getCompletedPassCount() >= 2; }));
    ASSERT_NE(probe.getGeneration(), ended);

    probe.onNameTablePassDone(false, ended);
    probe.reconnectIfCurrent(ended);
    auto next = std::make_shared<Outcome>();
    ASSERT_TRUE(server->request(std::make_shared<SnapshotRequest>("rb2505", next)));
    ASSERT_TRUE(waitUntil([&] { return next->count() > 0; }));
    EXPECT_EQ(next->first().first, 0u);
    EXPECT_EQ(sim.loginCount(), 2u);
}

TEST_F(QuoteServerTest, ANoticeBecomesAnErrorRecord) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    sim.addFault({vxsim::SimFault::Notice190, QFT_TemplateData, {}, 0, u"服务器维护通知", 10});
    auto outcome = std::make_shared<Outcome>();
    ASSERT_TRUE(server->request(std::make_shared<SnapshotRequest>("rb2505", outcome)));
    EXPECT_TRUE(waitUntil([&] { return hasLog(L"服务器维护通知", true); }));
    ASSERT_TRUE(waitUntil([&] { return outcome->count() > 0; }));
    EXPECT_EQ(outcome->first().first, 0u);
}

// The server drops the link: the connection moves to the next address of its
// shuffled list and logs in again; what was pending fails once, at once.
TEST_F(QuoteServerTest, ADroppedLinkReconnectsToTheNextAddressAndLogsInAgain) {
    vxsim::SimQuoteServer& a = addServer();
    vxsim::SimQuoteServer& b = addServer();
    ASSERT_TRUE(startAndLogIn());
    vxsim::SimQuoteServer& first = a.loginCount() == 1 ? a : b;
    vxsim::SimQuoteServer& second = &first == &a ? b : a;
    ASSERT_EQ(first.loginCount(), 1u);
    ASSERT_EQ(second.loginCount(), 0u);

    vxsim::SimFault withhold{vxsim::SimFault::Withhold, QFT_TemplateData};
    withhold.function = 10;
    first.addFault(withhold);
    const size_t before = first.requestCount(QFT_TemplateData);
    auto pending = std::make_shared<Outcome>();
    ASSERT_TRUE(server->request(std::make_shared<SnapshotRequest>("rb2505", pending)));
    // Other requests of the connect sequence may still be on their way: wait
    // for the snapshot request itself.
    ASSERT_TRUE(waitUntil([&] {
        return first.requestCount(QFT_TemplateData) > before && first.lastPayload(QFT_TemplateData).starts_with("1=10|");
    }));
    first.dropClients();

    ASSERT_TRUE(waitUntil([&] { return second.loginCount() == 1 && server->isLogined(); }));
    EXPECT_TRUE(hasLog(L"已断开", true));
    EXPECT_EQ(first.loginCount(), 1u);
    ASSERT_EQ(pending->count(), 1u);
    EXPECT_EQ(pending->first(), (std::pair<uint32_t, std::wstring>{QRE_CLOSED, L"已断开"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(pending->count(), 1u);
}

// A reply that comes after its request timed out finds no request: the
// request failed once with "超时", and the late snapshots are still stored.
TEST_F(QuoteServerTest, ALateReplyIsDecodedWithoutItsRequest) {
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    sim.addFault({vxsim::SimFault::Delay, QFT_TemplateData, std::chrono::milliseconds(800), 1, {}, 10});
    auto late = std::make_shared<Outcome>();
    ASSERT_TRUE(server->request(std::make_shared<SnapshotRequest>("hc2505", late)));
    ASSERT_TRUE(waitUntil([&] { return late->count() > 0; }));
    EXPECT_EQ(late->first(), (std::pair<uint32_t, std::wstring>{QRE_TIMEOUT, L"超时"}));
    ASSERT_TRUE(waitUntil([&] { return snapshot("hc2505") != nullptr; }));
    EXPECT_EQ(snapshot("hc2505")->quoteSource, QS_VEXO_REPLY);
    EXPECT_EQ(late->count(), 1u);
}

// An idle connection sends keep-alives; a request frame postpones the next one.
TEST_F(QuoteServerTest, AnIdleConnectionSendsKeepAlives) {
    TimingProfile::getInstance().quoteKeepAlivePeriod = std::chrono::milliseconds(50);
    vxsim::SimQuoteServer& sim = addServer();
    ASSERT_TRUE(startAndLogIn());
    EXPECT_TRUE(waitUntil([&] { return sim.requestCount(QFT_KeepAlive) >= 2; }));
    EXPECT_EQ(sim.lastPayload(QFT_KeepAlive), "");
    EXPECT_TRUE(server->isLogined());
}
