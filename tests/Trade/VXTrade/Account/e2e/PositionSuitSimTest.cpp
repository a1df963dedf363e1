// Accounts with yesterday's positions log in to the simulated broker: their
// positions are generated once from the detail answers and the day's trades,
// equal the broker's own position answer key by key, and keep equal while the
// account trades; the single-flight position query, the reconnect and the new
// trading day, the settlement decision and exercise requests.

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

#include "Account/e2e/BrokerBooksFixture.h"
#include "Account/e2e/SimHoldings.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"

namespace vxtest {
namespace {

using namespace CTP_677;

class PositionSuitSim : public BrokerBooksSim {
protected:
    void SetUp() override {
        AccountSimFixture::SetUp();
        front.broker().setBook("rb2410", {{3498, 20}}, {{3500, 20}}, 3800, 3200);
        front.broker().setBook("m2409", {{3000, 20}}, {{3002, 20}}, 3300, 2700);
        auto u1 = *front.broker().account("9999", "u1");
        hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 3, 3450, "      11"});
        hold(u1, {"m2409", "DCE", THOST_FTDC_D_Sell, 2, 3010, "      12"});
        hold(u1, {"IF2406", "CFFEX", THOST_FTDC_D_Buy, 1, 3600, "      13", 300});
        hold(u1, {"m2409-C-3000", "DCE", THOST_FTDC_D_Buy, 4, 55, "      14"});
        holdCombination(u1, {"m2409", "DCE", THOST_FTDC_D_Buy, 1, 3005, "      15", 10, '4'},
                        {"m2501", "DCE", THOST_FTDC_D_Sell, 1, 3025, "      16", 10, '4'}, "SP m2409&m2501");
        front.broker().addAccount(u1);
        auto u2 = *front.broker().account("9999", "u2");
        hold(u2, {"rb2410", "SHFE", THOST_FTDC_D_Sell, 5, 3460, "      21"});
        hold(u2, {"IF2406", "CFFEX", THOST_FTDC_D_Sell, 2, 3610, "      22", 300});
        front.broker().addAccount(u2);
    }
};

// A last record of 99 long rb2410 lots, answered under request id 1.
CThostFtdcInvestorPositionField staleLongOf99() {
    CThostFtdcInvestorPositionField stale{};
    put(stale.InstrumentID, "rb2410");
    stale.PosiDirection = THOST_FTDC_PD_Long;
    stale.HedgeFlag = '1';
    stale.Position = 99;
    return stale;
}

TEST_F(PositionSuitSim, TwoAccountsGenerateOncePositionsEqualTheBrokersAnswer) {
    auto a1 = logIn(2, "u1");
    auto a2 = logIn(3, "u2");
    for (const auto& a : {a1, a2}) {
        ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn)) << a->getUserId();
        ASSERT_TRUE(waitEvent(*a, kMsgPositionsQueried)) << a->getUserId();
        EXPECT_TRUE(generated(*a));
        expectEqualToBroker(*a, std::string("login ") + a->getUserId());
        // Every position the broker lists got its broker link.
        for (size_t i = 0; i < a->getPosInfoCount(0); ++i) {
            auto local = a->getPosInfoByIndex(0, i);
            if (std::string(local->getTradeCode()).find('&') == std::string::npos)
                EXPECT_TRUE(local->getBrokerLink()) << local->getTradeCode();
            else EXPECT_FALSE(local->getBrokerLink());
        }
    }
    EXPECT_EQ(a1->getPosInfoCount(0), 7u) << "rb, m09 short, m09 long leg, m01 leg, IF, the option and the combination"
                                          ;
    EXPECT_EQ(a1->getPosInfoCount(2), 1u) << "the option";
    auto comb = a1->getPosInfo(PosKey(CodeInfos::getInstance().getTradeCodeKey(std::string_view("SP m2409&m2501")),
                                      DirectionType::Buy, HedgeType::Speculation));
    ASSERT_TRUE(comb);
    EXPECT_EQ(comb->getVolume(), 1);
    EXPECT_EQ(a1->getPosInfoBases(CodeInfos::getInstance().getTradeCodeKey(std::string_view("m2409")), 0).size(), 2u);
    EXPECT_EQ(a1->getPosInfoBases(CodeInfos::getInstance().getTradeCodeKey(std::string_view("m2409")), '2').size(), 0u);
    // The money block takes the positions' sums once they exist.
    ASSERT_TRUE(waitEvent(*a1, kMsgMoneyChanged));
    EXPECT_EQ(a1->getMoneyInfo().get(MoneyInfo::kOptionMarketValue), a1->calcMoneySums().optionMarketValue);
    EXPECT_EQ(a1->getMoneyInfo().get(MoneyInfo::kFloatingProfit), a1->calcMoneySums().floatingProfit);

    // The maximum order volume answer reaches the UI with its record.
    ASSERT_TRUE(a1->queryMaxOrderVolume("rb2410", '0', '0', '1'));
    ASSERT_TRUE(waitEvent(*a1, kMsgMaxOrderVolume));
    // Generated exactly once, whatever came last.
    std::this_thread::sleep_for(ms(100));
    EXPECT_EQ(countEvent(*a1, kMsgAccLoggedIn), 1u);
    EXPECT_EQ(countEvent(*a2, kMsgAccLoggedIn), 1u);
}

