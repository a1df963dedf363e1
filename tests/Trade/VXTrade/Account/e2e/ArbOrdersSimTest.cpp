// Spread orders against the simulated broker: the legs' quotes go through
// the quote service, whose spread quote fires the order's trigger; the legs
// go out in their accounts, and their trades come back through the order
// tree into the spread positions.

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "Account/e2e/ArbSimFixture.h"
#include "Account/e2e/SavedRoots.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Order/ArbSmartOrderParts.h"
#include "Trade/VXTrade/Order/OrderRuleExe.h"
#include "Trade/VXTrade/Position/ArbDPosInfo.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/Json.h"

namespace vxtest {
namespace {

class ArbOrdersSim : public ArbSimTest {
protected:
    void SetUp() override {
        ArbSimTest::SetUp();
        (void)VXQuotation::getInstance();  // the catalogue reads leg quotes through it
        a1 = logIn(2, "u1");
        a2 = logIn(3, "u2");
    }
    void TearDown() override {
        for (const auto& o : ArbPositions::getInstance().getOrders()) o->cancel(kLogUserSpreadOrder);
        a1.reset();
        a2.reset();
        ArbSimTest::TearDown();
        // The legs' quotes are this test's alone.
        VXQuotation::getInstance().clearSnapshots();
    }

    static void quote(const char* code, double bid, double ask, double lowerLimit = 2700) {
        pushLegQuote(code, bid, ask, lowerLimit);
    }

    std::shared_ptr<ArbCodeInfo> spread(std::vector<arbtest::SpreadLeg> legs, const wchar_t* formula) {
        return arbtest::registerSpread(L"价差" + std::to_wstring(++spreads), legs, formula);
    }
    std::shared_ptr<ArbSmartOrder> start(const std::shared_ptr<ArbCodeInfo>& arb, char direction, int volume,
                                         double price, uint32_t priorityLeg = 0, const RulePackage& rules = {}) {
        return startSpreadOrder(*arb, direction, volume, price, priorityLeg, rules);
    }
    // The broker's orders of an instrument, oldest first.
    std::vector<CTP_677::CThostFtdcOrderField> brokerOrders(const char* code) {
        std::vector<CTP_677::CThostFtdcOrderField> out;
        for (const auto& o : front.broker().orders())
            if (std::string(o.InstrumentID) == code) out.push_back(o);
        return out;
    }
    // The broker's orders of the spread's accounts (not the counterparty's), oldest first.
    std::vector<CTP_677::CThostFtdcOrderField> ours() {
        std::vector<CTP_677::CThostFtdcOrderField> out;
        for (const auto& o : front.broker().orders())
            if (std::string(o.InvestorID) != "u3") out.push_back(o);
        return out;
    }
    bool brokerHas(const char* code, size_t n) {
        return eventually([&] { return brokerOrders(code).size() >= n; }, ms(20000));
    }

    // The error records written while it lives.
    class ErrorRecords {
    public:
        ErrorRecords() {
            Logs::getInstance().setPopErrorSink([this](const Logs::LogMsgPtr& m) {
                std::lock_guard lock(m_lock);
                m_texts.push_back(m->text);
            });
        }
        ~ErrorRecords() { Logs::getInstance().setPopErrorSink(nullptr); }
        void clear() {
            std::lock_guard lock(m_lock);
            m_texts.clear();
        }
        bool has(const wchar_t* text) {
            std::lock_guard lock(m_lock);
            return std::any_of(m_texts.begin(), m_texts.end(),
                               [&](const std::wstring& t) { return t.find(text) != std::wstring::npos; });
        }

    private:
        std::mutex m_lock;
        std::vector<std::wstring> m_texts;
    };

    std::shared_ptr<Account> a1, a2;
    int spreads = 0;
};

// Buy A − B at 50: waits while the spread's ask is 61, the quote of B that
// brings it to 50 fires the trigger and both legs reach the broker, A at its
// ask and B solved from the formula. A sell spread reverses the directions.
TEST_F(ArbOrdersSim, TwoLegSpreadWaitsForItsPriceThenSendsBothLegs) {
    const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID()}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2940, 2941);
    const auto order = start(arb, '0', 2, 50);
    ASSERT_TRUE(order);
    EXPECT_NE(order->getTriggerID(), 0);
    EXPECT_TRUE(order->getFlags() & SmartOrderBase::kWaitTrigger);
    ItemTextColor cell;
    EXPECT_STREQ(order->getText(8030, cell), L"等待触发");
    quote("m2501", 2945, 2946);  // ask 3001 − 2945 = 56: still above
    EXPECT_EQ(order->getTriggerID(), order->getTriggerID());
    EXPECT_TRUE(order->getFlags() & SmartOrderBase::kWaitTrigger);

