// The trader binding against the simulated broker: connect, authenticate, log
// in, reconnect and release; the request queue's order, bounds, resends and
// time-outs as the front sees them.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Halvane/Logs/Logs.h"
#include "e2e/TestAccount.h"
#include "support/TestSupport.h"

using namespace vxtest;
using trade_requests::QryTradingAccount;

namespace {

// Takes the field by reference so that sizeof gives the length of the whole char array; passed by
// value it would decay to a pointer.
template <class Rec>
std::string text(const Rec& field) {
    // strnlen stops at the array's end, so a field filled to its last byte without a terminator is
    // still read within bounds.
    return std::string(field, strnlen(field, sizeof field));
}

// A bank-to-futures transfer as the transfer dialog queues it: a time-out does
// not say whether the money moved.
using Transfer = TradeRequestT0<204, &CTP_677::CThostFtdcTraderApi::ReqFromBankToFutureByFuture>;

}  // namespace

TEST_F(TradeBaseFixture, ConnectAuthenticatesThenLogsInWithTheServersFields) {
    makeAccount();
    // Made before the login, since the capture holds just what is written while it lives.
    RecordCapture records;
    ASSERT_TRUE(loginAndWait());
    EXPECT_EQ(records.count("[CTP Trade] (1,u1) Login ..."), 1);
    EXPECT_EQ(records.count("[CTP Trade] ver:v6.7.7_20240607 15:51:36.7347 user:u1 addr:" + front.address() +
                            " Connect ..."),
              1);
    EXPECT_EQ(records.count("[CTP Trade] u1 Logined 20240612, "), 1);
    auto auth = receivedOf("ReqAuthenticate");
    auto login = receivedOf("ReqUserLogin");
    // The sizes are asserted, not just expected, because the next lines index element 0.
    ASSERT_EQ(auth.size(), 1u);
    ASSERT_EQ(login.size(), 1u);
    auto a = auth[0].as<CTP_677::CThostFtdcReqAuthenticateField>();
    EXPECT_EQ(text(a.BrokerID), "9999");
    EXPECT_EQ(text(a.UserID), "u1");
    EXPECT_EQ(text(a.UserProductInfo), "halvane");
    EXPECT_EQ(text(a.AuthCode), "0000000000000000");
    EXPECT_EQ(text(a.AppID), "client_halvane_1.0");
    auto l = login[0].as<CTP_677::CThostFtdcReqUserLoginField>();
    EXPECT_EQ(text(l.BrokerID), "9999");
    EXPECT_EQ(text(l.UserID), "u1");
    EXPECT_EQ(text(l.Password), "secret");
    EXPECT_EQ(text(l.UserProductInfo), "halvane");
    // Login and authentication both carry request id 0, unlike the queued requests, whose ids
    // later tests compare.
    EXPECT_EQ(login[0].requestId, 0);
    EXPECT_EQ(auth[0].requestId, 0);
    EXPECT_NE(account->getSessionId(), 0);
    EXPECT_TRUE(account->hasApi());
    // The flow folder is named by the account's id.
    EXPECT_TRUE(std::filesystem::is_directory(std::string(PathConfig::getInstance().dirCacheA()) + "/1"));
}

// The broker id field holds eleven bytes with its terminator, so of "12345678901" the ten
// characters "1234567890" fit and the last "1" is cut.
TEST_F(TradeBaseFixture, ElevenCharacterBrokerIdIsSentAsItsFirstTen) {
    makeAccount("12345678901");
    account->login();
    ASSERT_TRUE(eventually([&] { return countOf("ReqUserLogin") == 1; }));
    // Authentication goes out before the login, so once the login has arrived element 0 exists in
    // both lists.
    EXPECT_EQ(text(receivedOf("ReqAuthenticate")[0].as<CTP_677::CThostFtdcReqAuthenticateField>().BrokerID),
              "1234567890");
    EXPECT_EQ(text(receivedOf("ReqUserLogin")[0].as<CTP_677::CThostFtdcReqUserLoginField>().BrokerID),
              "1234567890");
}

