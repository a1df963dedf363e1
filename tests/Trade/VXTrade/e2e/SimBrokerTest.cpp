// The simulated broker through the simulated trader library builds: a whole
// conversation of an account, its books across a trading day, flow control, two
// instances of one account, pushes, release guarantees and bad requests.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <set>

#include "Include/VXFunctions.h"
#include "e2e/SimSupport.h"
#include "tests/Halvane/Configure/Proxy/ProxyProcess.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

using vxtest::dllValue;
using vxtest::get;
using vxtest::put;
using vxtest::RecordingSpi;
using vxtest::Session;
using vxtest::SpiEvent;
using namespace CTP_677;

namespace {

// Turns the library path into the suffix of the parameterised test names, which gtest wants unique
// and made of letters, digits and underscores. Any path other than the first two comes out as
// v677SM, so a fourth library in the Values list needs its own branch here or two tests share a
// name.
const char* libraryName(const char* path) {
    std::string p = path;
    return p == SIMCTPTRADER_6315 ? "v6315" : p == SIMCTPTRADER_677 ? "v677" : "v677SM";
}

// The account behind the figures the tests below expect: 100000 at the broker, 50000 at bank "1",
// password "secret". The single notice and single trading notice make those two queries answer
// with one record, so changing the fixture's numbers means reworking the expected values further
// down.
simctp::SimAccount fundedAccount() {
    simctp::SimAccount a;
    a.brokerId = "9999";
    a.investorId = "u1";
    a.password = "secret";
    a.name = "张三";
    a.money.preBalance = 100000;
    a.banks.push_back({"1", "0001", "6222000011112222", "工商银行", 50000});
    a.notices = {"系统维护通知"};
    a.tradingNotices = {"追加保证金通知"};
    return a;
}

// Runs each test once per library path. Every test gets its own front and broker, so a changed
// password or an advanced trading day does not carry over to the next one.
class SimBrokerVersions : public ::testing::TestWithParam<const char*> {
protected:
    // The front has to be listening before a test builds a Session from its address. The trading
    // day is fixed because tests compare it literally, for example as the confirm date and as the
    // day before the advance to 20240613.
    void SetUp() override {
        ASSERT_TRUE(front.start());
        front.setTradingDay("20240612");
        front.broker().addAccount(fundedAccount());
    }
    // Sends one request and waits for its n-th answer of that callback.
    template <class Rec>
    SpiEvent ask(Session& s, int (CTP_677::CThostFtdcTraderApi::*req)(Rec*, int), Rec rec, int id, const std::string& callback) {
        // These checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a
        // value and cannot be used in a function that returns one. If the answer never comes, the
        // caller receives a default event and its own checks fail next.
        SpiEvent e;
        // Counted before sending, so an answer recorded earlier under the same name cannot satisfy
        // the wait. When the conversation test asks for the money a second time, the count is 1
        // and the wait is for call 2.
        size_t before = s.spi->count(callback);
        EXPECT_EQ(((*s.api).*req)(&rec, id), 0) << callback;
        EXPECT_TRUE(s.spi->waitFor(callback, &e, before + 1)) << callback;
        return e;
    }
    // Outlives the sessions of a test: those are locals of the test body, and gtest destroys the
    // fixture only after the body has returned.
    simctp::SimTradeFront front;
};

}  // namespace

// Connect, authenticate, log in, confirm, the start-up queries, a transfer in that
// the next money answer shows, and a password change that the next login obeys.
TEST_P(SimBrokerVersions, ScriptedConversationOfAnAccount) {
    Session s(GetParam(), front.address());
    ASSERT_NE(s.api, nullptr);
    // A true result does not mean that the broker accepted the login: further down it is also true
    // for an outdated password. The verdict is the error id of OnRspUserLogin, which is why that
    // is checked separately.
    ASSERT_TRUE(s.login("u1", "secret"));
    SpiEvent e;
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin", &e));
    ASSERT_EQ(e.errorId, 0);

    CThostFtdcSettlementInfoConfirmField confirm{};
    put(confirm.BrokerID, "9999");
    put(confirm.InvestorID, "u1");
    e = ask(s, &TraderApi::ReqSettlementInfoConfirm, confirm, 3, "OnRspSettlementInfoConfirm");
    EXPECT_EQ(get(e.as<CThostFtdcSettlementInfoConfirmField>().ConfirmDate), "20240612");

    // The start-up queries: each answer carries its request id and ends flagged last.
    struct Query {
        // Each request has its own record type and its own method, so the table stores a closure
        // for each and the loop below can treat them alike.
        std::function<int(TraderApi&, int)> send;
        const char* callback;
        // False where the account holds nothing of the kind, such as orders, trades or positions.
        // Such a query still gets one callback, with a null record, the last flag set and no
        // error, so a caller waiting for the end of the list is not left hanging.
        bool hasRecord;
    };
    // The request records are left zero-filled, without broker or investor. The broker answers
    // them for the account that is logged in on the session, as the name and balance checked after
    // the loop show.
    const Query queries[] = {
        {[](TraderApi& a, int id) { CThostFtdcQryBrokerTradingParamsField q{}; return a.ReqQryBrokerTradingParams(&q, id); },
         "OnRspQryBrokerTradingParams", true},
        {[](TraderApi& a, int id) { CThostFtdcQryOrderField q{}; return a.ReqQryOrder(&q, id); }, "OnRspQryOrder", false},
        {[](TraderApi& a, int id) { CThostFtdcQryTradeField q{}; return a.ReqQryTrade(&q, id); }, "OnRspQryTrade", false},
        {[](TraderApi& a, int id) { CThostFtdcQryInvestorPositionDetailField q{}; return a.ReqQryInvestorPositionDetail(&q, id); },
         "OnRspQryInvestorPositionDetail", false},
        {[](TraderApi& a, int id) {
             CThostFtdcQryInvestorPositionCombineDetailField q{};
             return a.ReqQryInvestorPositionCombineDetail(&q, id);
         },
         "OnRspQryInvestorPositionCombineDetail", false},
        {[](TraderApi& a, int id) { CThostFtdcQryInvestorField q{}; return a.ReqQryInvestor(&q, id); }, "OnRspQryInvestor", true},
        {[](TraderApi& a, int id) { CThostFtdcQryInvestorPositionField q{}; return a.ReqQryInvestorPosition(&q, id); },
         "OnRspQryInvestorPosition", false},
        {[](TraderApi& a, int id) { CThostFtdcQrySettlementInfoConfirmField q{}; return a.ReqQrySettlementInfoConfirm(&q, id); },
         "OnRspQrySettlementInfoConfirm", true},
        {[](TraderApi& a, int id) { CThostFtdcQryNoticeField q{}; return a.ReqQryNotice(&q, id); }, "OnRspQryNotice", true},
        {[](TraderApi& a, int id) { CThostFtdcQryTradingNoticeField q{}; return a.ReqQryTradingNotice(&q, id); },
         "OnRspQryTradingNotice", true},
        {[](TraderApi& a, int id) { CThostFtdcQryTradingAccountField q{}; return a.ReqQryTradingAccount(&q, id); },
         "OnRspQryTradingAccount", true},
        {[](TraderApi& a, int id) { CThostFtdcQryExecOrderField q{}; return a.ReqQryExecOrder(&q, id); }, "OnRspQryExecOrder",
         false},
        {[](TraderApi& a, int id) { CThostFtdcQryOptionSelfCloseField q{}; return a.ReqQryOptionSelfClose(&q, id); },
         "OnRspQryOptionSelfClose", false},
    };
    // The ids run from 101 upwards and differ per query, so a matching id in the answer ties it to
    // this very request.
    int id = 100;
    for (const auto& q : queries) {
        ++id;
        ASSERT_EQ(q.send(*s.api, id), 0) << q.callback;
        // No count is needed, since each callback name occurs once in the table and the next query
        // is sent only after this one has been answered.
        ASSERT_TRUE(s.spi->waitFor(q.callback, &e)) << q.callback;
        EXPECT_EQ(e.requestId, id) << q.callback;
        EXPECT_TRUE(e.isLast) << q.callback;
        EXPECT_EQ(e.hasRecord, q.hasRecord) << q.callback;
        EXPECT_EQ(e.errorId, 0) << q.callback;
    }
    // Recorded events stay available, so this wait returns at once with the answer the loop
    // already received.
    ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", &e));
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcTradingAccountField>().Balance, 100000);
    ASSERT_TRUE(s.spi->waitFor("OnRspQryInvestor", &e));
    EXPECT_EQ(from_gbk(get(e.as<CThostFtdcInvestorField>().InvestorName)), L"张三");

    // Transfer in: the result return carries the request's id; money and bank move.
    CThostFtdcReqTransferField in{};
    // Must name a bank of the fixture account. The amount below is exactly representable in
    // binary, which keeps the sums that follow exact.
    put(in.BankID, "1");
    put(in.AccountID, "u1");
    in.TradeAmount = 1000.5;
    in.RequestID = 300;
    ASSERT_EQ(s.api->ReqFromBankToFutureByFuture(&in, 300), 0);
    ASSERT_TRUE(s.spi->waitFor("OnRtnFromBankToFutureByFuture", &e));
    EXPECT_EQ(e.as<CThostFtdcRspTransferField>().RequestID, 300);
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcRspTransferField>().TradeAmount, 1000.5);
    CThostFtdcQryTradingAccountField money{};
    e = ask(s, &TraderApi::ReqQryTradingAccount, money, 301, "OnRspQryTradingAccount");
    // 100000 from the fixture plus the 1000.5 transferred. Nothing is held or on order, so the
    // whole balance is available, and the transfer also shows up as the day's deposit.
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcTradingAccountField>().Balance, 101000.5);
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcTradingAccountField>().Available, 101000.5);
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcTradingAccountField>().Deposit, 1000.5);
    // A password change holds from the next login; the old password then fails.
    CThostFtdcUserPasswordUpdateField pw{};
    put(pw.BrokerID, "9999");
    put(pw.UserID, "u1");
    put(pw.OldPassword, "secret");
    put(pw.NewPassword, "n3w");
    e = ask(s, &TraderApi::ReqUserPasswordUpdate, pw, 306, "OnRspUserPasswordUpdate");
    EXPECT_EQ(e.errorId, 0);
    // New sessions are needed because the password is checked at login, and the session that made
    // the change simply stays logged in.
    Session again(GetParam(), front.address());
    ASSERT_TRUE(again.login("u1", "secret"));
    ASSERT_TRUE(again.spi->waitFor("OnRspUserLogin", &e));
    EXPECT_EQ(e.errorId, simctp::SimBroker::kInvalidLogin);
    Session third(GetParam(), front.address());
    ASSERT_TRUE(third.login("u1", "n3w"));
    ASSERT_TRUE(third.spi->waitFor("OnRspUserLogin", &e));
    EXPECT_EQ(e.errorId, 0);
}

