// The login lifecycle of real accounts against the simulated trade front:
// start-up queries, money, settlement, refusals, retries, reconnects and the
// new trading day.

#include <cstring>
#include <thread>

#include "Account/e2e/AccountSimFixture.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "VXQuotation/CodeInfos.h"
#include "Trade/VXTrade/Account/AccountMgr.h"

namespace vxtest {
namespace {

using LifecycleTest = AccountSimFixture;

// Stops at the first zero byte or after N characters, whichever comes first, so a field filled to
// its last byte without a terminator is not read past its end.
template <size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Both the whole text and the error flag must match; a record with the right words but the wrong
// flag does not count. An empty list gives false.
bool hasText(const std::vector<Logs::LogMsgPtr>& recs, const std::wstring& text, bool isError) {
    for (const auto& r : recs)
        if (r->text == text && r->isError == isError) return true;
    return false;
}

TEST_F(LifecycleTest, TwoAccountsLogInRunTheStartupQueriesInKindOrderAndGetTheirMoney) {
    auto a1 = makeAccount(2, "u1");
    auto a2 = makeAccount(3, "u2");
    a1->login();
    a2->login();
    ASSERT_TRUE(waitLogined(*a1));
    ASSERT_TRUE(waitLogined(*a2));
    ASSERT_TRUE(waitEvent(*a1, kMsgMoneyChanged));
    ASSERT_TRUE(waitEvent(*a2, kMsgMoneyChanged));
    // The money events do not tell whether the settlements have arrived, so they are waited for
    // separately, one for each account.
    ASSERT_TRUE(eventually([&] { return app.settlements().size() == 2; }));

    // The queue sends the lowest kind first: the trading parameters (214) lead,
    // the self-close query (240) ends the chain.
    const std::vector<std::string> chain = {
        "ReqQryBrokerTradingParams", "ReqQryOrder", "ReqQryTrade", "ReqQryInvestorPositionDetail",
        "ReqQryInvestorPositionCombineDetail", "ReqQryInvestor", "ReqQryInvestorPosition",
        "ReqQrySettlementInfoConfirm", "ReqQryNotice", "ReqQryTradingNotice", "ReqQryTradingAccount",
        "ReqQryExecOrder", "ReqQryOptionSelfClose"};
    for (const auto& a : {a1, a2}) {
        // The request count covers both sessions, hence 2 and not 1. An empty queue proves little
        // by itself, as it is also empty before the chain has been queued; the last query having
        // gone out shows that the chain ran through.
        ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && countOf("ReqQryOptionSelfClose") == 2; }));
        // Selecting by session id separates the two accounts, whose requests may interleave at the
        // front.
        std::vector<std::string> sent = sessionRequests(a->getSessionId());
        // The first account to log in also downloads the instrument list.
        std::erase_if(sent, [](const std::string& n) {
            return n.rfind("ReqQry", 0) != 0 || n == "ReqQryExchange" || n == "ReqQryProduct" ||
                   n == "ReqQryInstrument";
        });
        // The vectors are compared whole, so a missing, doubled or misplaced query fails here, not
        // just a wrong first or last one.
        EXPECT_EQ(sent, chain) << a->getUserId();
        EXPECT_DOUBLE_EQ(a->getMoneyInfo().get(MoneyInfo::kPreBalance), 1000000);
        EXPECT_EQ(a->getTradingDay(), 20240612);
        EXPECT_TRUE(hasText(recordsOfType(*a, 3301), L"登录成功", false));
    }
    for (const auto& s : app.settlements()) EXPECT_FALSE(s.automatically) << s.userId;
    // Logging in and querying the confirmation leave the date at 0; the explicit confirmation
    // below moves it to 20240612.
    EXPECT_EQ(a1->getSettlementConfirmDate(), 0);

    a1->confirmSettlementInfo();
    ASSERT_TRUE(eventually([&] { return !recordsOfType(*a1, 201).empty(); }));
    EXPECT_EQ(countOf("ReqSettlementInfoConfirm"), 1u);
    EXPECT_EQ(recordsOfType(*a1, 201).back()->text, L"确认结算单：20240612");
    EXPECT_EQ(a1->getSettlementConfirmDate(), 20240612);
}