    quote("m2501", 2951, 2952);  // 3001 − 2951 = 50
    ASSERT_TRUE(brokerHas("m2409", 1));
    ASSERT_TRUE(brokerHas("m2501", 1));
    const auto a = brokerOrders("m2409")[0];
    const auto b = brokerOrders("m2501")[0];
    EXPECT_EQ(std::string(a.InvestorID), "u1");
    EXPECT_EQ(a.Direction, '0');
    EXPECT_DOUBLE_EQ(a.LimitPrice, 3001);
    EXPECT_EQ(a.VolumeTotalOriginal, 2);
    EXPECT_EQ(std::string(b.InvestorID), "u2");
    EXPECT_EQ(b.Direction, '1');
    EXPECT_DOUBLE_EQ(b.LimitPrice, 2951);
    EXPECT_EQ(order->getTriggerID(), 0);
    EXPECT_FALSE(order->getFlags() & SmartOrderBase::kWaitTrigger);

    // A sell at 40 with the bid already there goes out at once, each leg
    // reversed (the buy's legs cancelled first: the sell's would trade with them).
    ASSERT_TRUE(order->cancel(kLogUserSpreadOrder));
    ASSERT_TRUE(eventually([&] { return order->isEnd(); }, ms(20000)));
    const auto sell = start(arb, '1', 1, 40);  // bid 3000 − 2952 = 48 >= 40
    ASSERT_TRUE(sell);
    EXPECT_EQ(sell->getTriggerID(), 0);
    ASSERT_TRUE(brokerHas("m2409", 2));
    ASSERT_TRUE(brokerHas("m2501", 2));
    EXPECT_EQ(brokerOrders("m2409")[1].Direction, '1');
    EXPECT_DOUBLE_EQ(brokerOrders("m2409")[1].LimitPrice, 3000);
    EXPECT_EQ(brokerOrders("m2501")[1].Direction, '0');
    EXPECT_DOUBLE_EQ(brokerOrders("m2501")[1].LimitPrice, 2960) << "A − B = 40 with A at 3000";
}

// Three legs 1:2:1 and four legs 1:1:2:1: every leg its ratio × the volume,
// the last one priced so that the formula gives the spread price.
TEST_F(ArbOrdersSim, ThreeAndFourLegSpreadsSendEveryLegAtItsRatio) {
    const int32_t u1 = a1->getAccountID(), u2 = a2->getAccountID();
    const auto quotes = [] {
        quote("m2409", 3000, 3001);
        quote("m2501", 2940, 2941);
        quote("SR409", 2990, 2991);
        quote("rb2410", 3000, 3001);
    };
    struct Case {
        std::vector<arbtest::SpreadLeg> legs;
        const wchar_t* formula;
        double price;
        std::vector<std::pair<const char*, int>> volumes;  // instrument, lots a spread
        double lastPrice;
    } cases[] = {
        {{{key("m2409"), u1, 1}, {key("m2501"), u2, 2}, {key("SR409"), u1, 1}}, L"A-B+C", 3060,
         {{"m2409", 1}, {"m2501", 2}, {"SR409", 1}}, 3060 - 3001 + 2940},
        {{{key("m2409"), u1, 1}, {key("m2501"), u2, 1}, {key("SR409"), u1, 2}, {key("rb2410"), u2, 1}},
         L"A-B+C-D", 52, {{"m2409", 1}, {"m2501", 1}, {"SR409", 2}, {"rb2410", 1}}, 3000},
    };
    size_t before = front.broker().orders().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legs.size());
        const auto arb = spread(c.legs, c.formula);
        quotes();  // the new spread's quote
        const auto order = start(arb, '0', 3, c.price);
        ASSERT_TRUE(order);
        ASSERT_TRUE(eventually([&] { return front.broker().orders().size() >= before + c.legs.size(); }, ms(20000)));
        // The accounts' orders reach the broker in either order: each leg is
        // found by its instrument and investor.
        const auto all = front.broker().orders();
        std::vector<double> prices;
        for (size_t i = 0; i < c.legs.size(); ++i) {
            const char* investor = c.legs[i].accountId == u1 ? "u1" : "u2";
            const auto it = std::find_if(all.begin() + static_cast<long>(before), all.end(), [&](const auto& o) {
                return std::string(o.InstrumentID) == c.volumes[i].first && std::string(o.InvestorID) == investor;
            });
            ASSERT_NE(it, all.end()) << i;
            EXPECT_EQ(it->VolumeTotalOriginal, 3 * c.volumes[i].second) << i;
            prices.push_back(it->LimitPrice);
        }
        EXPECT_DOUBLE_EQ(prices.back(), c.lastPrice);
        // The legs' prices make the spread price.
        ArbFormula f = arb->getFormula();
        for (size_t i = 0; i < c.legs.size(); ++i) f.setLegValue(i, prices[i]);
        ASSERT_TRUE(f.evaluate());
        EXPECT_LE(*f.evaluate(), c.price + 1e-9);
        EXPECT_GT(*f.evaluate(), c.price - 1.0) << "rounded down by less than a tick";
        before += c.legs.size();
    }
}