// The front reads back every request with its record, in the v6.7.7 layout
// whatever layout the library speaks.
TEST_P(SimBrokerVersions, FrontReadsBackEveryRequestWithItsRecord) {
    Session s(GetParam(), front.address());
    ASSERT_TRUE(s.login("u1", "secret"));
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));
    CThostFtdcQryInstrumentMarginRateField q{};
    // The name of a combination, with a space and an ampersand, together with a hedge flag other
    // than speculation, shows that text and single-character fields both survive the trip through
    // each library's layout.
    put(q.InstrumentID, "SP m2409&m2501");
    q.HedgeFlag = THOST_FTDC_HF_Hedge;
    // The answer itself is not looked at. Waiting for it guarantees that the front has taken in
    // the request before its received list is read below.
    ask(s, &TraderApi::ReqQryInstrumentMarginRate, q, 9, "OnRspQryInstrumentMarginRate");
    bool sawLogin = false, sawRate = false;
    for (const auto& r : front.received()) {
        // The login goes out under one of two request names depending on the library, so either
        // counts. One matching login is enough, hence the accumulated flag, while the margin rate
        // query is sent once and its flag is simply set.
        if (r.name == "ReqUserLogin" || r.name == "ReqUserLoginSM")
            sawLogin = sawLogin || get(r.as<CThostFtdcReqUserLoginField>().UserID) == "u1";
        if (r.name == "ReqQryInstrumentMarginRate") {
            sawRate = r.requestId == 9 && get(r.as<CThostFtdcQryInstrumentMarginRateField>().InstrumentID) ==
                                              "SP m2409&m2501" &&
                      r.as<CThostFtdcQryInstrumentMarginRateField>().HedgeFlag == THOST_FTDC_HF_Hedge;
        }
    }
    EXPECT_TRUE(sawLogin);
    EXPECT_TRUE(sawRate);
}

// SHFE answers today's and yesterday's volume as two records, DCE as one; a day
// advance rolls today's into yesterday's at the settlement price.
TEST_P(SimBrokerVersions, PositionsRollIntoYesterdayAtTheDayAdvance) {
    // Changes the broker's account directly, before a session logs in. The long rb2410 holds 2 of
    // today and 3 of yesterday, the short m2409 1 and 1; the record counts and volumes expected
    // below follow from these pairs.
    front.broker().update("9999", "u1", [](simctp::SimAccount& a) {
        a.positions.push_back({"rb2410", "SHFE", THOST_FTDC_PD_Long, THOST_FTDC_HF_Speculation, 2, 3, 180000, 18000, 3500});
        a.positions.push_back({"m2409", "DCE", THOST_FTDC_PD_Short, THOST_FTDC_HF_Speculation, 1, 1, 60000, 6000, 2900});
        a.details.push_back({"rb2410", "SHFE", "20240610", "T1", THOST_FTDC_D_Buy, THOST_FTDC_HF_Speculation, 3, 0, 3550, 3500, 10650});
        CThostFtdcInvestorPositionCombineDetailField leg{};
        put(leg.InstrumentID, "m2409");
        put(leg.CombInstrumentID, "SP m2409&m2501");
        put(leg.ExchangeID, "DCE");
        leg.TotalAmt = 1;
        a.combineDetails.push_back(leg);
    });
    // Collects the records of one position query until the one flagged last. A wait that times out
    // also ends the loop, and the short list is then caught by the size check of the caller.
    auto positions = [&](Session& s, int id) {
        CThostFtdcQryInvestorPositionField q{};
        EXPECT_EQ(s.api->ReqQryInvestorPosition(&q, id), 0);
        std::vector<CThostFtdcInvestorPositionField> out;
        SpiEvent e;
        // Counting starts at the session's first position answer, so this can be used once per
        // session. A second use on the same session would read the first query's records again,
        // which is why the check after the day advance opens a new session.
        for (size_t n = 1; s.spi->waitFor("OnRspQryInvestorPosition", &e, n); ++n) {
            out.push_back(e.as<CThostFtdcInvestorPositionField>());
            if (e.isLast) break;
        }
        return out;
    };
    {
        Session s(GetParam(), front.address());
        ASSERT_TRUE(s.login("u1", "secret"));
        ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));
        // In position-key order: m2409 before rb2410.
        auto list = positions(s, 10);
        // Three records from two positions: m2409 on DCE gives one with 1 + 1 = 2 lots, of which 1
        // is today's, while rb2410 on SHFE gives one for today's 2 lots and one for yesterday's 3.
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(get(list[0].InstrumentID), "m2409");
        EXPECT_EQ(list[0].Position, 2);
        EXPECT_EQ(list[0].TodayPosition, 1);
        EXPECT_EQ(get(list[1].InstrumentID), "rb2410");
        EXPECT_EQ(list[1].PositionDate, THOST_FTDC_PSD_Today);
        EXPECT_EQ(list[1].Position, 2);
        EXPECT_EQ(list[2].PositionDate, THOST_FTDC_PSD_History);
        EXPECT_EQ(list[2].Position, 3);
        EXPECT_EQ(list[2].YdPosition, 3);
        EXPECT_EQ(list[2].TodayPosition, 0);
    }
    // Only rb2410 is given a settlement price. The first session is already gone at this point,
    // and the new one learns the new trading day from its login answer.
    front.broker().advanceTradingDay("20240613", {{"rb2410", 3600}});
    Session s(GetParam(), front.address());
    ASSERT_TRUE(s.login("u1", "secret"));
    SpiEvent e;
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin", &e));
    EXPECT_EQ(get(e.as<CThostFtdcRspUserLoginField>().TradingDay), "20240613");
    auto list = positions(s, 11);
    // One record fewer than before: rb2410 has no volume of today left, so its record for today
    // disappears and yesterday's holds 2 + 3 = 5 lots. For m2409 the single record stays and its 1
    // + 1 lots all count as yesterday's.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].TodayPosition, 0);
    EXPECT_EQ(list[0].YdPosition, 2);
    EXPECT_EQ(list[1].PositionDate, THOST_FTDC_PSD_History);
    EXPECT_EQ(list[1].Position, 5);
    EXPECT_DOUBLE_EQ(list[1].PreSettlementPrice, 3600);
    CThostFtdcQryInvestorPositionDetailField dq{};
    e = ask(s, &TraderApi::ReqQryInvestorPositionDetail, dq, 12, "OnRspQryInvestorPositionDetail");
    // The detail is revalued at the new settlement price but keeps its opening date, so the roll
    // does not make it look like a newly opened position.
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcInvestorPositionDetailField>().LastSettlementPrice, 3600);
    EXPECT_EQ(get(e.as<CThostFtdcInvestorPositionDetailField>().OpenDate), "20240610");
    CThostFtdcQryInvestorPositionCombineDetailField cq{};
    // The combination leg is still there after the day advance, and it is the only one, so its
    // record is also the last.
    e = ask(s, &TraderApi::ReqQryInvestorPositionCombineDetail, cq, 13, "OnRspQryInvestorPositionCombineDetail");
    EXPECT_EQ(get(e.as<CThostFtdcInvestorPositionCombineDetailField>().CombInstrumentID), "SP m2409&m2501");
    EXPECT_TRUE(e.isLast);
}