// With this library the login is a single ReqUserLoginSM: no ReqAuthenticate comes before it, and
// the app id travels in the login record itself, beside the broker's name.
TEST_F(TradeBaseFixture, SmBuildLogsInWithTheCertificateRecord) {
    makeAccount("9999", SIMCTPTRADER_677SM);
    ASSERT_TRUE(loginAndWait());
    EXPECT_EQ(countOf("ReqAuthenticate"), 0u);
    auto sm = receivedOf("ReqUserLoginSM");
    ASSERT_EQ(sm.size(), 1u);
    auto rec = sm[0].as<CTP_677_SM::CThostFtdcReqUserLoginSMField>();
    EXPECT_EQ(text(rec.BrokerName), "模拟期货");
    EXPECT_EQ(text(rec.AppID), "client_halvane_1.0");
    EXPECT_EQ(text(rec.Password), "secret");
}

TEST_F(TradeBaseFixture, StartupQueriesLeaveInKindOrderWhateverTheQueuingOrder) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    {
        // Queued in one go, as the account does after its login.
        std::lock_guard lock(account->apiLock());
        using namespace trade_requests;
        // The lock is held over the whole block, so the queue is complete before one of these can
        // be picked. Were the money query taken before the others arrived, it would leave first
        // and the order would prove nothing.
        account->addRequest<QryTradingAccount>();
        account->addRequest<QryOptionSelfClose>();
        account->addRequest<QrySettlementInfoConfirm>();
        account->addRequest<QryExecOrder>();
        account->addRequest<QryInvestorPosition>();
        account->addRequest<QryOrder>();
        account->addRequest<QryInvestor>();
        account->addRequest<QryTrade>();
        account->addRequest<QryBrokerTradingParams>();
    }
    // The self-close query is expected last, so its arrival means the other eight are already in
    // the front's list.
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryOptionSelfClose") == 1; }));
    std::vector<std::string> order;
    // rfind with position 0 is a prefix test; it leaves out the authentication and the login,
    // which the front also recorded.
    for (auto& r : front.received())
        if (r.name.rfind("ReqQry", 0) == 0) order.push_back(r.name);
    EXPECT_EQ(order, (std::vector<std::string>{"ReqQryBrokerTradingParams", "ReqQryOrder", "ReqQryTrade",
                                               "ReqQryInvestor", "ReqQryInvestorPosition",
                                               "ReqQrySettlementInfoConfirm", "ReqQryTradingAccount",
                                               "ReqQryExecOrder", "ReqQryOptionSelfClose"}));
}

TEST_F(TradeBaseFixture, SixthWaitingMoneyQueryDropsTheOldest) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    // Another request stays in flight while the six wait.
    front.delay("ReqQryInvestor", 200);
    // Keeps the request objects so that their ids can be compared with what the front received.
    std::vector<TradeRequestPtr> queued;
    {
        std::lock_guard lock(account->apiLock());
        account->addRequest<trade_requests::QryInvestor>();
    }
    // Once the front has it, this request is the current one and no longer counts among the
    // waiting.
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryInvestor") == 1; }));
    {
        std::lock_guard lock(account->apiLock());
        for (int i = 0; i < 6; ++i) {
            queued.push_back(std::make_shared<QryTradingAccount>());
            account->addRequestUnsafe(queued.back());
        }
        // Six went in and five remain: the bound is applied while queuing, before anything is
        // sent.
        EXPECT_EQ(account->waitingCount(), 5u);
    }
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryTradingAccount") == 5; }));
    // Half a request window more, in which a sixth query would show up if it had only been late.
    std::this_thread::sleep_for(kTimeout / 2);
    auto sent = receivedOf("ReqQryTradingAccount");
    ASSERT_EQ(sent.size(), 5u);
    // Shifted by one because queued[0] was dropped: sent[0] pairs with queued[1], and sent[4] with
    // queued[5].
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sent[i].requestId, queued[i + 1]->requestId());
}