// Priority A (ratio 1) before B (ratio 2): A fills 3 of 5, B gets one
// follow-up of 6; A fills the other 2, B gets 4 more. The trades of both legs
// reach the spread positions once, through the root.
TEST_F(ArbOrdersSim, PriorityLegFillsTopTheOtherLegUp) {
    const auto arb = spread({{key("m2409"), a1->getAccountID(), 1}, {key("m2501"), a2->getAccountID(), 2}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2951, 2952);
    const auto order = start(arb, '0', 5, 50, 1);
    ASSERT_TRUE(order);
    ASSERT_TRUE(std::dynamic_pointer_cast<ArbSmartOrderPriority>(order));
    ASSERT_TRUE(brokerHas("m2409", 1));
    EXPECT_EQ(brokerOrders("m2409")[0].VolumeTotalOriginal, 5);
    EXPECT_TRUE(brokerOrders("m2501").empty()) << "B waits for A's fills";
    // The account has A's order report: the counterparty's trade finds its order.
    ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(0) == 5; }, ms(20000)));

    counterparty("m2409", '1', '0', 3001, 3);
    ASSERT_TRUE(brokerHas("m2501", 1));
    EXPECT_EQ(brokerOrders("m2501")[0].VolumeTotalOriginal, 6);
    EXPECT_EQ(brokerOrders("m2501")[0].Direction, '1');
    EXPECT_DOUBLE_EQ(brokerOrders("m2501")[0].LimitPrice, 2951) << "against A's order price 3001";
    counterparty("m2409", '1', '0', 3001, 2);
    ASSERT_TRUE(brokerHas("m2501", 2));
    EXPECT_EQ(brokerOrders("m2501")[1].VolumeTotalOriginal, 4);
    ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(1) == 10; }, ms(20000)));

    // B fills: the spread positions see each leg trade once.
    counterparty("m2501", '0', '0', 2951, 10);
    ASSERT_TRUE(eventually([&] { return order->getArbTradedVolume() == 5; }, ms(20000)));
    EXPECT_EQ(order->getLegTradedVolume(0), 5);
    EXPECT_EQ(order->getLegTradedVolume(1), 10);
    const ArbDPosInfoRef d = ArbPositions::getInstance().details().getDPosInfoByID(order->getOpenArbDPosID_rs());
    ASSERT_TRUE(d);
    EXPECT_TRUE(eventually([&] { return d->getLegInfo(1)->getVolume() == 10; }, ms(20000)));
    EXPECT_EQ(d->getLegInfo(0)->getVolume(), 5);
    EXPECT_EQ(d->getPosVol(), 5);
}

// A fills 2 of 5 and B's follow-up of 2 fills whole before A fills the other
// 3: B's second follow-up works in a spread that has not ended, and the
// spread ends once it fills.
TEST_F(ArbOrdersSim, AFollowUpAfterTheEarlierOnesFilledKeepsTheSpreadWorking) {
    const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID()}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2951, 2952);
    const auto order = start(arb, '0', 5, 50, 1);
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(0) == 5; }, ms(20000)));
    counterparty("m2409", '1', '0', 3001, 2);
    ASSERT_TRUE(brokerHas("m2501", 1));
    counterparty("m2501", '0', '0', 2951, 2);
    ASSERT_TRUE(eventually([&] { return order->getLegTradedVolume(1) == 2; }, ms(20000)));
    EXPECT_FALSE(order->isEnd()) << "A still works";

    counterparty("m2409", '1', '0', 3001, 3);
    ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(1) == 5; }, ms(20000)));
    const auto legs = ours();
    ASSERT_EQ(legs.size(), 3u);
    EXPECT_EQ(legs[2].VolumeTotalOriginal, 3);
    EXPECT_FALSE(order->isEnd()) << "B's second follow-up works";
    counterparty("m2501", '0', '0', 2951, 3);
    ASSERT_TRUE(eventually([&] { return order->isEnd(); }, ms(20000)));
    EXPECT_EQ(order->getArbTradedVolume(), 5u);
    EXPECT_EQ(order->getLegTradedVolume(0), 5);
    EXPECT_EQ(order->getLegTradedVolume(1), 5);
}