// A confirmation answer older than the known one never moves it back.
TEST_F(LifecycleTest, AnOlderSettlementConfirmationKeepsTheStoredDate) {
    auto a = makeAccount(2, "u1");
    a->login();
    ASSERT_TRUE(waitLogined(*a));
    a->confirmSettlementInfo();
    ASSERT_TRUE(eventually([&] { return a->getSettlementConfirmDate() == 20240612; }));
    // The zeroed record is the scripted answer to the second confirmation. The first one above has
    // already stored 20240612, so 20240101 arrives as the older date.
    CTP_677::CThostFtdcSettlementInfoConfirmField older{};
    std::strcpy(older.BrokerID, "9999");
    std::strcpy(older.InvestorID, "u1");
    std::strcpy(older.ConfirmDate, "20240101");
    // The size is passed explicitly because the record is full of zero bytes; a string built from
    // the pointer alone would end at the first of them.
    front.answer("ReqSettlementInfoConfirm", "OnRspSettlementInfoConfirm",
                 {std::string(reinterpret_cast<const char*>(&older), sizeof older)});
    // Taken as a baseline, so that only assert lines written from here on are counted.
    const int assertsBefore = diag->count("assert");
    a->confirmSettlementInfo();
    // The second 201 record shows that the older answer has been handled. Without this wait the
    // date check below could pass before the answer came in.
    ASSERT_TRUE(eventually([&] { return recordsOfType(*a, 201).size() == 2; }));
    EXPECT_EQ(a->getSettlementConfirmDate(), 20240612);
    // The record names the date that was kept, not the 20240101 of the answer.
    EXPECT_EQ(recordsOfType(*a, 201).back()->text, L"确认结算单：20240612");
    EXPECT_GE(diag->count("assert") - assertsBefore, 1);
}

TEST_F(LifecycleTest, WrongPasswordIsRecordedOnceAndNotRetried) {
    auto a = makeAccount(2, "u1", "wrong");
    a->login();
    ASSERT_TRUE(eventually([&] { return !a->isStarted(); }));
    // Longer than a reconnect pause: a retry would have shown by now.
    std::this_thread::sleep_for(kReconnect * 2);
    EXPECT_EQ(countOf("ReqUserLogin"), 1u);
    EXPECT_FALSE(a->isLogined());
    EXPECT_FALSE(a->hasApi());
    const auto errors = recordsOfType(*a, 100);
    // One record for the one refusal: stopping the account adds no second error under this type.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0]->isError);
    // Searched as a part of the text, so the record may hold more than the broker's own message.
    EXPECT_NE(errors[0]->text.find(L"不合法的登录"), std::wstring::npos);
}

TEST_F(LifecycleTest, AuthenticateRefusalIsRetriedAfterThePause) {
    // The scripted refusal, error 63, is used up by the first attempt; the second gets the front's
    // normal answer. That makes two authentications but a single login request, because the
    // refused attempt does not get as far as the login.
    front.answer("ReqAuthenticate", "OnRspAuthenticate", {}, 63, "客户端认证失败");
    auto a = makeAccount(2, "u1");
    a->login();
    ASSERT_TRUE(waitLogined(*a));
    EXPECT_EQ(countOf("ReqAuthenticate"), 2u);
    EXPECT_EQ(countOf("ReqUserLogin"), 1u);
    EXPECT_EQ(recordsOfType(*a, 105).size(), 1u);
}