TEST_F(TradeBaseFixture, FlowControlRefusalIsSentAgainAfterThePause) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    // Three refusals with -3, the trader library's return value for too many requests per second;
    // the fourth send is let through.
    ASSERT_TRUE(front.refuse("ReqQryTradingAccount", -3, 3));
    ASSERT_TRUE(account->addRequest<QryTradingAccount>());
    ASSERT_TRUE(account->waitFor("OnRspQryTradingAccount"));
    auto sends = account->sends();
    // One first send and three resends. beforeSend notes queued requests only, so the login is not
    // among them.
    ASSERT_EQ(sends.size(), 4u);
    EXPECT_FALSE(sends[0].resend);
    for (size_t i = 1; i < sends.size(); ++i) {
        EXPECT_TRUE(sends[i].resend);
        // Each gap is at least 60 ms, so the fourth send leaves 180 ms or more after the first.
        EXPECT_GE(sends[i].at - sends[i - 1].at, kResend);
    }
    // Refusals never leave the library: the front saw the one send that went.
    EXPECT_EQ(countOf("ReqQryTradingAccount"), 1u);
    // 237 is the kind number of the money query; a refused send must not be counted as an
    // unanswered one.
    EXPECT_EQ(account->count("timeout 237"), 0);
}

TEST_F(TradeBaseFixture, SilentQueryIsSentFourTimesThenDropped) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    RecordCapture records;
    front.ignore("ReqQryTradingAccount", -1);
    // Made by hand rather than through addRequest<>, so that the test keeps the object and can
    // compare its id.
    auto request = std::make_shared<QryTradingAccount>();
    {
        std::lock_guard lock(account->apiLock());
        account->addRequestUnsafe(request);
    }
    // Four windows of 1000 ms have to pass one after another, so the limit is raised to 12 s from
    // the default 10 s.
    ASSERT_TRUE(account->waitFor("timeout 237", 4, kTimeout * 12));
    // The time-out is noted from inside the hook, when the request may still be current; its
    // removal is therefore polled for.
    ASSERT_TRUE(eventually([&] { return !account->getCurrentRequest(0); }));
    auto sent = receivedOf("ReqQryTradingAccount");
    ASSERT_EQ(sent.size(), 4u);
    // A resend keeps the request's id, so an answer to an earlier send would still match it.
    for (auto& s : sent) EXPECT_EQ(s.requestId, request->requestId());
    // The first three time-outs write this record and lead to a resend; the fourth writes the "3
    // times" one and drops the request. Neither text contains the other, so the two counts stay
    // apart.
    EXPECT_EQ(records.count("[CTP Trade] req timeout 237"), 3);
    EXPECT_EQ(records.count("[CTP Trade] req timeout 3 times 237"), 1);
    // Dropped while logged in: the account stays connected and the queue goes on.
    EXPECT_TRUE(account->isLogined());
    ASSERT_TRUE(account->addRequest<trade_requests::QryInvestor>());
    EXPECT_TRUE(eventually([&] { return countOf("ReqQryInvestor") == 1; }));
}

TEST_F(TradeBaseFixture, BrokerFlowControlErrorNinetySendsTheSameRequestAgain) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    front.failWith("ReqQryTradingAccount", 90, "查询未就绪，请稍后重试");
    auto request = std::make_shared<QryTradingAccount>();
    {
        std::lock_guard lock(account->apiLock());
        account->addRequestUnsafe(request);
    }
    ASSERT_TRUE(account->waitFor("OnRspQryTradingAccount"));
    auto sent = receivedOf("ReqQryTradingAccount");
    // The first send got error 90 and the second a normal answer.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].requestId, request->requestId());
    EXPECT_TRUE(eventually([&] { return !account->getCurrentRequest(0); }));
    // Error 90 is handled as "try again", so the failure hook stays silent.
    EXPECT_EQ(account->count("failed 237"), 0);
}

// Any other general error closes the request it names, without a resend.
TEST_F(TradeBaseFixture, BrokerGeneralErrorClosesTheRequest) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    front.failWith("ReqQryTradingAccount", 4101, "查询失败");
    // The length before the request tells the new records from those of earlier tests.
    const size_t logged = Logs::getInstance().ordinary().size();
    ASSERT_TRUE(account->addRequest<QryTradingAccount>());
    // Both conditions are needed: without the arrival count, an empty current slot could also mean
    // that the request has not been sent yet.
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryTradingAccount") == 1 && !account->getCurrentRequest(0); }));
    // Three resend pauses, 180 ms, enough for a resend to show.
    std::this_thread::sleep_for(kResend * 3);
    EXPECT_EQ(countOf("ReqQryTradingAccount"), 1u);
    // The request's own record; the account adds its broker-error record (200) beside it.
    ASSERT_GT(Logs::getInstance().ordinary().size(), logged);
    Logs::LogMsgPtr record;
    // Row 0 is the newest, so the new records are the first size - logged rows: with 10 before and
    // 12 now, rows 0 and 1 are looked at. The type filter skips the account's own record.
    for (size_t i = 0; i + logged < Logs::getInstance().ordinary().size() && !record; ++i)
        if (auto r = Logs::getInstance().ordinary().at(i); r && r->type == 237) record = r;
    ASSERT_TRUE(record);
    EXPECT_NE(record->text.find(L"查询失败"), std::wstring::npos);
}