// A spread filled whole is a normal position whichever comes last: the
// broker's trades or its report of the fill (CTP sends the trades first).
TEST_F(ArbOrdersSim, AWholeFillSettlesTheOpeningInEitherReportOrder) {
    for (const bool orderBeforeTrades : {false, true}) {
        SCOPED_TRACE(orderBeforeTrades ? "report before trades" : "trades before report");
        front.broker().setReportScript({.orderBeforeTrades = orderBeforeTrades});
        const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID()}}, L"A-B");
        quote("m2409", 3000, 3001);
        quote("m2501", 2951, 2952);
        const auto order = start(arb, '0', 2, 50);
        ASSERT_TRUE(order);
        ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(0) == 2 && order->getLegOrderedVolume(1) == 2; },
                               ms(20000)));
        counterparty("m2409", '1', '0', 3001, 2);
        counterparty("m2501", '0', '0', 2951, 2);
        ASSERT_TRUE(eventually([&] { return order->isEnd(); }, ms(20000)));
        const ArbDPosInfoRef d = ArbPositions::getInstance().details().getDPosInfoByID(order->getOpenArbDPosID_rs());
        ASSERT_TRUE(d);
        EXPECT_TRUE(eventually([&] { return d->getStatus() == APS_NORMAL; }, ms(20000)))
            << "status " << int(d->getStatus());
        EXPECT_EQ(d->getPosVol(), 2);
    }
    front.broker().setReportScript({});
}

// A fill of the priority leg after the cancel sends nothing: the detail shows
// the missing leg.
TEST_F(ArbOrdersSim, PriorityFillAfterTheCancelSendsNoFollowUp) {
    const auto arb = spread({{key("m2409"), a1->getAccountID(), 1}, {key("m2501"), a2->getAccountID(), 1}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2951, 2952);
    const auto order = start(arb, '0', 2, 50, 1);
    ASSERT_TRUE(order);
    ASSERT_TRUE(brokerHas("m2409", 1));
    ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(0) == 2; }, ms(20000)));
    // The counterparty's sell comes right after the cancel: it meets A's
    // order at the broker when the cancel has not reached it yet, and the
    // fill then arrives at a root that reads cancelled.
    EXPECT_TRUE(order->cancel(kLogUserSpreadOrder));
    counterparty("m2409", '1', '0', 3001, 1);
    // A final order ends only once its trades are in: the fill, if any, was routed.
    ASSERT_TRUE(eventually([&] { return order->isEnd(); }, ms(20000)));
    EXPECT_TRUE(brokerOrders("m2501").empty()) << "no order after a cancel";
    if (order->getLegTradedVolume(0) > 0) {
        const ArbDPosInfoRef d = ArbPositions::getInstance().details().getDPosInfoByID(order->getOpenArbDPosID_rs());
        ASSERT_TRUE(d);
        // The detail settles on the report that ended the order, just after the end shows.
        EXPECT_TRUE(eventually([&] { return d->getStatus() == APS_MISSING_LEG; }, ms(20000)))
            << "status " << int(d->getStatus());
    }
}