// Instantiates every TEST_P of the suite for three library builds. The generator gives readable
// names such as v6315, because a path contains characters that gtest does not accept in a test
// name.
INSTANTIATE_TEST_SUITE_P(Versions, SimBrokerVersions,
                         ::testing::Values(SIMCTPTRADER_6315, SIMCTPTRADER_677, SIMCTPTRADER_677SM),
                         [](const ::testing::TestParamInfo<const char*>& info) { return libraryName(info.param); });

namespace {

// The fixture for tests tied to a particular library build. It does not set the trading day, so
// tests based on it should not depend on a literal date unless they set one.
struct BrokerFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(front.start());
        front.broker().addAccount(fundedAccount());
        // Same password, money and bank as u1 and different only in the investor id, so that tests
        // can tell apart what belongs to which of two otherwise equal accounts.
        auto other = fundedAccount();
        other.investorId = "u2";
        front.broker().addAccount(other);
    }
    simctp::SimTradeFront front;
};

using SimBrokerFront = BrokerFixture;

}  // namespace

// With a rate of three queries a second, ten queries in a row: seven get -3;
// other requests are not counted. With a limit of requests awaiting their
// answer, the one over it gets -2.
TEST_F(SimBrokerFront, RateAndInFlightFlowControlRefuseOverTheLimits) {
    Session s(SIMCTPTRADER_677, front.address());
    ASSERT_TRUE(s.login("u1", "secret"));
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));
    ASSERT_TRUE(front.setQueryRate(3));
    // Tallies the return codes of the ten calls. The calls run back to back so that they fall
    // within one second: the first three use up the rate and return 0, the other seven return -3.
    std::map<int, int> codes;
    CThostFtdcQryTradingAccountField q{};
    for (int i = 0; i < 10; ++i) ++codes[s.api->ReqQryTradingAccount(&q, 20 + i)];
    EXPECT_EQ(codes[0], 3);
    EXPECT_EQ(codes[-3], 7);
    CThostFtdcSettlementInfoConfirmField confirm{};
    // Goes through although the query allowance has just been used up, because a confirmation is
    // not a query.
    EXPECT_EQ(s.api->ReqSettlementInfoConfirm(&confirm, 40), 0);
    // A rate of 0 switches the limit off; otherwise the next query could still be refused within
    // the same second.
    ASSERT_TRUE(front.setQueryRate(0));
    EXPECT_EQ(s.api->ReqQryTradingAccount(&q, 41), 0);
    // Three accepted queries from the loop and the one just sent make four. As answers leave in
    // request order, the confirmation sent before it is answered too, so nothing is in flight when
    // the next part starts counting.
    ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", nullptr, 4));

    // Requests awaiting their answer: an ignored one stays awaited, so with a
    // limit of one the next request gets -2.
    front.ignore("ReqQryInvestor");
    ASSERT_TRUE(front.setInFlightLimit(1));
    CThostFtdcQryInvestorField inv{};
    // Accepted but never answered, so it occupies one place for the rest of the test. With a limit
    // of one this blocks the next request, and with a limit of two it leaves exactly one place
    // free.
    EXPECT_EQ(s.api->ReqQryInvestor(&inv, 50), 0);
    EXPECT_EQ(s.api->ReqQryTradingAccount(&q, 51), -2);
    ASSERT_TRUE(front.setInFlightLimit(2));
    EXPECT_EQ(s.api->ReqQryTradingAccount(&q, 52), 0);
    ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", nullptr, 5));
    // Answered requests no longer count; a transfer's return answers it.
    EXPECT_EQ(s.api->ReqQryTradingAccount(&q, 53), 0);
    // Waiting here frees the second place again. Without the wait the transfer below could be
    // refused with -2, depending on timing.
    ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", nullptr, 6));
    CThostFtdcReqTransferField in{};
    in.TradeAmount = 1;
    EXPECT_EQ(s.api->ReqFromBankToFutureByFuture(&in, 54), 0);
    ASSERT_TRUE(s.spi->waitFor("OnRtnFromBankToFutureByFuture"));
    // Accepted only if the transfer no longer counts as awaited: the ignored query still holds one
    // of the two places. This shows that OnRtnFromBankToFutureByFuture, and not just a normal
    // answer, gives a place back.
    EXPECT_EQ(s.api->ReqQryTradingAccount(&q, 55), 0);
}

// Two instances of one account: distinct sessions, and an answer reaches only the
// instance that asked; a trading notice reaches the investor's sessions only.
TEST_F(SimBrokerFront, TwoInstancesOfOneAccountKeepTheirAnswersApart) {
    Session a(SIMCTPTRADER_677, front.address());
    Session b(SIMCTPTRADER_677, front.address());
    // The other investor uses another library build on the same front, so the pushes below also
    // cross library layouts.
    Session other(SIMCTPTRADER_6315, front.address());
    ASSERT_TRUE(a.login("u1", "secret"));
    ASSERT_TRUE(b.login("u1", "secret"));
    ASSERT_TRUE(other.login("u2", "secret"));
    SpiEvent la, lb;
    ASSERT_TRUE(a.spi->waitFor("OnRspUserLogin", &la));
    ASSERT_TRUE(b.spi->waitFor("OnRspUserLogin", &lb));
    ASSERT_TRUE(other.spi->waitFor("OnRspUserLogin"));
    // The session id is what separates two logins of the same user, so equal ids would make their
    // requests indistinguishable to the broker.
    EXPECT_NE(la.as<CThostFtdcRspUserLoginField>().SessionID, lb.as<CThostFtdcRspUserLoginField>().SessionID);

    CThostFtdcQryTradingAccountField q{};
    ASSERT_EQ(a.api->ReqQryTradingAccount(&q, 77), 0);
    ASSERT_TRUE(a.spi->waitFor("OnRspQryTradingAccount"));
    // b's own later answer arrives after anything a's request could have sent it.
    CThostFtdcQryInvestorField inv{};
    ASSERT_EQ(b.api->ReqQryInvestor(&inv, 78), 0);
    ASSERT_TRUE(b.spi->waitFor("OnRspQryInvestor"));
    EXPECT_EQ(b.spi->count("OnRspQryTradingAccount"), 0u);

    // The order of the two pushes matters. The status also goes to u2's session and is sent
    // second, so once it has arrived there, a notice wrongly sent to that session would have
    // arrived before it and the zero count below is conclusive.
    front.pushTradingNotice("9999", "u1", "强平通知");
    front.pushInstrumentStatus("SHFE", "rb2410", THOST_FTDC_IS_Continous);
    SpiEvent e;
    ASSERT_TRUE(a.spi->waitFor("OnRtnTradingNotice", &e));
    EXPECT_EQ(from_gbk(get(e.as<CThostFtdcTradingNoticeInfoField>().FieldContent)), L"强平通知");
    ASSERT_TRUE(b.spi->waitFor("OnRtnTradingNotice"));
    ASSERT_TRUE(other.spi->waitFor("OnRtnInstrumentStatus", &e));
    EXPECT_EQ(get(e.as<CThostFtdcInstrumentStatusField>().InstrumentID), "rb2410");
    EXPECT_EQ(other.spi->count("OnRtnTradingNotice"), 0u);
}