TEST_F(LifecycleTest, SilentFrontTripsTheWatchdogAndTheAccountConnectsAgain) {
    front.setSilent(true);
    auto a = makeAccount(2, "u1");
    a->login();
    // Two connect attempts: the watchdog gave the first up.
    ASSERT_TRUE(eventually([&] { return diag->count("Connect ...") >= 2; }));
    EXPECT_FALSE(a->isLogined());
    // There is no second call of login() here: the account's own retry has to find the front
    // answering again.
    front.setSilent(false);
    ASSERT_TRUE(waitLogined(*a));
}

TEST_F(LifecycleTest, ErrorNinetyOnAQuerySendsItAgainWithoutARecord) {
    auto a = makeAccount(2, "u1");
    a->login();
    ASSERT_TRUE(waitEvent(*a, kMsgMoneyChanged));
    // The start-up chain contains a money query of its own. It must be finished before the
    // baselines are taken, or its request would be counted as a resend.
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && countOf("ReqQryOptionSelfClose") == 1; }));
    const size_t before = countOf("ReqQryTradingAccount");
    const size_t recordsBefore = records(*a).size();
    front.failWith("ReqQryTradingAccount", 90, "CTP:查询未就绪，请稍后重试");
    a->queryMoney();
    ASSERT_TRUE(waitEvent(*a, kMsgMoneyChanged, 1));
    // Two more than before: the query refused with error 90 and its resend.
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryTradingAccount") == before + 2; }));
    // Three resend pauses leave room for a surplus third request to show up before the count is
    // checked again.
    std::this_thread::sleep_for(kResend * 3);
    EXPECT_EQ(countOf("ReqQryTradingAccount"), before + 2);
    EXPECT_EQ(records(*a).size(), recordsBefore);
}

// A request the front leaves unanswered is told to the user under its kind.
TEST_F(LifecycleTest, ARequestTimeOutIsRecordedUnderItsKind) {
    auto a = makeAccount(2, "u1");
    a->login();
    ASSERT_TRUE(waitEvent(*a, kMsgMoneyChanged));
    // A request already sent is no longer waiting, so the current request is checked as well. The
    // time limit is shortened only after this point; otherwise the 150 ms would also apply to the
    // start-up queries.
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
    TimingProfile::getInstance().tradeRequestTimeout = ms(150);
    front.ignore("ReqQryTradingAccount");
    a->queryMoney();
    ASSERT_TRUE(eventually([&] { return !recordsOfType(*a, 237).empty(); }));
    // 237 is the kind of the money query, and it serves both as the record's type and as the ID in
    // the text.
    EXPECT_EQ(recordsOfType(*a, 237)[0]->text, L"超时 ID=237");
    EXPECT_TRUE(recordsOfType(*a, 237)[0]->isError);
}

TEST_F(LifecycleTest, AQueryTheQueueRefusesStopsTheChainAndTheAccountReconnects) {
    auto a = makeAccount(2, "u1");
    // Setting the flag without login() leaves the account wanted but unconnected, which is also
    // the state the reconnect timer picks up at the end of the test.
    a->setStarted(true);  // wanted, but no library instance yet: the queue refuses
    a->startQueries();
    // Read without waiting: the refusal has to be recorded by the time startQueries() returns.
    const auto first = recordsOfType(*a, 214);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->text, L"发送失败");
    // These are the other twelve kinds of the chain. A chain that went on after the refusal of 214
    // would leave a record under one of them.
    for (int kind : {215, 239, 240, 216, 217, 218, 220, 237, 219, 221, 225, 226})
        EXPECT_TRUE(recordsOfType(*a, kind).empty()) << kind;
    // The reconnect timer logs it in.
    ASSERT_TRUE(waitLogined(*a));
}