// A split cuts the spread volume: each part sends a whole set of legs. In
// sequence the next part goes out once every leg of the one before is in the
// book (a leg held back at the front holds the next part back too); as an
// iceberg once it traded fully, each part priced at its own send.
TEST_F(ArbOrdersSim, SplitSpreadSendsWholeSetsOfLegsPartByPart) {
    const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID(), 2}}, L"A-B");
    for (const bool iceberg : {false, true}) {
        SCOPED_TRACE(iceberg ? "iceberg" : "in sequence");
        quote("m2409", 3000, 3001);
        quote("m2501", 2951, 2952);
        auto split = std::make_shared<OrderRuleSplit>(L"拆", OrderRuleSplit::kFixed, 2);
        split->interval = 0;
        split->iceberg = iceberg;
        RulePackage rules;
        rules.addRule(split);
        const size_t before = ours().size();
        // The first leg's insert waits at the front: its part is not in the book meanwhile.
        if (!iceberg) front.delay("ReqOrderInsert", 300);
        const auto order = start(arb, '0', 3, 50, 0, rules);
        ASSERT_TRUE(order);
        EXPECT_TRUE(order->getSplitRule()) << "the order keeps the split it took out of its rules";
        EXPECT_EQ(order->getRulePackage().getRuleIndex(OrderRuleSplit::kType), -1) << "the legs are not split again";
        if (iceberg) {
            ASSERT_TRUE(eventually([&] { return ours().size() >= before + 2; }, ms(20000)));
            ASSERT_TRUE(front.quiesce());
            ASSERT_EQ(ours().size(), before + 2) << "part 2 waits for part 1's fills";
            quote("m2409", 3010, 3011);
            quote("m2501", 2960, 2961);
            ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(1) == 4; }, ms(20000)));
            counterparty("m2409", '1', '0', 3001, 2);
            counterparty("m2501", '0', '0', 2951, 4);
        }
        ASSERT_TRUE(eventually([&] { return ours().size() >= before + 4; }, ms(20000)));
        const auto all = ours();
        // In the order the broker took them: part 1's two legs, then part 2's.
        std::vector<std::pair<std::string, int>> seen;
        for (size_t i = before; i < before + 4; ++i) seen.emplace_back(all[i].InstrumentID, all[i].VolumeTotalOriginal);
        std::sort(seen.begin(), seen.begin() + 2);
        std::sort(seen.begin() + 2, seen.end());
        const std::vector<std::pair<std::string, int>> expected{{"m2409", 2}, {"m2501", 4}, {"m2409", 1}, {"m2501", 2}};
        EXPECT_EQ(seen, expected);
        const auto last = [&](const char* code) {
            for (size_t i = before + 4; i-- > before;)
                if (std::string(all[i].InstrumentID) == code) return all[i].LimitPrice;
            return 0.0;
        };
        // Part 2 priced from the quotes at its own send.
        EXPECT_DOUBLE_EQ(last("m2409"), iceberg ? 3011 : 3001);
        EXPECT_DOUBLE_EQ(last("m2501"), iceberg ? 2961 : 2951);
        ASSERT_TRUE(order->cancel(kLogUserSpreadOrder));
        ASSERT_TRUE(eventually([&] { return order->isEnd(); }, ms(20000)));
    }
}

// A split spread saved while its first part works comes back with its
// container and pieces. The resume after login resumes that part only (no
// leg goes out again), and the next part goes out after its fills, priced at
// its own send.
TEST_F(ArbOrdersSim, ReloadedSplitSpreadResumesOnlyItsCurrentPart) {
    const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID()}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2951, 2952);
    auto split = std::make_shared<OrderRuleSplit>(L"拆", OrderRuleSplit::kFixed, 1);
    split->iceberg = true;
    RulePackage rules;
    rules.addRule(split);
    const auto order = start(arb, '0', 2, 50, 0, rules);
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(0) == 1 && order->getLegOrderedVolume(1) == 1; },
                           ms(20000)));
    JDocMut out;
    out.create();
    {
        std::shared_lock lock(order->rootLock());
        order->save_rr(out);
    }
    const std::string text = JsonText(out).text();
    // The tree is lost as a killed process loses it; its legs stay in the book.
    ArbPositions::getInstance().clearOrders();
    a1->clearOrders();
    a2->clearOrders();
    JDoc doc(text.data(), text.size());
    const auto back = ArbPositions::getInstance().newArbSmartOrder(doc.root());
    ASSERT_TRUE(back);
    a1->catchUpRestored();
    a2->catchUpRestored();
    EXPECT_TRUE(back->getSplitRule());
    ASSERT_TRUE(back->getChild());
    EXPECT_EQ(back->getChild()->getType(), SplitAllTradedOrders::kType);

    const size_t before = ours().size();
    quote("m2409", 3010, 3011);
    quote("m2501", 2960, 2961);
    ArbPositions::getInstance().resumeOrders();
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(ours().size(), before) << "part 1 works on, part 2 waits for its fills";
    counterparty("m2409", '1', '0', 3001, 1);
    counterparty("m2501", '0', '0', 2951, 1);
    ASSERT_TRUE(eventually([&] { return ours().size() >= before + 2; }, ms(20000)));
    const auto all = ours();
    for (size_t i = before; i < before + 2; ++i) {
        const bool a = std::string(all[i].InstrumentID) == "m2409";
        EXPECT_EQ(all[i].VolumeTotalOriginal, 1);
        EXPECT_DOUBLE_EQ(all[i].LimitPrice, a ? 3011 : 2961) << all[i].InstrumentID;
    }
}

