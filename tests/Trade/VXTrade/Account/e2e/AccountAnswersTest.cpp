// Rate caches, rate events and instrument statuses of a logged-in account
// against the simulated trade front, with the trade front's instrument list in
// the catalogue (the first logged-in account downloads it).

#include <cmath>
#include <cstring>

#include "Account/e2e/AccountSimFixture.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"

namespace vxtest {
namespace {

class AnswersTest : public AccountSimFixture {
protected:
    // Logged in, start-up chain answered, instrument list in the catalogue.
    std::shared_ptr<Account> ready() {
        auto a = makeAccount(2, "u1");
        a->login();
        EXPECT_TRUE(waitLogined(*a));
        // Today's list, not a key an earlier test of the process left filled.
        EXPECT_TRUE(eventually([&] { return CodeInfos::getInstance().isTradeCodesOfToday(); }));
        EXPECT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
        return a;
    }
    static CodeKey key(const char* code) { return CodeInfos::getInstance().getOrNewTradeCodeKey(code); }

    // Payloads of one event id posted for the account.
    std::vector<std::shared_ptr<const void>> payloads(const AccountBase& a, uint32_t id) {
        std::vector<std::shared_ptr<const void>> out;
        for (const auto& d : deliveries())
            if (d.id == id && d.acc.id == static_cast<int32_t>(a.getID())) out.push_back(d.payload);
        return out;
    }
};

TEST_F(AnswersTest, AMarginRateAskedTwiceBeforeTheAnswerSendsOneQuery) {
    auto a = ready();
    front.delay("ReqQryInstrumentMarginRate", 150);
    EXPECT_EQ(a->getMarginRate(key("rb2410"), '1'), nullptr);
    EXPECT_EQ(a->getMarginRate(key("rb2410"), '1'), nullptr);
    ASSERT_TRUE(eventually([&] { return a->getMarginRate(key("rb2410"), '1') != nullptr; }));
    EXPECT_EQ(countOf("ReqQryInstrumentMarginRate"), 1u);
    const auto rate = a->getMarginRate(key("rb2410"), '1');
    // The event is posted right after the cache takes the rate.
    ASSERT_TRUE(eventually([&] { return !payloads(*a, kMsgMarginRate).empty(); }));
    auto posted = payloads(*a, kMsgMarginRate);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].get(), static_cast<const void*>(rate.get()));
}

TEST_F(AnswersTest, AnEmptyMarginAnswerIsCachedForTheDay) {
    auto a = ready();
    // The broker knows no such instrument: an answer without records.
    EXPECT_EQ(a->getMarginRate(key("zz2409"), '1'), nullptr);
    ASSERT_TRUE(eventually([&] { return a->getMarginRate(key("zz2409"), '1') != nullptr; }));
    const auto rate = a->getMarginRate(key("zz2409"), '1');
    EXPECT_EQ(dynamic_cast<const CommonMarginRateInfo*>(rate.get()), nullptr);
    EXPECT_EQ(countOf("ReqQryInstrumentMarginRate"), 1u);
}

TEST_F(AnswersTest, APerProductCommissionAnswerServesEveryInstrumentOfTheProduct) {
    front.broker().setCommissionRate("m", simctp::SimCommissionRate{0, 1.5, 0, 1.5, 0, 0.5});
    auto a = ready();
    ASSERT_TRUE(eventually([&] { return key("m2501").getCodeInfo() != nullptr; }));
    EXPECT_EQ(a->queryCommissionRate(key("m2409")), nullptr);
    ASSERT_TRUE(eventually([&] { return a->queryCommissionRate(key("m2409")) != nullptr; }));
    const auto rate = a->queryCommissionRate(key("m2501"));
    ASSERT_NE(rate, nullptr);
    EXPECT_DOUBLE_EQ(rate->openByVolume, 1.5);
    EXPECT_EQ(rate->codeKey, key("m"));
    EXPECT_EQ(countOf("ReqQryInstrumentCommissionRate"), 1u);
}

TEST_F(AnswersTest, TheCodeTextChoosesTheCommissionQuery) {
    auto a = ready();
    struct Case {
        const char* code;
        const char* request;
    };
    for (const Case& c : {Case{"IO2406-C-3800", "ReqQryOptionInstrCommRate"},
                          Case{"m2409-P-3000", "ReqQryOptionInstrCommRate"},
                          Case{"rb2410", "ReqQryInstrumentCommissionRate"}}) {
        SCOPED_TRACE(c.code);
        const size_t before = countOf(c.request);
        EXPECT_EQ(a->queryCommissionRate(key(c.code)), nullptr);
        EXPECT_TRUE(eventually([&] { return countOf(c.request) == before + 1; }));
        ASSERT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
    }
}