// The instrument list at the start-up size: every record answered, only the last
// flagged; the reference list carries options with underlyings, a DCE combination
// and GBK names.
TEST_F(SimBrokerFront, InstrumentListOfTwentyThousand) {
    front.broker().setInstrumentCount(20000);
    Session s(SIMCTPTRADER_6315, front.address());
    ASSERT_TRUE(s.login("u1", "secret"));
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));
    CThostFtdcQryInstrumentField q{};
    ASSERT_EQ(s.api->ReqQryInstrument(&q, 5), 0);
    // The wait is given two minutes, because 20000 records have to be sent, converted and recorded
    // one callback at a time.
    ASSERT_TRUE(s.spi->waitFor("OnRspQryInstrument", nullptr, 20000, std::chrono::seconds(120)));
    auto events = s.spi->events();
    std::set<std::string> ids;
    size_t lastFlags = 0;
    bool option = false, combination = false, name = false;
    for (const auto& e : events) {
        // The recorded events also include those of connecting and logging in, whose records are
        // of other types and must not be read as instruments.
        if (e.name != "OnRspQryInstrument") continue;
        const auto& i = e.as<CThostFtdcInstrumentField>();
        // Collecting the ids in a set makes the size check below catch duplicates as well as gaps:
        // 20000 callbacks with a repeated id would give a smaller set.
        ids.insert(get(i.InstrumentID));
        lastFlags += e.isLast;
        option = option || (get(i.InstrumentID) == "m2409-C-3000" && get(i.UnderlyingInstrID) == "m2409" &&
                            i.ProductClass == THOST_FTDC_PC_Options);
        combination = combination || (get(i.ExchangeID) == "DCE" && i.ProductClass == THOST_FTDC_PC_Combination);
        name = name || from_gbk(get(i.InstrumentName)) == L"螺纹钢2410";
    }
    EXPECT_EQ(ids.size(), 20000u);
    EXPECT_EQ(lastFlags, 1u);
    EXPECT_TRUE(option);
    EXPECT_TRUE(combination);
    EXPECT_TRUE(name);
    // Together with the count of exactly one flag this fixes its place: the flagged record is the
    // final one and no record follows it. It relies on nothing else having been requested after
    // the list.
    EXPECT_TRUE(events.back().isLast);
}

// Rates, option costs, the maximum order volume from money and margin, and depth
// data from prices the test set.
TEST_F(SimBrokerFront, RatesAndVolumesComeFromTheBooksAndPrices) {
    // Prices are set before the queries because the option costs and the depth data below are
    // worked out from them.
    front.broker().setPrice("rb2410", 3500);
    front.broker().setPrice("m2409", 3000);
    front.broker().setPrice("m2409-C-3000", 50);
    front.broker().setMarginRate("rb2410", {0.2, 0});
    Session s(SIMCTPTRADER_677, front.address());
    ASSERT_TRUE(s.login("u1", "secret"));
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));
    SpiEvent e;
    // Sends through a closure and leaves the answer in the shared event, so the checks after each
    // call read the answer of that call. Counting first is needed here because the commission rate
    // is asked for twice.
    auto ask = [&](auto send, const char* callback) {
        size_t before = s.spi->count(callback);
        EXPECT_EQ(send(), 0);
        EXPECT_TRUE(s.spi->waitFor(callback, &e, before + 1));
    };
    CThostFtdcQryInstrumentMarginRateField mq{};
    put(mq.InstrumentID, "rb2410");
    ask([&] { return s.api->ReqQryInstrumentMarginRate(&mq, 1); }, "OnRspQryInstrumentMarginRate");
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcInstrumentMarginRateField>().LongMarginRatioByMoney, 0.2);
    CThostFtdcQryInstrumentCommissionRateField cq{};
    put(cq.InstrumentID, "rb2410");
    ask([&] { return s.api->ReqQryInstrumentCommissionRate(&cq, 2); }, "OnRspQryInstrumentCommissionRate");
    // No rate was set for this instrument, so this checks that the broker has a default that is
    // not zero.
    EXPECT_GT(e.as<CThostFtdcInstrumentCommissionRateField>().OpenRatioByMoney, 0);
    // A rate kept per product is answered with the product as the instrument.
    simctp::SimCommissionRate perLot;
    perLot.openByVolume = 3;
    // Stored under the product "m", not under an instrument. The query below asks for m2501, and
    // the answer names "m", so a caller has to match it by product rather than by the id it sent.
    front.broker().setCommissionRate("m", perLot);
    put(cq.InstrumentID, "m2501");
    ask([&] { return s.api->ReqQryInstrumentCommissionRate(&cq, 2); }, "OnRspQryInstrumentCommissionRate");
    EXPECT_EQ(get(e.as<CThostFtdcInstrumentCommissionRateField>().InstrumentID), "m");
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcInstrumentCommissionRateField>().OpenRatioByVolume, 3);
    CThostFtdcQryOptionInstrCommRateField oq{};
    put(oq.InstrumentID, "m2409-C-3000");
    ask([&] { return s.api->ReqQryOptionInstrCommRate(&oq, 3); }, "OnRspQryOptionInstrCommRate");
    EXPECT_GT(e.as<CThostFtdcOptionInstrCommRateField>().StrikeRatioByVolume, 0);
    CThostFtdcQryOptionInstrTradeCostField tq{};
    put(tq.InstrumentID, "m2409-C-3000");
    ask([&] { return s.api->ReqQryOptionInstrTradeCost(&tq, 4); }, "OnRspQryOptionInstrTradeCost");
    // The option's price of 50 times ten units per lot gives 500. The fixed margin below contains
    // this amount and a further 3000.
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcOptionInstrTradeCostField>().Royalty, 500);
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcOptionInstrTradeCostField>().FixedMargin, 500 + 3000);
    CThostFtdcQryDepthMarketDataField dq{};
    put(dq.InstrumentID, "m2409");
    ask([&] { return s.api->ReqQryDepthMarketData(&dq, 6); }, "OnRspQryDepthMarketData");
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcDepthMarketDataField>().LastPrice, 3000);
    CThostFtdcQryContractBankField bq{};
    ask([&] { return s.api->ReqQryContractBank(&bq, 7); }, "OnRspQryContractBank");
    EXPECT_EQ(from_gbk(get(e.as<CThostFtdcContractBankField>().BankName)), L"工商银行");
    CThostFtdcQryAccountregisterField rq{};
    ask([&] { return s.api->ReqQryAccountregister(&rq, 8); }, "OnRspQryAccountregister");
    EXPECT_EQ(get(e.as<CThostFtdcAccountregisterField>().BankAccount), "6222000011112222");
    CThostFtdcQryExchangeField xq{};
    ask([&] { return s.api->ReqQryExchange(&xq, 9); }, "OnRspQryExchange");
    // The exchange query returns several records and the helper waited only for the first. This
    // waits for the sixth, which must be flagged last, so the list has exactly six entries.
    ASSERT_TRUE(s.spi->waitFor("OnRspQryExchange", &e, 6));
    EXPECT_TRUE(e.isLast);
    EXPECT_EQ(from_gbk(get(e.as<CThostFtdcExchangeField>().ExchangeName)), L"广州期货交易所");
}