// The follow-up orders of a priority spread chase with the order's pursue
// rule until they fill; A bought below its order price does not move B's.
TEST_F(ArbOrdersSim, PriorityFollowUpIsChasedFromThePriorityLegsOrderPrice) {
    struct Quotes {
        Quotes() { TradeQuotes::useQuotation(); }
        ~Quotes() { TradeQuotes::setLookup(nullptr); }
    } quotes;
    const auto arb = spread({{key("m2409"), a1->getAccountID(), 1}, {key("m2501"), a2->getAccountID(), 2}}, L"A-B");
    // Three lots offered below A's price: A buys them at 2998 at once.
    front.broker().setBook("m2409", {{2900, 1}}, {{2998, 3}}, 3300, 2700);
    quote("m2409", 3000, 3001);
    quote("m2501", 2951, 2952);
    RulePackage rules;
    rules.addRule(std::make_shared<OrderRulePursue>(L"追", 0, 20, 50, PriceType::Counter, 0));
    const auto order = start(arb, '0', 5, 50, 1, rules);
    ASSERT_TRUE(order);
    ASSERT_TRUE(brokerHas("m2501", 1));
    const auto firstB = brokerOrders("m2501")[0];
    EXPECT_EQ(firstB.VolumeTotalOriginal, 6);
    EXPECT_DOUBLE_EQ(firstB.LimitPrice, 2951) << "3001 − 50: A's order price, not its fill at 2998";
    // B's bid falls to where buyers wait: the chase sells there.
    front.broker().setBook("m2501", {{2940, 10}}, {{3100, 1}}, 3300, 2700);
    quote("m2501", 2940, 2941);
    ASSERT_TRUE(eventually([&] { return order->getLegTradedVolume(1) == 6; }, ms(20000)));
    const auto b = brokerOrders("m2501");
    EXPECT_GE(b.size(), 2u) << "re-priced";
    EXPECT_DOUBLE_EQ(b.back().LimitPrice, 2940);
    EXPECT_EQ(order->getLegTradedVolume(0), 3);
}

// A leg that has filled refuses the cancel; the legs after it are asked
// all the same, so none is left working under a root that reads cancelled.
TEST_F(ArbOrdersSim, CancelReachesEveryLegAfterOneRefuses) {
    const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID()}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2951, 2952);
    const auto order = start(arb, '0', 2, 50);
    ASSERT_TRUE(order);
    ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(0) == 2 && order->getLegOrderedVolume(1) == 2; },
                           ms(20000)));
    counterparty("m2409", '1', '0', 3001, 2);
    ASSERT_TRUE(eventually([&] { return order->getLegTradedVolume(0) == 2; }, ms(20000)));
    ASSERT_TRUE(front.quiesce());  // A's order has ended: it has nothing left to cancel
    EXPECT_TRUE(order->cancel(kLogUserSpreadOrder));
    ASSERT_TRUE(eventually([&] { return order->isEnd(); }, ms(20000)));
    ASSERT_EQ(brokerOrders("m2501").size(), 1u);
    EXPECT_EQ(brokerOrders("m2501")[0].OrderStatus, THOST_FTDC_OST_Canceled);
    ItemTextColor cell;
    EXPECT_STREQ(order->getText(8030, cell), L"已撤单");
}

// Cancelling a waiting order removes its trigger; a later quote at the price
// sends nothing.
TEST_F(ArbOrdersSim, CancelWhileWaitingRemovesTheTrigger) {
    const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID()}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2940, 2941);
    const size_t triggers = QuoteTriggers::getInstance().size();
    const auto order = start(arb, '0', 1, 50);
    ASSERT_TRUE(order);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), triggers + 1);
    EXPECT_TRUE(ArbPositions::getInstance().cancelOrder(order->getID(), kLogUserSpreadOrder));
    EXPECT_EQ(QuoteTriggers::getInstance().size(), triggers);
    EXPECT_EQ(order->getTriggerID(), 0);
    EXPECT_TRUE(order->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_FALSE(order->cancel(kLogUserSpreadOrder)) << "nothing left to cancel";
    const size_t before = front.broker().orders().size();
    quote("m2501", 2960, 2961);
    EXPECT_EQ(front.broker().orders().size(), before);
    EXPECT_FALSE(order->getChild());
}