TEST_F(AnswersTest, NaNAndNegativeRatesReadAsAbsent) {
    auto a = ready();
    CTP_677::CThostFtdcInstrumentMarginRateField rec{};
    std::strcpy(rec.InstrumentID, "cu2409");
    rec.HedgeFlag = '1';
    rec.LongMarginRatioByMoney = std::nan("");
    rec.ShortMarginRatioByMoney = -0.1;
    rec.LongMarginRatioByVolume = rec.ShortMarginRatioByVolume = 0;
    front.answer("ReqQryInstrumentMarginRate", "OnRspQryInstrumentMarginRate",
                 {std::string(reinterpret_cast<const char*>(&rec), sizeof rec)});
    const int assertsBefore = diag->count("assert");
    EXPECT_EQ(a->getMarginRate(key("cu2409"), '1'), nullptr);
    ASSERT_TRUE(eventually([&] { return a->getMarginRate(key("cu2409"), '1') != nullptr; }));
    auto rate = std::dynamic_pointer_cast<const CommonMarginRateInfo>(a->getMarginRate(key("cu2409"), '1'));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->longByMoney, INVALID_VALUE);
    EXPECT_EQ(rate->shortByMoney, INVALID_VALUE);
    EXPECT_EQ(rate->longByVolume, 0);
    EXPECT_GE(diag->count("assert") - assertsBefore, 2);
}

TEST_F(AnswersTest, AnUnchangedMoneyAnswerPostsNoEvent) {
    auto a = ready();
    ASSERT_TRUE(waitEvent(*a, kMsgMoneyChanged));
    const size_t before = countOf("ReqQryTradingAccount");
    a->queryMoney();
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryTradingAccount") == before + 1 && !a->getCurrentRequest(0); }));
    auto ids = accountEvents(*a);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1070u), 1);
}

// Every order report asks for the money: while one money query waits unsent
// the others are that one, so a burst of reports neither queues a query per
// report nor pushes older ones out with a warning each.
TEST_F(AnswersTest, MoneyQueriesAskedWhileOneWaitsAreOne) {
    auto a = ready();
    ASSERT_TRUE(waitEvent(*a, kMsgMoneyChanged));
    ASSERT_TRUE(eventually([&] { return !a->getCurrentRequest(0); }));
    const size_t before = countOf("ReqQryTradingAccount");
    front.ignore("ReqQryInvestor");  // holds the queue
    auto slow = std::make_shared<trade_requests::QryInvestor>();
    {
        std::lock_guard lock(a->apiLock());
        a->addRequestUnsafe(slow);
    }
    ASSERT_TRUE(eventually([&] { return a->getCurrentRequest(0) == slow; }));
    vxtest::LogCapture log;
    for (int i = 0; i < 8; ++i) a->queryMoney();
    EXPECT_EQ(a->waitingCount(trade_requests::QryTradingAccount::kKind), 1u);
    EXPECT_EQ(log.count("ended unanswered"), 0u) << log.text();
    a->OnRspQryInvestor(nullptr, nullptr, slow->requestId(), true);
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryTradingAccount") == before + 1 && !a->getCurrentRequest(0); }));
    EXPECT_EQ(a->waitingCount(trade_requests::QryTradingAccount::kKind), 0u);
}

// The trader front's depth snapshot goes into the quotation facade as a
// replied quote of the trade side.
TEST_F(AnswersTest, DepthDataReachesTheQuotationFacade) {
    using QryDepth = TradeRequestTradeCode<238, &CTP_677::CThostFtdcTraderApi::ReqQryDepthMarketData>;
    front.broker().setPrice("rb2410", 3512);
    auto a = ready();
    ASSERT_TRUE(a->addRequest<QryDepth>(std::string("rb2410")));
    ASSERT_TRUE(eventually([&] { return VXQuotation::getInstance().findQuoteData(key("rb2410")) != nullptr; }));
    auto quote = VXQuotation::getInstance().findQuoteData(key("rb2410"));
    EXPECT_EQ(quote->quoteSource, QS_CTP_TRADER);
    // Announced after the facade took the quote, from the account's thread.
    EXPECT_TRUE(eventually([&] {
        const auto all = deliveries();
        return std::any_of(all.begin(), all.end(), [](const MsgDelivery& d) { return d.id == kMsgQuotesUpdated; });
    }));
}

TEST_F(AnswersTest, StatusPushesBeforeTheTradingParametersReachTheGlobalTableWithThem) {
    front.delay("ReqQryBrokerTradingParams", 1200);  // the push comes first
    auto a = makeAccount(2, "u1");
    a->login();
    ASSERT_TRUE(waitLogined(*a));
    const CodeKey variety = key("ru");
    front.pushInstrumentStatus("SHFE", "ru", '2');
    ASSERT_TRUE(eventually([&] { return a->tradeStatuses().getVarietyStatus(variety) != nullptr; }));
    EXPECT_FALSE(a->areStatusesLoaded());
    EXPECT_EQ(CTPTradeStatusesGlobal::getInstance().getVarietyStatus(variety), nullptr);
    ASSERT_TRUE(eventually([&] { return a->areStatusesLoaded(); }));
    auto status = CTPTradeStatusesGlobal::getInstance().getVarietyStatus(variety);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->status, '2');
    EXPECT_TRUE(eventually([&] { return a->getTradingParams() != nullptr; }));
}

}  // namespace
}  // namespace vxtest