TEST_F(LifecycleTest, ADroppedFrontIsReportedAndTheSameDayReconnectIsNoNewDay) {
    auto a = makeAccount(2, "u1");
    a->login();
    ASSERT_TRUE(waitLogined(*a));
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && countOf("ReqQryOptionSelfClose") == 1; }));
    front.disconnectAll();
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedOut));
    // The drop is recorded under 3301, the type of the login success, but flagged as an error.
    EXPECT_TRUE(hasText(recordsOfType(*a, 3301), AccountBase::kDisconnectedText, true));
    // The second chain's last query leaves after every event of the login.
    ASSERT_TRUE(eventually([&] { return countOf("ReqUserLogin") == 2 && countOf("ReqQryOptionSelfClose") == 2; }));
    auto ids = accountEvents(*a);
    // The count covers the whole run, so the first login, which sets the day initially, must not
    // post 1058 either.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1058u), 0);
    // The last known money stays while logged out.
    EXPECT_DOUBLE_EQ(a->getMoneyInfo().get(MoneyInfo::kPreBalance), 1000000);
}

TEST_F(LifecycleTest, ANewTradingDayAtLoginPosts1058FirstAndEmptiesTheRateCaches) {
    auto a = makeAccount(2, "u1");
    a->login();
    ASSERT_TRUE(waitLogined(*a));
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && countOf("ReqQryOptionSelfClose") == 1; }));
    CodeKey key = CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410");
    auto rateEvents = [&] {
        const auto e = accountEvents(*a);
        return std::count(e.begin(), e.end(), 1035u);
    };
    const auto ratesBefore = rateEvents();
    // The first request finds nothing and returns null, but it sets off the query that brings the
    // rate. This fills the cache, so that the zero count at the end means something.
    EXPECT_EQ(a->getMarginRate(key, '1'), nullptr);
    // The rate is stored just before its 1035 goes out: wait for both, so
    // that no late 1035 lands among the day's events.
    ASSERT_TRUE(eventually([&] { return a->getMarginRate(key, '1') != nullptr && rateEvents() > ratesBefore; }));
    // Events up to this index belong to the old day and are cut off below.
    const size_t eventsBefore = accountEvents(*a).size();

    // The day is changed before the drop, so that the login following it already receives
    // 20240613.
    front.setTradingDay("20240613");
    front.disconnectAll();
    // The flag alone could still be set from the first session; the second login request rules
    // that out.
    ASSERT_TRUE(eventually([&] { return countOf("ReqUserLogin") == 2 && a->isLogined(); }));
    EXPECT_EQ(a->getTradingDay(), 20240613);
    // The logged-in flag is set just before the day's events go out.
    std::vector<uint32_t> ids;
    const std::vector<uint32_t> dayEvents = {kMsgNewTradingDay,    kMsgOrdersChanged,    kMsgExecOrdersChanged,
                                             kMsgPositionsQueried, kMsgPositionsChanged, kMsgTradesChanged,
                                             kMsgForQuotesChanged, kMsgSmartOrderAdded};
    ASSERT_TRUE(eventually([&] {
        ids = accountEvents(*a);
        // The list is fetched afresh on each poll and its old part removed. This relies on the
        // list only growing, as erasing more entries than it holds would be undefined.
        ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(eventsBefore));
        // Events 1069 are left out of the comparison, so they may fall anywhere between the day's
        // events.
        ids.erase(std::remove(ids.begin(), ids.end(), 1069u), ids.end());
        return ids.size() >= dayEvents.size();
    }));
    // Exactly the first eight are compared, in order; whatever the new login posts after them is
    // ignored.
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.begin() + 8), dayEvents);
    EXPECT_EQ(a->rateCaches().marginRateCount(), 0u);
}

// The password is unmasked only into the login record, which is wiped after
// the send: no diagnostic line, user record or order-log byte holds it.
TEST_F(LifecycleTest, ThePasswordReachesNoLog) {
    const std::string password = "Pw-4f9x-zq";
    front.addUser("9999", "u1", password);
    auto a = makeAccount(2, "u1", password.c_str());
    a->login();
    ASSERT_TRUE(waitLogined(*a));
    // Waiting for the end of the chain lets the searches below cover the start-up queries as well
    // as the login.
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && countOf("ReqQryOptionSelfClose") == 1; }));
    EXPECT_EQ(diag->text().find(password), std::string::npos);
    EXPECT_EQ(a->orderLog().pendingBytes().find(password), std::string::npos);
    // User records hold wide text, so the password is converted before it is searched for.
    const std::wstring wide = to_wide(password);
    for (const auto& r : records(*a)) EXPECT_EQ(r->text.find(wide), std::wstring::npos);
    // The broker did get it.
    auto logins = front.received();
    std::erase_if(logins, [](const auto& r) { return r.name != "ReqUserLogin"; });
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(textOf(logins[0].as<CTP_677::CThostFtdcReqUserLoginField>().Password), password);
}