// Null records, foreign investors, texts without a terminator, requests after
// logout and a library gone mid-answer: an error answer or nothing, and the front
// goes on serving.
TEST_F(SimBrokerFront, BadRequestsGetAnErrorOrNothing) {
    // A long list is needed for the end of the inner block, where the session has to disappear
    // while its answer is still being sent.
    front.broker().setInstrumentCount(20000);
    {
        Session s(SIMCTPTRADER_677, front.address());
        ASSERT_TRUE(s.login("u1", "secret"));
        ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));
        SpiEvent e;
        // The library accepts a null record and the broker still answers it, with the last flag
        // set.
        ASSERT_EQ(s.api->ReqQryTradingAccount(nullptr, 1), 0);
        ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", &e));
        EXPECT_TRUE(e.isLast);
        CThostFtdcQryTradingAccountField foreign{};
        // u2 exists at the broker, yet a session of u1 gets the same error as for an unknown
        // investor, and no record of the other account.
        put(foreign.InvestorID, "u2");
        ASSERT_EQ(s.api->ReqQryTradingAccount(&foreign, 2), 0);
        ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", &e, 2));
        EXPECT_EQ(e.errorId, simctp::SimBroker::kUnknownInvestor);
        EXPECT_FALSE(e.hasRecord);
        CThostFtdcQryInstrumentMarginRateField full;
        // Fills the whole record, so none of its text fields has a terminating zero. Reading them
        // must stop at the field's size, and the resulting name matches no instrument, so the
        // answer carries no record.
        std::memset(&full, 'x', sizeof(full));
        ASSERT_EQ(s.api->ReqQryInstrumentMarginRate(&full, 3), 0);
        ASSERT_TRUE(s.spi->waitFor("OnRspQryInstrumentMarginRate", &e));
        EXPECT_FALSE(e.hasRecord);
        CThostFtdcUserLogoutField logout{};
        ASSERT_EQ(s.api->ReqUserLogout(&logout, 4), 0);
        ASSERT_TRUE(s.spi->waitFor("OnRspUserLogout"));
        CThostFtdcQryInvestorPositionField pq{};
        // The call still returns 0 after the logout. The refusal comes from the broker as an
        // answer with an error id, not as a return code of the library.
        ASSERT_EQ(s.api->ReqQryInvestorPosition(&pq, 5), 0);
        ASSERT_TRUE(s.spi->waitFor("OnRspQryInvestorPosition", &e));
        EXPECT_EQ(e.errorId, simctp::SimBroker::kNotLoggedIn);
        // Gone in the middle of a long answer.
        CThostFtdcQryInstrumentField iq{};
        // The same connection may log in again after a logout. The wait below asks for the second
        // login answer, since the first is still among the recorded events.
        ASSERT_TRUE(s.login("u1", "secret"));
        ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin", nullptr, 2));
        ASSERT_EQ(s.api->ReqQryInstrument(&iq, 6), 0);
        // Waits for just the first of 20000 records. The block then ends and destroys the session
        // while the rest is on its way.
        ASSERT_TRUE(s.spi->waitFor("OnRspQryInstrument"));
    }
    // Logs in as the other investor to show that the front survived all of the above and still
    // serves new connections.
    Session next(SIMCTPTRADER_677, front.address());
    ASSERT_TRUE(next.login("u2", "secret"));
    SpiEvent e;
    ASSERT_TRUE(next.spi->waitFor("OnRspUserLogin", &e));
    EXPECT_EQ(e.errorId, 0);
}

// A silent front never reports connected; the scripts still win over the broker,
// a delayed answer still arrives.
TEST_F(SimBrokerFront, SilentFrontAndDelayedAnswers) {
    // Set before the session is created, since the front must already be silent when the library
    // connects.
    front.setSilent(true);
    {
        Session s(SIMCTPTRADER_677, front.address());
        // Expected to run out, so the test always spends these 300 milliseconds. A longer wait
        // would only slow the test down.
        EXPECT_FALSE(s.spi->waitFor("OnFrontConnected", nullptr, 1, std::chrono::milliseconds(300)));
    }
    front.setSilent(false);
    Session s(SIMCTPTRADER_677, front.address());
    ASSERT_TRUE(s.login("u1", "secret"));
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));
    // The first request is delayed and the second is scripted to fail at once. Had the front sent
    // answers as they became ready, the error would overtake the investor record.
    front.delay("ReqQryInvestor", 50);
    front.failWith("ReqQryTradingAccount", 90, "CTP:查询未就绪");
    CThostFtdcQryInvestorField inv{};
    CThostFtdcQryTradingAccountField money{};
    ASSERT_EQ(s.api->ReqQryInvestor(&inv, 1), 0);
    ASSERT_EQ(s.api->ReqQryTradingAccount(&money, 2), 0);
    SpiEvent e;
    // A scripted failure arrives through OnRspError and not through the callback of the query, so
    // the request id is what links it to the money query with id 2.
    ASSERT_TRUE(s.spi->waitFor("OnRspError", &e));
    EXPECT_EQ(e.errorId, 90);
    EXPECT_EQ(e.requestId, 2);
    ASSERT_TRUE(s.spi->waitFor("OnRspQryInvestor", &e));
    EXPECT_TRUE(e.hasRecord);
    // Answers leave in request order: the delayed one came first.
    auto events = s.spi->events();
    // Finds the first event of a name, so that comparing two positions compares the order of
    // arrival. Both names have already been waited for, so neither search comes back with the end
    // of the list.
    auto pos = [&](const char* n) {
        return std::find_if(events.begin(), events.end(), [&](const SpiEvent& x) { return x.name == n; });
    };
    EXPECT_LT(pos("OnRspQryInvestor"), pos("OnRspError"));
}

namespace {

// Releases its own library from inside the first answer of a long query and
// counts every callback that comes after that.
class ReleasingSpi : public RecordingSpi {
public:
    void OnRspQryInstrument(CThostFtdcInstrumentField* p, CThostFtdcRspInfoField* info, int id, bool last) override {
        // Checked before the release further down, so the call that performs the release does not
        // count itself as late.
        if (released) ++late;
        RecordingSpi::OnRspQryInstrument(p, info, id, last);
        // The exchange lets a single call through, even if more answers follow, so the library is
        // released once. It comes after the base class has recorded the event, because the record
        // belongs to the library that is about to be released.
        if (api && !released.exchange(true)) api->Release();
    }
    // Set by the test once the session exists and before it logs in. While it is null no release
    // happens and answers are merely recorded.
    TraderApi* api = nullptr;
    // Atomic because these are written on the thread that delivers callbacks and read on the test
    // thread.
    std::atomic<bool> released{false};
    std::atomic<int> late{0};
};

// Counts callbacks that arrive once the test thread's Release returned.
class WatchingSpi : public RecordingSpi {
public:
    void OnRspQryInstrument(CThostFtdcInstrumentField* p, CThostFtdcRspInfoField* info, int id, bool last) override {
        if (releaseReturned) ++late;
        RecordingSpi::OnRspQryInstrument(p, info, id, last);
    }
    // Raised by the test thread after Release has returned. Callbacks that run while Release is
    // still in progress are legitimate and are not counted as late.
    std::atomic<bool> releaseReturned{false};
    std::atomic<int> late{0};
};

}  // namespace