// Today's instrument list comes last: the list is downloaded through the
// first account, whose answer the front holds back; the second account's
// start-up answers are complete before it, and its positions are generated
// when the list arrives, once.
TEST_F(PositionSuitSim, GenerationWaitsForTodaysInstrumentList) {
    ASSERT_FALSE(CodeInfos::getInstance().isTradeCodesOfToday()) << "a fresh process";
    front.delay("ReqQryInstrument", 1500);
    auto a2 = logIn(3, "u2");
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryInstrument") == 1; }));
    auto a1 = logIn(2, "u1");
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(a1->positionSuit().mutex());
        return a1->positionSuit().isQueriesDoneUnsafe();
    }));
    EXPECT_FALSE(generated(*a1)) << "the list of today is not in yet";
    ASSERT_TRUE(waitEvent(*a1, kMsgAccLoggedIn));
    ASSERT_TRUE(waitEvent(*a2, kMsgAccLoggedIn));
    ASSERT_TRUE(waitEvent(*a1, kMsgPositionsQueried));
    expectEqualToBroker(*a1, "after the list");
    std::this_thread::sleep_for(ms(100));
    EXPECT_EQ(countEvent(*a1, kMsgAccLoggedIn), 1u);
}

// An answer that never comes: the request's time-out sends the detail query
// again, and the positions are generated once from the second answer.
TEST_F(PositionSuitSim, AnUnansweredDetailQueryIsSentAgainAndGeneratesOnce) {
    front.ignore("ReqQryInvestorPositionDetail");
    auto a = logIn(2, "u1");
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryInvestorPositionDetail") == 2; }, ms(10000)));
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
    ASSERT_TRUE(waitEvent(*a, kMsgPositionsQueried));
    expectEqualToBroker(*a, "after the resend");
    std::this_thread::sleep_for(ms(100));
    EXPECT_EQ(countEvent(*a, kMsgAccLoggedIn), 1u);
}