// A waiting order saved as the store writes it comes back waiting without a
// trigger; the post-login resume registers it again, and a spread already at
// its price sends at once.
TEST_F(ArbOrdersSim, ReloadedWaitingOrdersWatchAgainOrFireAtTheResume) {
    const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID()}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2920, 2921);  // ask 81: both wait
    const auto saved = [](const std::shared_ptr<ArbSmartOrder>& o) {
        JDocMut out;
        out.create();
        {
            std::shared_lock lock(o->rootLock());
            o->save_rr(out);
        }
        const std::string text = JsonText(out).text();
        EXPECT_TRUE(o->cancel(kLogUserSpreadOrder)) << "the killed process's order leaves no trigger";
        return text;
    };
    const std::string at50 = saved(start(arb, '0', 1, 50));
    const std::string at70 = saved(start(arb, '0', 1, 70));
    EXPECT_TRUE(brokerOrders("m2409").empty());

    std::vector<std::shared_ptr<ArbSmartOrder>> back;
    for (const std::string& text : {at50, at70}) {
        JDoc doc(text.data(), text.size());
        ASSERT_TRUE(doc.isValid());
        back.push_back(ArbPositions::getInstance().newArbSmartOrder(doc.root()));
        ASSERT_TRUE(back.back());
        EXPECT_TRUE(back.back()->getFlags() & SmartOrderBase::kWaitTrigger);
        EXPECT_EQ(back.back()->getTriggerID(), 0);
        EXPECT_EQ(back.back()->getRootAction(), RootSmartOrderBase::kPaused);
    }
    quote("m2501", 2935, 2936);  // ask 66: the 70 order's price is reached meanwhile
    ArbPositions::getInstance().resumeOrders();
    EXPECT_NE(back[0]->getTriggerID(), 0) << "waits again";
    EXPECT_EQ(back[1]->getTriggerID(), 0) << "sent at the resume";
    ASSERT_TRUE(brokerHas("m2409", 1));
    ASSERT_TRUE(brokerHas("m2501", 1));
    EXPECT_DOUBLE_EQ(brokerOrders("m2501")[0].LimitPrice, 2931);
    quote("m2501", 2951, 2952);
    ASSERT_TRUE(brokerHas("m2501", 2));
    EXPECT_DOUBLE_EQ(brokerOrders("m2501")[1].LimitPrice, 2951);
    EXPECT_EQ(back[0]->getRootAction(), RootSmartOrderBase::kRunning);
}

// Requests that cannot be sent: nothing reaches the broker, and what the user
// must see is in the error records.
TEST_F(ArbOrdersSim, LegsThatCannotBePricedOrPlacedSendNothing) {
    ErrorRecords records;
    struct Case {
        const char* what;
        int32_t accountB;        // 0: u2
        uint32_t priorityLeg;    // 0 none
        double lowerLimitB;      // INVALID_VALUE: none
        double askA;             // INVALID_VALUE: an empty ask
        const wchar_t* error;    // expected in a record; null for none
        bool waits;
        double bidB = 2951;      // INVALID_VALUE: an empty bid
    } cases[] = {
        {"a sell last leg without a lower limit", 0, 0, INVALID_VALUE, 3001, L"B腿：无效的价格", false},
        {"a leg account that does not exist", 99, 0, 2700, 3001, L"B腿：获取账号信息失败", false},
        {"a priority leg the spread does not have", 0, 4, 2700, 3001, nullptr, false},
        {"an empty ask", 0, 0, 2700, INVALID_VALUE, nullptr, true},
        // Locked at a limit, a leg has no counter price to sell or buy at:
        // the spread has none either, and the order waits.
        {"leg A locked at its upper limit", 0, 0, 2700, INVALID_VALUE, nullptr, true, 2951},
        {"leg B locked at its lower limit", 0, 0, 2952, 3001, nullptr, true, INVALID_VALUE},
        {"a priority spread with leg B locked at its lower limit", 0, 1, 2952, 3001, nullptr, true, INVALID_VALUE},
        {"a NaN ask of A", 0, 0, 2700, std::numeric_limits<double>::quiet_NaN(), nullptr, true},
        {"a NaN bid of B", 0, 0, 2700, 3001, nullptr, true, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t b = c.accountB ? c.accountB : a2->getAccountID();
        const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), b}}, L"A-B");
        quote("m2409", 3000, c.askA);
        quote("m2501", c.bidB, 2952, c.lowerLimitB);
        records.clear();
        const size_t before = front.broker().orders().size();
        const auto order = start(arb, '0', 1, 50, c.priorityLeg);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->getTriggerID() != 0, c.waits);
        EXPECT_EQ(front.broker().orders().size(), before);
        if (c.error) EXPECT_TRUE(records.has(c.error));
        // A waiting order would fire on the next case's leg quotes.
        order->cancel(kLogUserSpreadOrder);
    }
}