// The first part releases from within a callback, where waiting for the running callback to end
// would mean waiting for itself. The second part releases from the test thread while answers are
// streaming in, where Release has to wait until no callback can follow.
TEST_F(SimBrokerFront, NoCallbackAfterReleaseFromInsideOrOutsideACallback) {
    front.broker().setInstrumentCount(20000);
    {
        auto spi = std::make_shared<ReleasingSpi>();
        Session s(SIMCTPTRADER_677, front.address(), spi);
        // Must be in place before the query is sent, or the first answer would find a null pointer
        // and pass without releasing.
        spi->api = s.api.get();
        ASSERT_TRUE(s.login("u1", "secret"));
        ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));
        CThostFtdcQryInstrumentField q{};
        ASSERT_EQ(s.api->ReqQryInstrument(&q, 1), 0);
        ASSERT_TRUE(spi->waitFor("OnRspQryInstrument"));
        // Another session's full answer shows the front had time to send more.
        Session other(SIMCTPTRADER_677, front.address());
        ASSERT_TRUE(other.login("u2", "secret"));
        ASSERT_TRUE(other.spi->waitFor("OnRspUserLogin"));
        ASSERT_EQ(other.api->ReqQryInstrument(&q, 2), 0);
        ASSERT_TRUE(other.spi->waitFor("OnRspQryInstrument", nullptr, 20000, std::chrono::seconds(120)));
        // One record out of 20000: the one whose callback made the release. The other session has
        // meanwhile received its complete list, so there was ample time for more to arrive.
        EXPECT_EQ(spi->count("OnRspQryInstrument"), 1u);
        EXPECT_EQ(spi->late.load(), 0);
        // The object can still be called after its release, but it refuses the request with -1 and
        // sends nothing.
        EXPECT_EQ(s.api->ReqQryInstrument(&q, 3), -1);
    }
    // Waits for 10, 20 and 30 records in turn, so that the release falls at different points of
    // the stream.
    for (int round = 0; round < 3; ++round) {
        auto spi = std::make_shared<WatchingSpi>();
        // Built by hand instead of through Session, so that the test decides when the library is
        // released and when its handle is dropped.
        auto made = TradeLoader::getInstance().CreateTraderApi(dllValue(SIMCTPTRADER_677), spi, "");
        ASSERT_NE(made.first, nullptr);
        // A copy of its own, because RegisterFront takes a pointer to writable characters.
        std::string address = front.address();
        made.first->RegisterFront(address.data());
        // Connecting starts here, so the callback object and the front address have to be
        // registered before.
        made.first->Init();
        ASSERT_TRUE(spi->waitFor("OnFrontConnected"));
        CThostFtdcReqAuthenticateField auth{};
        put(auth.BrokerID, "9999");
        put(auth.UserID, "u1");
        ASSERT_EQ(made.first->ReqAuthenticate(&auth, 1), 0);
        CThostFtdcReqUserLoginField login{};
        put(login.BrokerID, "9999");
        put(login.UserID, "u1");
        put(login.Password, "secret");
        ASSERT_EQ(made.first->ReqUserLogin(&login, 2), 0);
        ASSERT_TRUE(spi->waitFor("OnRspUserLogin"));
        CThostFtdcQryInstrumentField q{};
        ASSERT_EQ(made.first->ReqQryInstrument(&q, 3), 0);
        ASSERT_TRUE(spi->waitFor("OnRspQryInstrument", nullptr, 10 * (round + 1)));
        // The spi is kept bound: the library itself must stop calling it.
        made.first->Release();
        spi->releaseReturned = true;
        // Read after the release and compared again at the end of the round. Any record that
        // reaches the callback object in between changes the count, in addition to what the late
        // counter catches.
        size_t seen = spi->count("OnRspQryInstrument");
        made.first.reset();
        // A later request on the front is answered; nothing more reached the
        // released instance.
        Session probe(SIMCTPTRADER_677, front.address());
        ASSERT_TRUE(probe.login("u2", "secret"));
        ASSERT_TRUE(probe.spi->waitFor("OnRspUserLogin"));
        EXPECT_EQ(spi->late.load(), 0);
        EXPECT_EQ(spi->count("OnRspQryInstrument"), seen);
    }
}

// The simulated libraries export what a broker's library exports and nothing
// else: no template instantiation or runtime symbol leaks out.
TEST(SimLibraries, ExportOnlyTheTraderEntryPoints) {
    // Covers all five simulated libraries, including two that the parameterised tests above do not
    // run with.
    for (const char* lib :
         {SIMCTPTRADER_6315, SIMCTPTRADER_677, SIMCTPTRADER_677SM, SIMCTPTRADER_679, SIMCTPTRADER_UNKNOWN}) {
        // With these options nm lists the dynamic symbols that the library itself defines. Its
        // error output is dropped, and a failure shows in the exit status checked after the loop.
        std::string cmd = std::string("nm -D --defined-only ") + lib + " 2>/dev/null";
        FILE* pipe = ::popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::set<std::string> names;
        char line[1024];
        while (std::fgets(line, sizeof(line), pipe)) {
            std::string s = line;
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            auto space = s.rfind(' ');
            // The symbol name is the last column: a line ending in " T Name" yields "Name". A line
            // without a space is taken whole.
            std::string name = space == std::string::npos ? s : s.substr(space + 1);
            // Version nodes of the script itself.
            if (s.find(" A ") != std::string::npos) continue;
            names.insert(name);
        }
        ASSERT_EQ(::pclose(pipe), 0) << lib;
        std::set<std::string> expected = {kExportCreateFtdcTraderApi, kExportGetApiVersion};
        // This build alone also exports the function that creates the extension object. Comparing
        // the full sets catches a missing entry point as well as an extra one.
        if (std::string(lib) == SIMCTPTRADER_677) expected.insert(kExportCreateFtdcTraderApiEx);
        EXPECT_EQ(names, expected) << lib;
    }
}