// Unlike a query, a transfer that got no answer may have been carried out, and a second send could
// move the money twice. One time-out therefore ends it, where a query gets three resends.
TEST_F(TradeBaseFixture, TimedOutTransferIsNeverSentAgain) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    RecordCapture records;
    front.ignore("ReqFromBankToFutureByFuture", -1);
    ASSERT_TRUE(account->addRequest<Transfer>());
    ASSERT_TRUE(account->waitFor("timeout 204"));
    ASSERT_TRUE(eventually([&] { return !account->getCurrentRequest(0); }));
    // Three more windows: no resend, no second report.
    std::this_thread::sleep_for(kTimeout * 3);
    EXPECT_EQ(countOf("ReqFromBankToFutureByFuture"), 1u);
    EXPECT_EQ(account->count("timeout 204"), 1);
    EXPECT_EQ(records.count("[CTP Trade] req timeout 204"), 1);
    // The queue goes on with the next request.
    ASSERT_TRUE(account->addRequest<trade_requests::QryInvestor>());
    EXPECT_TRUE(eventually([&] { return countOf("ReqQryInvestor") == 1; }));
}

// An answer that matches no request still shows the front is alive.
TEST_F(TradeBaseFixture, UnrelatedAnswerOnlyDelaysTheCurrentRequestsTimeout) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    front.ignore("ReqQryInvestorPosition", -1);
    ASSERT_TRUE(account->addRequest<trade_requests::QryInvestorPosition>());
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryInvestorPosition") == 1; }));
    auto current = account->getCurrentRequest(0);
    ASSERT_TRUE(current);
    // 600 ms of the 1000 ms window pass before the unrelated answer.
    std::this_thread::sleep_for(kTimeout * 3 / 5);
    const auto answeredAt = Clock::now();
    // Called directly on the test's thread, without the front, for a query that was never made.
    account->OnRspQryTransferBank(nullptr, nullptr, 0, true);
    EXPECT_EQ(account->getCurrentRequest(0), current);
    ASSERT_TRUE(account->waitFor("timeout 220"));
    // The window starts again at the answer, so the time-out comes no earlier than about 1600 ms
    // after the send instead of 1000 ms.
    EXPECT_GE(account->firstAt("timeout 220") - answeredAt, kTimeout);
}

TEST_F(TradeBaseFixture, ReactionThatQueuesOnTheSameAccountDoesNotDeadlock) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    // A request whose own answer hook queues another one, so addRequest runs while the binding is
    // still handling the answer.
    struct Chained : QryTradingAccount {
        // Weak, because the account holds its queued requests: a strong pointer back would keep
        // both alive.
        std::weak_ptr<TestAccount> account;
        void onRspData(void*, CThostFtdcRspInfoField*, bool isLast) override {
            if (auto a = account.lock(); a && isLast) a->addRequest<trade_requests::QryInvestor>();
        }
    };
    auto first = std::make_shared<Chained>();
    first->account = account;
    {
        std::lock_guard lock(account->apiLock());
        account->addRequestUnsafe(first);
    }
    EXPECT_TRUE(eventually([&] { return countOf("ReqQryInvestor") == 1; }));
}