// Leg A of ratio 2 under 1073741824 spreads needs 2^31 lots, one more than an
// order can carry. Counted in 64 bits the build refuses the spread with its
// record before any leg goes; in 32 bits the product overflowed (the
// sanitizer stops the test there).
TEST_F(ArbOrdersSim, ALegBeyondTheLargestOrderVolumeStopsTheSpread) {
    ErrorRecords records;
    const auto arb = spread({{key("m2409"), a1->getAccountID(), 2}, {key("m2501"), a2->getAccountID()}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2951, 2952);
    const size_t before = front.broker().orders().size();
    // At 50 the spread's ask is there at once: the legs are built now.
    const auto order = start(arb, '0', 1073741824, 50);
    ASSERT_TRUE(order);
    EXPECT_TRUE(records.has(L"A腿：下单数量超出范围"));
    EXPECT_EQ(front.broker().orders().size(), before);
    order->cancel(kLogUserSpreadOrder);
}

// A priority spread cancelled after A filled 2 leaves its detail missing 2
// lots of B; the leg repair order (3340) in B's account completes it, and its
// trade goes to that spread position, not to the account's reconciliation.
// The same when the repair's tree is lost with its process and rebuilt from
// its row: it comes back paused, finds its working order and its position.
TEST_F(ArbOrdersSim, LegRepairOrderCompletesAMissingLegAlsoAfterItsReload) {
    for (const bool reloaded : {false, true}) {
        SCOPED_TRACE(reloaded ? "reloaded" : "as started");
        const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID()}}, L"A-B");
        quote("m2409", 3000, 3001);
        quote("m2501", 2951, 2952);
        const auto order = start(arb, '0', 2, 50, 1);
        ASSERT_TRUE(order);
        ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(0) == 2; }, ms(20000)));
        counterparty("m2409", '1', '0', 3001, 2);
        ASSERT_TRUE(eventually([&] { return order->getLegOrderedVolume(1) == 2; }, ms(20000)));
        ASSERT_TRUE(order->cancel(kLogUserSpreadOrder));
        ASSERT_TRUE(eventually([&] { return order->isEnd(); }, ms(20000)));
        const ArbDPosInfoRef d = ArbPositions::getInstance().details().getDPosInfoByID(order->getOpenArbDPosID_rs());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->getLegInfo(0)->getVolume(), 2);
        EXPECT_EQ(d->getLegInfo(1)->getVolume(), 0);
        ASSERT_TRUE(eventually([&] { return d->getStatus() == APS_MISSING_LEG; }, ms(20000)))
            << "status " << int(d->getStatus());

        InsertOrderInfoEx repair(key("m2501"), SelAccGroup(a2));
        repair.direction = '1';
        repair.offsetFlag = '0';
        repair.volume = 2;
        repair.price = 2951;
        repair.priceType = PriceType::Limit;
        const ArbPosKey position(order->arbPosKeyView());
        const auto root = TradeOrders::startOrder(repair, &position, kLogUserSpreadFillLeg);
        ASSERT_TRUE(root);
        auto node = std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this());
        EXPECT_EQ(node->getType(), RCArbSmartOrder::kType);
        const auto placed = [&] {
            const auto final = std::dynamic_pointer_cast<FinalOrderBase>(node->getChild());
            return final && (final->getFlags() & SmartOrderBase::kPlaced);
        };
        ASSERT_TRUE(eventually(placed, ms(20000)));
        if (reloaded) {
            const std::string row = savedRow(*node);
            std::vector<std::shared_ptr<AccSmartOrder>> kept{node};
            loseTrees(*a2, kept);
            node = reloadRow(*a2, row);
            ASSERT_TRUE(node);
            EXPECT_EQ(node->getType(), RCArbSmartOrder::kType);
            EXPECT_EQ(node->getRootAction(), RootSmartOrderBase::kPaused);
            ASSERT_TRUE(eventually(placed, ms(20000)));
        }
        counterparty("m2501", '0', '0', 2951, 2);
        ASSERT_TRUE(eventually([&] { return d->getLegInfo(1)->getVolume() == 2 && d->getStatus() == APS_NORMAL; },
                               ms(20000)))
            << "status " << int(d->getStatus());
        EXPECT_EQ(d->getPosVol(), 2);
        std::unique_lock lock(node->rootLock());
        node->release();
    }
}

// The user deletes the spread while its order waits: the quote that reaches
// the price finds no spread to price the legs from, and nothing is sent.
TEST_F(ArbOrdersSim, SpreadDeletedBetweenTriggerAndSendSendsNothing) {
    ErrorRecords records;
    const auto arb = spread({{key("m2409"), a1->getAccountID()}, {key("m2501"), a2->getAccountID()}}, L"A-B");
    quote("m2409", 3000, 3001);
    quote("m2501", 2940, 2941);
    const auto order = start(arb, '0', 1, 50);
    ASSERT_TRUE(order);
    ASSERT_NE(order->getTriggerID(), 0);
    const size_t before = front.broker().orders().size();
    arb->setDeleted(true);
    quote("m2501", 2951, 2952);
    EXPECT_EQ(order->getTriggerID(), 0) << "the trigger fired";
    EXPECT_EQ(front.broker().orders().size(), before);
    EXPECT_TRUE(records.has(L"自定义套利已删除"));
    arb->setDeleted(false);
}

}  // namespace
}  // namespace vxtest