// RegisterFront takes the proxy form of a front address and the library reaches
// the front through a real SOCKS5 proxy; a wrong proxy password never connects.
TEST_F(SimBrokerFront, ConnectsThroughASocksProxy) {
    constexpr const char* kMicrosocks = "/usr/bin/microsocks";
    // The proxy is an external program, so the test is skipped and not failed on machines that do
    // not have it.
    if (::access(kMicrosocks, X_OK) != 0) GTEST_SKIP() << kMicrosocks << " is not installed";
    uint16_t port = nettest::freePort();
    nettest::ProxyProcess proxy({kMicrosocks, "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "pu", "-P", "pp"},
                                port);
    ASSERT_TRUE(proxy.ready());
    // The trailing underscore keeps this text apart from the fixture's front, which is still used
    // on the same line.
    std::string front_ = "127.0.0.1:" + std::to_string(front.port());
    {
        // The proxy form puts the front's address first, then the user and password for the proxy,
        // then the proxy's own address. The front itself is reachable, so the missing connection
        // comes from the rejected password.
        Session bad(SIMCTPTRADER_677, "socks5://" + front_ + "/pu:wrong@127.0.0.1:" + std::to_string(port));
        EXPECT_FALSE(bad.spi->waitFor("OnFrontConnected", nullptr, 1, std::chrono::milliseconds(300)));
    }
    Session s(SIMCTPTRADER_6315, "socks5://" + front_ + "/pu:pp@127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(s.login("u1", "secret"));
    SpiEvent e;
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin", &e));
    EXPECT_EQ(e.errorId, 0);
}

// The extension build answers the account query of an asset-management account
// with its insertors, through the extension object's own callback.
TEST_F(SimBrokerFront, ExtensionBuildAnswersTheInsertors) {
    // Two insertors, so that the answer below has a first record and a separate last one to check.
    front.broker().update("9999", "u1", [](simctp::SimAccount& a) { a.insertors = {{"I01", "资管一号"}, {"I02", "资管二号"}}; });
    // Goes to the library's raw entry points, because the extension object has to be created from
    // a plain trader object that the test holds itself.
    const auto* entry = TradeLoader::getInstance().LoadDll(dllValue(SIMCTPTRADER_677));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->createFtdcTraderApiEx, nullptr);
    ::CThostFtdcTraderApi* made = entry->createFtdcTraderApi("");
    // The entry point is declared with the global type, while this build speaks the v6.7.7
    // interface. The cast is valid only because the library loaded above is that build.
    auto* lib = reinterpret_cast<CTP_677::CThostFtdcTraderApi*>(made);
    // Built on the plain object and sharing its connection and login: it is never given a front or
    // a user of its own, yet its query is answered.
    auto* ex = reinterpret_cast<TradeAsset::CThostFtdcTraderApiEx*>(entry->createFtdcTraderApiEx(made));
    ASSERT_NE(ex, nullptr);
    auto spi = std::make_shared<RecordingSpi>();
    // Registered on both objects, since the connection and login callbacks come from the plain one
    // and the insertor answer from the extension. Both keep a raw pointer, so they are released at
    // the end while the callback object is still alive.
    lib->RegisterSpi(spi.get());
    ex->RegisterSpi(spi.get());
    std::string address = front.address();
    lib->RegisterFront(address.data());
    lib->Init();
    ASSERT_TRUE(spi->waitFor("OnFrontConnected"));
    CThostFtdcReqAuthenticateField auth{};
    put(auth.BrokerID, "9999");
    put(auth.UserID, "u1");
    ASSERT_EQ(lib->ReqAuthenticate(&auth, 1), 0);
    CThostFtdcReqUserLoginField login{};
    put(login.BrokerID, "9999");
    put(login.UserID, "u1");
    put(login.Password, "secret");
    ASSERT_EQ(lib->ReqUserLogin(&login, 2), 0);
    ASSERT_TRUE(spi->waitFor("OnRspUserLogin"));
    TradeAsset::CThostFtdcQryInsertorField q{};
    put(q.BrokerID, "9999");
    put(q.InvestorID, "u1");
    ASSERT_EQ(ex->ReqQryInsertor(&q, 3), 0);
    SpiEvent e;
    ASSERT_TRUE(spi->waitFor("OnRspQryInsertor", &e, 2));
    EXPECT_TRUE(e.isLast);
    EXPECT_EQ(e.requestId, 3);
    EXPECT_EQ(get(e.as<TradeAsset::CThostFtdcInsertorField>().InsertorID), "I02");
    EXPECT_EQ(from_gbk(get(e.as<TradeAsset::CThostFtdcInsertorField>().InsertorName)), L"资管二号");
    // The extension goes first, because it was created from the plain object and depends on it.
    ex->Release();
    lib->Release();
}

namespace {

// A logged-in session of u1 on the v6.7.7 build.
struct LoggedIn {
    // A constructor cannot use gtest's ASSERT macros, so the outcome is kept in a flag that each
    // test asserts before it goes on.
    explicit LoggedIn(simctp::SimTradeFront& front) : s(SIMCTPTRADER_677, front.address()) {
        ok = s.login("u1", "secret") && s.spi->waitFor("OnRspUserLogin");
    }
    // Sends a transfer and waits for its return or its error answer; the error id
    // (0 for the return).
    int transfer(bool in, double amount, const std::string& password = {}) {
        // Returns 0 when the transfer's return arrived, and otherwise the error id of its answer.
        // The values -1000, -1001 and -1002 mark a failure of the exchange itself: request not
        // sent, no money answer, or neither a return nor an error answer.
        CThostFtdcReqTransferField r{};
        put(r.BankID, "1");
        put(r.Password, password);
        r.TradeAmount = amount;
        r.RequestID = ++id;
        const char* rtn = in ? "OnRtnFromBankToFutureByFuture" : "OnRtnFromFutureToBankByFuture";
        const char* rsp = in ? "OnRspFromBankToFutureByFuture" : "OnRspFromFutureToBankByFuture";
        // Both counts are taken before sending, since the same session makes many transfers and
        // older returns and errors are still recorded.
        size_t rtns = s.spi->count(rtn), rsps = s.spi->count(rsp);
        int sent = in ? s.api->ReqFromBankToFutureByFuture(&r, id) : s.api->ReqFromFutureToBankByFuture(&r, id);
        if (sent != 0) return -1000;
        // Each answer is followed by a money query's answer, so both counts are
        // final once that arrives.
        CThostFtdcQryTradingAccountField q{};
        size_t moneys = s.spi->count("OnRspQryTradingAccount");
        // Takes the next id, so after a call the member id is one higher than the id of the
        // transfer. The answer also supplies the balance after the transfer, whether it was
        // carried out or refused.
        if (s.api->ReqQryTradingAccount(&q, ++id) != 0 || !s.spi->waitFor("OnRspQryTradingAccount", &money, moneys + 1))
            return -1001;
        if (s.spi->count(rtn) == rtns + 1) {
            SpiEvent e;
            s.spi->waitFor(rtn, &e, rtns + 1);
            returnedId = e.as<CThostFtdcRspTransferField>().RequestID;
            return 0;
        }
        SpiEvent e;
        if (!s.spi->waitFor(rsp, &e, rsps + 1)) return -1002;
        return e.errorId;
    }
    double balance() const { return money.as<CThostFtdcTradingAccountField>().Balance; }

    Session s;
    bool ok = false;
    int id = 100;
    int returnedId = 0;
    // The latest money answer, from which balance() reads. It is filled by transfer(), so
    // balance() has no meaning before the first one.
    SpiEvent money;
};

}  // namespace

// Transfers at the edges of the bank balance and of the available money; the
// return carries the request's id, the bank balance and the serials follow.
TEST_F(SimBrokerFront, TransfersStopAtTheBankBalanceAndTheAvailableMoney) {
    LoggedIn u(front);
    ASSERT_TRUE(u.ok);
    struct Case {
        bool in;
        double amount;
        int errorId;
        double balance;  // after it
    };
    // Each row starts from what the previous ones left. The bank's 50000 goes in (100000 + 50000 =
    // 150000), one cent more is refused, then all 150000 goes back out. Zero and negative amounts
    // are refused as kMoneyShort in either direction, and a refusal leaves the balance as it was.
    const Case cases[] = {
        {true, 50000.01, simctp::SimBroker::kBankShort, 100000},
        {true, 50000, 0, 150000},  // the whole bank balance
        {true, 0.01, simctp::SimBroker::kBankShort, 150000},
        {false, 150000.01, simctp::SimBroker::kMoneyShort, 150000},
        {false, 150000, 0, 0},  // all that is available
        {false, 0, simctp::SimBroker::kMoneyShort, 0},
        {true, -5, simctp::SimBroker::kMoneyShort, 0},
        {true, 1000.5, 0, 1000.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount));
        EXPECT_EQ(u.transfer(c.in, c.amount), c.errorId);
        EXPECT_DOUBLE_EQ(u.balance(), c.balance);
        if (c.errorId == 0) {
            // The money query inside transfer() used the id after the transfer's, hence one less
            // than the current id.
            EXPECT_EQ(u.returnedId, u.id - 1);
        }
    }
    CThostFtdcReqQueryAccountField bank{};
    bank.RequestID = 7;
    ASSERT_EQ(u.s.api->ReqQueryBankAccountMoneyByFuture(&bank, 7), 0);
    SpiEvent e;
    ASSERT_TRUE(u.s.spi->waitFor("OnRtnQueryBankBalanceByFuture", &e));
    // The bank ended with the 150000 sent back to it, less the 1000.5 of the last transfer:
    // 148999.5.
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcNotifyQueryAccountField>().BankUseAmount, 150000 - 1000.5);
    EXPECT_EQ(e.as<CThostFtdcNotifyQueryAccountField>().RequestID, 7);
    CThostFtdcQryTransferSerialField serials{};
    ASSERT_EQ(u.s.api->ReqQryTransferSerial(&serials, 8), 0);
    // Three of the eight transfers went through, and the third serial is flagged last, so refused
    // ones leave no serial. The newest transfer comes at the end.
    ASSERT_TRUE(u.s.spi->waitFor("OnRspQryTransferSerial", &e, 3));
    EXPECT_TRUE(e.isLast);
    EXPECT_DOUBLE_EQ(e.as<CThostFtdcTransferSerialField>().TradeAmount, 1000.5);
}