// Fills, a partial fill with a cancel, close-today and close-yesterday on
// SHFE, a live close freezing its rest and the broker's forced close: after
// each the positions equal the broker's.
TEST_F(PositionSuitSim, TradingKeepsPositionsEqualToTheBroker) {
    auto a = logIn(2, "u1");
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
    const Step steps[] = {
        {"open 2 rb", {.price = 3500, .volume = 2}, OrderStatus::AllTraded},
        {"close today 1 rb", {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_CloseToday, .price = 3498},
         OrderStatus::AllTraded},
        {"close yesterday 2 rb",
         {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_CloseYesterday, .price = 3498, .volume = 2},
         OrderStatus::AllTraded},
        {"close m short 1 on DCE", {.instrument = "m2409", .offset = THOST_FTDC_OF_Close, .price = 3002},
         OrderStatus::AllTraded},
        {"open 30 m, 19 fill, rest cancelled",
         {.instrument = "m2409", .price = 3002, .volume = 30, .time = THOST_FTDC_TC_IOC}, OrderStatus::Canceled},
        {"live close of 1 rb yesterday",
         {.direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_CloseYesterday, .price = 3700},
         OrderStatus::Queued},
    };
    play(*a, steps);
    if (HasFatalFailure()) return;
    auto rb = a->getPosInfo(PosKey(CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2410")),
                                   DirectionType::Buy, HedgeType::Speculation));
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->ydCloseFrozen, 1) << "the live close holds its lot";
    EXPECT_EQ(rb->getYdAvailable(), 0);
    EXPECT_EQ(rb->tdVolume, 1);

    // The broker's risk desk closes the day's long m2409: a forced close.
    const size_t before = a->positionSuit().trades().size();
    ASSERT_TRUE(front.forceClose("9999", "u1", "m2409", THOST_FTDC_PD_Long, 3, 3000));
    ASSERT_TRUE(eventually([&] { return a->positionSuit().trades().size() == before + 1; }));
    expectEqualToBroker(*a, "forced close");
}

// The other exchanges' rules and a combination: INE closes today's lots
// apart as SHFE does, CZCE closes without the today split, and a combination
// order opens and closes its two legs 1 + 1.
TEST_F(PositionSuitSim, INEAndCZCEAndACombinationKeepPositionsEqualToTheBroker) {
    front.broker().setBook("sc2409", {{610.0, 20}}, {{610.5, 20}}, 650, 570);
    front.broker().setBook("SR409", {{6100, 20}}, {{6101, 20}}, 6500, 5700);
    front.broker().setBook("SP m2409&m2501", {{-21, 5}}, {{-20, 5}}, 1000, -1000);
    auto a = logIn(2, "u1");
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
    const Step steps[] = {
        {"open 2 sc on INE", {.instrument = "sc2409", .price = 610.5, .volume = 2}, OrderStatus::AllTraded},
        {"close today 1 sc on INE",
         {.instrument = "sc2409", .direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_CloseToday, .price = 610},
         OrderStatus::AllTraded},
        {"open 3 SR on CZCE", {.instrument = "SR409", .price = 6101, .volume = 3}, OrderStatus::AllTraded},
        {"close 2 SR on CZCE",
         {.instrument = "SR409", .direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Close, .price = 6100,
          .volume = 2},
         OrderStatus::AllTraded},
        {"open the combination 1 + 1", {.instrument = "SP m2409&m2501", .price = -20}, OrderStatus::AllTraded},
        {"close the combination",
         {.instrument = "SP m2409&m2501", .direction = THOST_FTDC_D_Sell, .offset = THOST_FTDC_OF_Close, .price = -21},
         OrderStatus::AllTraded},
    };
    play(*a, steps);
}

// A second and third ask while the query runs fold into one more query; an
// answer under an old request id changes nothing.
TEST_F(PositionSuitSim, PositionQueriesFoldIntoOneAndStaleAnswersAreIgnored) {
    auto a = logIn(2, "u1");
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
    ASSERT_TRUE(waitEvent(*a, kMsgPositionsQueried));
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0; }));
    const size_t before = countOf("ReqQryInvestorPosition");
    front.delay("ReqQryInvestorPosition", 300);
    a->queryPositions();
    a->queryPositions();
    a->queryPositions();
    a->queryPositions();
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryInvestorPosition") == before + 2; }));
    std::this_thread::sleep_for(ms(400));
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0; }));
    EXPECT_EQ(countOf("ReqQryInvestorPosition"), before + 2);
    // Idle again: the next ask goes out at once.
    const auto answers = [&] {
        const std::vector<uint32_t> ids = accountEvents(*a);
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), 1055u));
    };
    const size_t answered = answers();
    a->queryPositions();
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryInvestorPosition") == before + 3; }));
    // Linked once its answer is posted: the request itself ends before the answer is read.
    ASSERT_TRUE(eventually([&] { return answers() == answered + 1; }));

    // A record under an earlier request id: no broker link moves.
    auto rb = a->getPosInfo(PosKey(CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2410")),
                                   DirectionType::Buy, HedgeType::Speculation));
    ASSERT_TRUE(rb);
    auto link = rb->getBrokerLink();
    ASSERT_TRUE(link);
    CThostFtdcInvestorPositionField stale = staleLongOf99();
    a->OnRspQryInvestorPosition(&stale, nullptr, 1, true);
    EXPECT_EQ(rb->getBrokerLink(), link);
}