TEST_F(TradeBaseFixture, ErrorAnswerClosesTheRequestAndNonLastErrorKeepsIt) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    // Leaves the request open, so that only the answers made by hand below can close it.
    front.ignore("ReqQryTradingAccount", -1);
    auto request = std::make_shared<QryTradingAccount>();
    {
        std::lock_guard lock(account->apiLock());
        account->addRequestUnsafe(request);
    }
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryTradingAccount") == 1; }));
    CThostFtdcRspInfoField info{};
    info.ErrorID = 31;
    // The message fills its array to the last byte, so whoever reads it must go by the array's
    // size.
    std::memset(info.ErrorMsg, 'x', sizeof info.ErrorMsg);  // no terminator
    AssertCounter asserts;
    // A stale id matches nothing.
    account->OnRspQryTradingAccount(nullptr, &info, request->requestId() + 1, true);
    EXPECT_EQ(account->getCurrentRequest(0), request);
    // An error on a non-last answer is an assertion; the request stays.
    account->OnRspQryTradingAccount(nullptr, &info, request->requestId(), false);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(account->getCurrentRequest(0), request);
    // The same error with the last flag set closes the request.
    account->OnRspQryTradingAccount(nullptr, &info, request->requestId(), true);
    EXPECT_FALSE(account->getCurrentRequest(0));
    // A late answer for the closed request changes nothing.
    account->OnRspQryTradingAccount(nullptr, nullptr, request->requestId(), true);
    EXPECT_FALSE(account->getCurrentRequest(0));
}

TEST_F(TradeBaseFixture, DropReconnectsAfterThePause) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    // Taken before the drop, so the measured time covers the whole pause.
    const auto dropAt = Clock::now();
    front.disconnectAll();
    ASSERT_TRUE(account->waitFor("logout logined"));
    ASSERT_TRUE(account->waitFor("logined", 2));
    // The index counts from 0: 1 is the second connection, the one after the drop.
    auto auth = account->firstAt("OnFrontConnected", 1);
    EXPECT_GE(auth - dropAt, kReconnect);
    EXPECT_EQ(countOf("ReqAuthenticate"), 2u);
}

TEST_F(TradeBaseFixture, TwoReconnectRequestsWithinThePauseConnectOnce) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    const auto firstAt = Clock::now();
    account->reconnectLater();
    // The second call falls 100 ms into the 300 ms pause, while the first is still pending.
    std::this_thread::sleep_for(kReconnect / 3);
    account->reconnectLater();
    ASSERT_TRUE(account->waitFor("logined", 2));
    // Two more pauses, in which a second reconnect would show if the later call had started its
    // own.
    std::this_thread::sleep_for(kReconnect * 2);
    // One connection from the login and one for both calls together.
    EXPECT_EQ(account->count("OnFrontConnected"), 2);
    EXPECT_EQ(countOf("ReqAuthenticate"), 2u);
    // Counted from the first request, not the second.
    EXPECT_LT(account->firstAt("OnFrontConnected", 1) - firstAt, kReconnect + kReconnect / 3 + kWatchdog);
}

TEST_F(TradeBaseFixture, SilentFrontFiresTheWatchdogThenConnectsAgain) {
    makeAccount();
    front.setSilent(true);
    const auto start = Clock::now();
    account->login();
    ASSERT_TRUE(account->waitFor("onConnectTimeout"));
    EXPECT_GE(account->firstAt("onConnectTimeout") - start, kWatchdog);
    ASSERT_TRUE(account->waitFor("logout"));
    // The front answers again only after the watchdog has released the first attempt, so the login
    // below must come from a new one.
    front.setSilent(false);
    ASSERT_TRUE(account->waitFor("logined", 1, ms(20000)));
    // At least two, not exactly two: a further attempt may have started while the front was still
    // silent.
    EXPECT_GE(account->count("connecting"), 2);
}

TEST_F(TradeBaseFixture, AuthenticationErrorRetriesAfterThePause) {
    makeAccount();
    // The error answer is used up by the first authentication; the second is answered normally and
    // leads to the login.
    front.answer("ReqAuthenticate", "OnRspAuthenticate", {}, 63, "认证码错误");
    account->login();
    ASSERT_TRUE(account->waitFor("logined"));
    EXPECT_EQ(countOf("ReqAuthenticate"), 2u);
    // The answer is noted before the account handles it and the connection after, so the span
    // between the notes holds the full pause.
    EXPECT_GE(account->firstAt("OnFrontConnected", 1) - account->firstAt("OnRspAuthenticate"), kReconnect);
}