// Once a fund password is set, a transfer needs it.
TEST_F(SimBrokerFront, FundPasswordGuardsTransfers) {
    LoggedIn u(front);
    ASSERT_TRUE(u.ok);
    // No old password is given, which is accepted because the account does not have a fund
    // password yet.
    CThostFtdcTradingAccountPasswordUpdateField fund{};
    put(fund.BrokerID, "9999");
    put(fund.AccountID, "u1");
    put(fund.NewPassword, "f1");
    ASSERT_EQ(u.s.api->ReqTradingAccountPasswordUpdate(&fund, 1), 0);
    SpiEvent e;
    ASSERT_TRUE(u.s.spi->waitFor("OnRspTradingAccountPasswordUpdate", &e));
    EXPECT_EQ(e.errorId, 0);
    // Sent with an empty password, which is refused just like a wrong one now that a fund password
    // exists.
    EXPECT_EQ(u.transfer(true, 10), simctp::SimBroker::kBadPassword);
    EXPECT_EQ(u.transfer(true, 10, "f0"), simctp::SimBroker::kBadPassword);
    EXPECT_EQ(u.transfer(true, 10, "f1"), 0);
    // The old fund password is needed to change it again.
    put(fund.OldPassword, "wrong");
    put(fund.NewPassword, "f2");
    ASSERT_EQ(u.s.api->ReqTradingAccountPasswordUpdate(&fund, 2), 0);
    ASSERT_TRUE(u.s.spi->waitFor("OnRspTradingAccountPasswordUpdate", &e, 2));
    EXPECT_EQ(e.errorId, simctp::SimBroker::kBadPassword);
}

// The statement comes in parts of at most 500 bytes, cut at any byte, the last
// flagged; none is one null record.
TEST_F(SimBrokerFront, SettlementStatementInPartsOfFiveHundredBytes) {
    LoggedIn u(front);
    ASSERT_TRUE(u.ok);
    struct Case {
        std::string text;
        size_t parts;
    };
    // The row with 499 signs and three Chinese characters is 499 + 6 = 505 bytes in GBK, so the
    // first part ends after one byte of a two-byte character. The rows of 500 and 1000 bytes show
    // that an exact multiple gets no empty part at the end.
    const Case cases[] = {
        {"", 1}, {"x", 1}, {std::string(500, 'a'), 1}, {std::string(501, 'a'), 2},
        {std::string(499, '=') + "结算单", 2}, {std::string(1000, 'b'), 2}, {std::string(1001, 'b'), 3},
    };
    // Runs on across all rows, because the session's recorded answers accumulate: the first three
    // rows use answers 1 to 3, and the fourth waits for 4 and 5.
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        front.broker().update("9999", "u1", [&](simctp::SimAccount& a) { a.settlement = c.text; });
        CThostFtdcQrySettlementInfoField q{};
        ASSERT_EQ(u.s.api->ReqQrySettlementInfo(&q, ++u.id), 0);
        std::string joined;
        SpiEvent e;
        size_t parts = 0;
        do {
            ASSERT_TRUE(u.s.spi->waitFor("OnRspQrySettlementInfo", &e, ++seen));
            ++parts;
            // Parts are joined as raw bytes and converted once at the end. Converting them one by
            // one would break a character that is split between two parts. The empty statement has
            // no record and adds nothing.
            if (e.hasRecord) joined += get(e.as<CThostFtdcSettlementInfoField>().Content);
            EXPECT_EQ(e.requestId, u.id);
        } while (!e.isLast);
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(from_gbk(joined), to_wide(c.text));
    }
}

// The margin-centre token comes as a return, the money-query slot untouched.
TEST_F(SimBrokerFront, MarginCentreTokenComesAsAReturn) {
    // Set before the login, so it is in place when the request asks for it.
    front.broker().setToken("TK-42");
    LoggedIn u(front);
    ASSERT_TRUE(u.ok);
    CThostFtdcQueryCFMMCTradingAccountTokenField token{};
    ASSERT_EQ(u.s.api->ReqQueryCFMMCTradingAccountToken(&token, 3), 0);
    SpiEvent e;
    ASSERT_TRUE(u.s.spi->waitFor("OnRtnCFMMCTradingAccountToken", &e));
    EXPECT_EQ(get(e.as<CThostFtdcCFMMCTradingAccountTokenField>().Token), "TK-42");
    // The request was left blank, so the account in the return comes from the logged-in session.
    EXPECT_EQ(get(e.as<CThostFtdcCFMMCTradingAccountTokenField>().AccountID), "u1");
    EXPECT_EQ(u.s.spi->count("OnRspQueryCFMMCTradingAccountToken"), 0u);
}

// The maximum order volume: available money over one lot's margin, whole lots,
// at most the instrument's limit; closing: what is held on the other side.
TEST_F(SimBrokerFront, MaximumOrderVolumeFromMoneyAndMargin) {
    front.broker().setPrice("rb2410", 3500);
    front.broker().setMarginRate("rb2410", {0.2, 0});  // 7000 a lot
    // A long position of 2 + 3 lots and no short one. Selling to close can therefore take 5 lots,
    // while buying to close has nothing to close.
    front.broker().update("9999", "u1", [](simctp::SimAccount& a) {
        a.positions.push_back({"rb2410", "SHFE", THOST_FTDC_PD_Long, THOST_FTDC_HF_Speculation, 2, 3});
    });
    LoggedIn u(front);
    ASSERT_TRUE(u.ok);
    struct Case {
        double money;
        char direction;
        char offset;
        int volume;
    };
    // One lot needs 3500 * 10 * 0.2 = 7000, so 98000 buys 14 lots and one cent less only 13, since
    // the result is rounded down. The row with 1e12 runs into the instrument's limit of 500.
    // Closing needs no money, as the row with 0 money and 5 lots shows.
    const Case cases[] = {
        {98000, THOST_FTDC_D_Buy, THOST_FTDC_OF_Open, 14},
        {97999.99, THOST_FTDC_D_Buy, THOST_FTDC_OF_Open, 13},
        {6999.99, THOST_FTDC_D_Sell, THOST_FTDC_OF_Open, 0},
        {7000, THOST_FTDC_D_Sell, THOST_FTDC_OF_Open, 1},
        {1e12, THOST_FTDC_D_Buy, THOST_FTDC_OF_Open, 500},
        {0, THOST_FTDC_D_Sell, THOST_FTDC_OF_Close, 5},
        {0, THOST_FTDC_D_Buy, THOST_FTDC_OF_Close, 0},
    };
    SpiEvent e;
    // Counts the answers over all rows and the unknown instrument after them, so that each wait is
    // for a new answer and not for an earlier one.
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.money) + c.direction + c.offset);
        // Replaces the opening balance and leaves the position alone. The account has no other
        // money movements, so this is also what is available.
        front.broker().update("9999", "u1", [&](simctp::SimAccount& a) { a.money.preBalance = c.money; });
        CThostFtdcQryMaxOrderVolumeField q{};
        put(q.InstrumentID, "rb2410");
        q.Direction = c.direction;
        q.OffsetFlag = c.offset;
        q.HedgeFlag = THOST_FTDC_HF_Speculation;
        ASSERT_EQ(u.s.api->ReqQryMaxOrderVolume(&q, ++u.id), 0);
        ASSERT_TRUE(u.s.spi->waitFor("OnRspQryMaxOrderVolume", &e, ++n));
        EXPECT_EQ(e.requestId, u.id);
        EXPECT_TRUE(e.isLast);
        EXPECT_EQ(e.as<CThostFtdcQryMaxOrderVolumeField>().MaxVolume, c.volume);
    }
    // An unknown instrument is an error answer.
    CThostFtdcQryMaxOrderVolumeField q{};
    put(q.InstrumentID, "xx9999");
    ASSERT_EQ(u.s.api->ReqQryMaxOrderVolume(&q, ++u.id), 0);
    ASSERT_TRUE(u.s.spi->waitFor("OnRspQryMaxOrderVolume", &e, ++n));
    // Checks just that there is an error, without fixing which one. The missing record matters as
    // much, because a volume of 0 would read as a valid answer.
    EXPECT_NE(e.errorId, 0);
    EXPECT_FALSE(e.hasRecord);
}