// A last record under an older request id while a newer query collects: it
// neither joins the collection nor ends it; the newer answer links as usual.
TEST_F(PositionSuitSim, AStaleAnswerDuringANewerQueryIsIgnored) {
    auto a = logIn(2, "u1");
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
    ASSERT_TRUE(waitEvent(*a, kMsgPositionsQueried));
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0; }));
    auto rb = a->getPosInfo(PosKey(CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2410")),
                                   DirectionType::Buy, HedgeType::Speculation));
    ASSERT_TRUE(rb);
    auto link = rb->getBrokerLink();
    ASSERT_TRUE(link);
    const size_t before = countOf("ReqQryInvestorPosition");
    const std::vector<uint32_t> events = accountEvents(*a);
    const auto answered = std::count(events.begin(), events.end(), 1055u);
    front.delay("ReqQryInvestorPosition", 300);
    a->queryPositions();
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryInvestorPosition") == before + 1; }));
    CThostFtdcInvestorPositionField stale = staleLongOf99();
    a->OnRspQryInvestorPosition(&stale, nullptr, 1, true);
    EXPECT_EQ(rb->getBrokerLink(), link);
    ASSERT_TRUE(waitEvent(*a, kMsgPositionsQueried, static_cast<size_t>(answered) + 1));
    ASSERT_TRUE(rb->getBrokerLink());
    EXPECT_EQ(rb->getBrokerLink()->getVolume(), link->getVolume()) << "the newer answer, not the stale record";
}

// Reconnect on the same day keeps the books: no detail query again, 1068 at
// once. A new trading day empties them and generates anew from the broker's
// rolled positions.
TEST_F(PositionSuitSim, ReconnectKeepsTheBooksANewDayRegenerates) {
    auto a = logIn(2, "u1");
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
    send(*a, {.price = 3500, .volume = 2});
    ASSERT_TRUE(eventually([&] { return front.broker().trades().size() == 1; }));
    ASSERT_TRUE(tradesArrived(*a));
    const size_t details = countOf("ReqQryInvestorPositionDetail");
    a->reconnectLater();
    ASSERT_TRUE(eventually([&] { return !a->isLogined(); }));
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn, 2));
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0; }));
    EXPECT_EQ(countOf("ReqQryInvestorPositionDetail"), details);
    expectEqualToBroker(*a, "reconnect");

    front.broker().advanceTradingDay("20240613", {{"rb2410", 3520}});
    front.setTradingDay("20240613");
    a->reconnectLater();
    ASSERT_TRUE(eventually([&] { return !a->isLogined(); }));
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn, 3));
    ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && generated(*a); }));
    EXPECT_EQ(countOf("ReqQryInvestorPositionDetail"), details + 1);
    EXPECT_EQ(a->positionSuit().trades().size(), 0u);
    auto rb = a->getPosInfo(PosKey(CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2410")),
                                   DirectionType::Buy, HedgeType::Speculation));
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->ydVolume, 5) << "yesterday's 3 and the day's 2";
    EXPECT_EQ(rb->tdVolume, 0);
    expectEqualToBroker(*a, "new day");
}