// The certificate login carries the password and the PIN; neither reaches a log.
TEST_F(LifecycleTest, TheCertificateLoginCarriesPasswordAndPinAndLogsNeither) {
    // The base fixture's call selects the SM library for what follows. The account it creates is
    // dropped, as the test logs in its own.
    TradeBaseFixture::makeAccount("9999", SIMCTPTRADER_677SM);
    account.reset();
    auto a = makeAccount(2, "u1");
    a->_setPin(L"Pin-7731");
    a->login();
    ASSERT_TRUE(waitLogined(*a));
    // This login goes without the separate authentication step that the plain one takes.
    EXPECT_EQ(countOf("ReqAuthenticate"), 0u);
    auto logins = front.received();
    std::erase_if(logins, [](const auto& r) { return r.name != "ReqUserLoginSM"; });
    ASSERT_EQ(logins.size(), 1u);
    const auto rec = logins[0].as<CTP_677_SM::CThostFtdcReqUserLoginSMField>();
    // The password makeAccount() uses when none is given.
    EXPECT_EQ(textOf(rec.Password), "secret");
    EXPECT_EQ(textOf(rec.PIN), "Pin-7731");
    EXPECT_EQ(diag->text().find("Pin-7731"), std::string::npos);
    EXPECT_EQ(diag->text().find("secret"), std::string::npos);
}

// Every account that is neither disabled nor logged in is started and connects.
TEST_F(LifecycleTest, ReloginStartsTheEnabledAccountsOnly) {
    auto a1 = makeAccount(2, "u1");
    auto a2 = makeAccount(3, "u2");
    a2->disable();
    // The relogin is a static call that is handed no accounts, so both are registered with the
    // manager first.
    AccountMgr::getInstance().addAcc(a1, nullptr);
    AccountMgr::getInstance().addAcc(a2, nullptr);
    TradeAppBase::reloginAccounts();
    ASSERT_TRUE(waitLogined(*a1));
    EXPECT_FALSE(a2->isStarted());
    EXPECT_EQ(countOf("ReqUserLogin"), 1u);
}

// A login answer with a malformed trading day keeps the day it had.
TEST_F(LifecycleTest, AMalformedTradingDayKeepsTheLastGoodOne) {
    for (const char* day : {"", "2024x"}) {
        SCOPED_TRACE(day);
        EXPECT_EQ(TradeBase::parseDay(std::string_view(day)), 0);
    }
    EXPECT_EQ(TradeBase::parseDay(std::string_view("20240612")), 20240612);
    // Eight digits are not enough: month 13 makes the date invalid, and the result is 0 as for
    // malformed text.
    EXPECT_EQ(TradeBase::parseDay(std::string_view("20241301")), 0);
    auto a = makeAccount(2, "u1");
    a->login();
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && countOf("ReqQryOptionSelfClose") == 1; }));
    front.setTradingDay("2024x");
    front.disconnectAll();
    // The second chain running to its end shows that the login is accepted in spite of the
    // unreadable day.
    ASSERT_TRUE(eventually([&] { return countOf("ReqUserLogin") == 2 && countOf("ReqQryOptionSelfClose") == 2; }));
    EXPECT_EQ(a->getTradingDay(), 20240612);
    auto ids = accountEvents(*a);
    // The unreadable day is not taken for a change of day, so no new-day event goes out.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1058u), 0);
}

}  // namespace
}  // namespace vxtest