TEST_F(TradeBaseFixture, LoginErrorStopsForGood) {
    makeAccount();
    front.answer("ReqUserLogin", "OnRspUserLogin", {}, 3, "不合法的登录");
    account->login();
    // TestAccount notes this and then calls stop(), which is what rules out a reconnect.
    ASSERT_TRUE(account->waitFor("login failed"));
    // Three pauses let that stop finish and would bring out a reconnect if one had been scheduled.
    std::this_thread::sleep_for(kReconnect * 3);
    EXPECT_EQ(countOf("ReqAuthenticate"), 1u);
    EXPECT_FALSE(account->isStarted());
    EXPECT_FALSE(account->hasApi());
}

TEST_F(TradeBaseFixture, SecondConnectWhileAnInstanceExistsMakesNoSecondOne) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    RecordCapture records;
    // The qualified call goes past TestAccount's override straight to the binding. It returns null
    // here too, so the refusal shows only in the record and in the connection count.
    EXPECT_EQ(account->TradeBase::connecting("acc1"), nullptr);
    EXPECT_EQ(records.count("API 没有正确释放"), 1);
    EXPECT_EQ(front.connectionCount(), 1u);
}

// A connect asked while another thread lets the last session go waits until
// that release has ended, then connects anew. Before, it connected as soon as
// the instance was gone, and the release's tail joined the new session's
// request worker for ever (a hung test in CI).
TEST_F(TradeBaseFixture, AConnectWaitsForTheReleaseUnderWayAndConnectsAnew) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    RecordCapture records;
    std::promise<void> underWay;
    // Runs on the releasing thread, before the release notes its logout.
    account->logoutHook = [&] {
        // A promise can be set only once, so this hook must not run for a second release.
        underWay.set_value();
        // The tail stays open until the connect was asked, and a little longer
        // so that a connect which did not wait would be through by then.
        EXPECT_TRUE(eventually([&] { return records.count("[CTP Trade] (acc1,u1) Login ...") == 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    std::thread letGo([&] { account->releaseApi(); });
    // From here the release is surely under way and held open by the hook, so the connect below
    // meets it in the middle.
    underWay.get_future().wait();
    EXPECT_EQ(account->TradeBase::connecting("acc1"), nullptr);
    // The logout is noted after the hook returns, so finding it as soon as connecting() is back
    // proves that the connect waited for the release.
    EXPECT_EQ(account->count("logout logined"), 1) << "the connect went ahead inside the release";
    letGo.join();
    account->logoutHook = nullptr;  // the new session's release at the end is plain
    // This record would mean that the connect had found the old instance still there.
    EXPECT_EQ(records.count("API 没有正确释放"), 0);
    EXPECT_TRUE(account->hasApi());
    EXPECT_TRUE(eventually([&] { return countOf("ReqUserLogin") == 2u; })) << "the new session did not log in";
}

// login() was never called, so the binding is not started: connecting() hands back kNotStarted at
// once, writes no record and makes no instance.
TEST_F(TradeBaseFixture, StoppedBindingRefusesToConnect) {
    makeAccount();
    RecordCapture records;
    EXPECT_EQ(std::wstring(account->TradeBase::connecting("acc1")), TradeBase::kNotStarted);
    EXPECT_EQ(records.text(), "");
    EXPECT_FALSE(account->hasApi());
}

// The failure hook is for requests the queue gave up on; a request dropped with
// the instance hears its own failure answer instead (the transfer tests).
TEST_F(TradeBaseFixture, ReleaseEmptiesTheQueueWithoutTheFailureHook) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    // Without an answer this query stays current, which keeps the three money queries behind it
    // waiting; three is below the bound of five, so none is dropped early.
    front.ignore("ReqQryInvestor", -1);
    {
        std::lock_guard lock(account->apiLock());
        account->addRequest<trade_requests::QryInvestor>();
        for (int i = 0; i < 3; ++i) account->addRequest<QryTradingAccount>();
    }
    // Makes sure that stop() meets both cases, one request in flight and three still waiting.
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryInvestor") == 1; }));
    account->stop();
    EXPECT_EQ(account->waitingCount(), 0u);
    EXPECT_FALSE(account->getCurrentRequest(0));
    // 219 is the kind of the query in flight, 237 that of the waiting ones; neither reaches the
    // failure hook.
    EXPECT_EQ(account->count("failed 219"), 0);
    EXPECT_EQ(account->count("failed 237"), 0);
    EXPECT_EQ(account->count("logout logined"), 1);
    // Without an instance nothing is queued.
    EXPECT_FALSE(account->addRequest<QryTradingAccount>());
}