// "t15" off, no condition orders, one stop watcher: confirmed by itself and
// the application told so. Without a watcher the application is told,
// unconfirmed. The statement's five records join in order.
TEST_F(PositionSuitSim, SettlementDecisionAndStatement) {
    auto a = makeAccount(2, "u1");
    auto b = makeAccount(3, "u2");
    EXPECT_FALSE(a->isSettlementConfirmedAutomatically());
    // A watcher restored from the store, as at start-up, over a lot u1
    // still holds: the fit at the end of the start-up queries keeps it.
    auto u1 = *front.broker().account("9999", "u1");
    hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 1, 3500, "      11"});
    front.broker().addAccount(u1);
    auto watcher = std::make_shared<StopProfitLoss>(
        *a, PosKey(CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2410")), DirectionType::Buy,
                   HedgeType::Speculation));
    watcher->addInfo(1)->loss.price = 3400;
    a->stopProfitLosses().loadStored({watcher});
    EXPECT_TRUE(a->isSettlementConfirmedAutomatically());
    for (const auto& acc : {a, b}) {
        AccountMgr::getInstance().addAcc(acc, nullptr);
        acc->login();
    }
    ASSERT_TRUE(eventually([&] { return app.settlements().size() == 2; }));
    for (const auto& s : app.settlements()) EXPECT_EQ(s.automatically, s.userId == "u1") << s.userId;
    ASSERT_TRUE(eventually([&] { return a->getSettlementConfirmDate() == 20240612; }));
    EXPECT_EQ(countOf("ReqSettlementInfoConfirm"), 1u) << "only the watcher's account";
    EXPECT_EQ(b->getSettlementConfirmDate(), 0);
    a->stopProfitLosses().clearAll(kLogUserStopProfitLoss);

    for (const char* piece : {"第一", "第二", "第三", "第四", "第五"}) {
        CThostFtdcSettlementInfoField rec{};
        put(rec.Content, piece);
        b->OnRspQrySettlementInfo(&rec, nullptr, 0, false);
    }
    EXPECT_EQ(b->getSettlementText(), "第一第二第三第四第五");
}

// Exercise of 2 option lots freezes 2 of the position until the exchange's
// result; cancel-all stops at the first refusal.
TEST_F(PositionSuitSim, ExerciseFreezesUntilTheResultCancelAllStopsAtTheFirstRefusal) {
    auto a = logIn(2, "u1");
    ASSERT_TRUE(waitEvent(*a, kMsgAccLoggedIn));
    ASSERT_EQ(a->execOrder("m2409-C-3000", '1', 2, '1', THOST_FTDC_OF_Close, false), nullptr);
    auto option = PosKey(CodeInfos::getInstance().getTradeCodeKey(std::string_view("m2409-C-3000")),
                         DirectionType::Buy, HedgeType::Speculation);
    ASSERT_TRUE(eventually([&] {
        auto p = a->getPosInfo(option);
        return p && p->ydExecFrozen == 2;
    }));
    EXPECT_EQ(a->getPosInfo(option)->getAvailable(), 2);
    front.finishExercises();
    ASSERT_TRUE(eventually([&] {
        auto p = a->getPosInfo(option);
        return p && p->ydExecFrozen == 0;
    }));
    EXPECT_TRUE(a->positionSuit().execOrders().getRevocableExecOrderInfos().empty());
    ASSERT_EQ(a->execOrder("m2409-C-3000", '1', 1, '1', THOST_FTDC_OF_Close, false), nullptr);
    ASSERT_EQ(a->execOrder("m2409-C-3000", '1', 1, '1', THOST_FTDC_OF_Close, false), nullptr);
    ASSERT_TRUE(eventually([&] { return a->positionSuit().execOrders().getRevocableExecOrderInfos().size() == 2; }));
    a->stop();
    ASSERT_TRUE(eventually([&] { return !a->isLogined(); }));
    EXPECT_STREQ(a->cancelAllExecOrders(3001), TradeBase::kNotLogined);
    EXPECT_TRUE(recordsOfType(*a, 3001).empty()) << "a refused cancel logs nothing, and the second is not tried";
}

}  // namespace
}  // namespace vxtest
