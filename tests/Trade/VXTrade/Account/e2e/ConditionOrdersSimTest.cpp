// Condition orders against the simulated broker: quotes into the quote
// service fire a price rule, which sends one order through order entry and
// follows it (placed, refused by the exchange, first report withheld); phase
// rules fire on the front's status pushes, not when started inside the
// phase; stop levels ride on the order; and racing firings, pauses, manual
// triggers and deletions start at most one root per rule and none after a
// pause or deletion won.

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Account/e2e/OrdersSimFixture.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "VXQuotation/VXQuotation.h"

namespace vxtest {
namespace {

class ConditionOrdersSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        vxtest::emptyConditionRules();
        TimingProfile::getInstance().finalOrderTimeout = ms(300);
    }
    void TearDown() override {
        // The roots the rules placed are released with the others.
        for (const ConditionRuleRef& rule : placedRules) {
            auto root = std::dynamic_pointer_cast<AccSmartOrder>(rule->getRootOrder());
            if (root) roots.push_back(root);
        }
        vxtest::emptyConditionRules();
        OrdersSimTest::TearDown();
    }
    ConditionRuleRef newRule(const std::shared_ptr<Account>& a, uint8_t type, double limitPrice) {
        auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, a->getID()));
        rule->codeKey = key("rb2410");
        rule->hedge = '1';
        rule->direction = '0';
        rule->offset = '0';
        rule->priceType = static_cast<uint8_t>(PriceType::Limit);
        rule->price = limitPrice;
        rule->volume = 1;
        rule->triggerType = type;
        placedRules.push_back(rule);
        return rule;
    }
    // A pushed snapshot of rb2410 through the quote service.
    static void push(double last, double volume) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key("rb2410");
        q->tradingDay = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
        q->volume = volume;
        q->lastPrice = last;
        VXQuotation::getInstance().onPushedQuote(q);
    }
    size_t brokerOrders() { return front.broker().orders().size(); }

    std::vector<ConditionRuleRef> placedRules;
};

// ">= 3500, twice" on the last price: the quote without new volume neither
// counts nor resets; one order reaches the broker on the second qualifying
// quote, and the rule says "委托成功" once it is placed.
TEST_F(ConditionOrdersSimTest, PriceRuleSendsOneOrderOnTheSecondQualifyingQuote) {
    auto a = ready(2, "u1");
    makeTradable();
    auto rule = newRule(a, ConditionRule::kTriggerPrice, 3400);
    rule->triggerCount = 2;
    rule->triggerPrice = 3500;
    ASSERT_EQ(ConditionRules::getInstance().addRule(rule, 3314, true), L"");
    const size_t before = brokerOrders();
    push(3500, 100);
    push(3400, 100);
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    push(3502, 101);
    EXPECT_EQ(rule->getState(), ConditionRule::kStopped);
    ASSERT_TRUE(eventually([&] { return rule->getOrderResult() == ConditionRule::kResultPlaced; }));
    push(3510, 102);
    EXPECT_EQ(brokerOrders(), before + 1);
    EXPECT_NE(rule->getOrderLID(), 0u);
    ASSERT_TRUE(rule->getRootOrder());
    EXPECT_EQ(rule->getRootOrder()->getConditionRule(), rule);
    EXPECT_EQ(std::wstring(rule->getValue(8156).getWText()), L"委托成功");
    EXPECT_EQ(recordsOfType(*a, kLogConditionFired).size(), 1u);
}

// The firing's record, the order's start and its insert are filed after the
// insert has left, and still in the order they happened.
TEST_F(ConditionOrdersSimTest, FiringStartAndInsertRecordsKeepTheirOrder) {
    auto a = ready(2, "u1");
    makeTradable();
    auto rule = newRule(a, ConditionRule::kTriggerPrice, 3400);
    rule->triggerPrice = 3500;
    ASSERT_EQ(ConditionRules::getInstance().addRule(rule, 3314, true), L"");
    push(3500, 100);
    ASSERT_EQ(rule->getState(), ConditionRule::kStopped);
    ASSERT_TRUE(eventually([&] { return rule->getOrderResult() == ConditionRule::kResultPlaced; }));
    const int32_t root = static_cast<int32_t>(rule->getOrderLID());
    const std::wstring started = L"[" + std::to_wstring(root) + L"]：";
    const std::wstring inserted = L"[" + std::to_wstring(root) + L":";
    std::vector<std::wstring> seen;
    for (const Logs::LogMsgPtr& r : records(*a)) {
        if (r->type == kLogConditionFired) seen.push_back(L"fired");
        else if (r->type == kLogConditionOrder && r->text.starts_with(started)) seen.push_back(L"started");
        else if (r->type == kLogConditionOrder && r->text.starts_with(inserted)) seen.push_back(L"inserted");
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"fired", L"started", L"inserted"}));
}

// A price beyond the book's upper limit: the exchange refuses the order after
// it was sent, and the rule carries its text.
TEST_F(ConditionOrdersSimTest, ExchangeRejectionFailsTheRuleWithItsText) {
    auto a = ready(2, "u1");
    makeTradable();
    auto rule = newRule(a, ConditionRule::kTriggerPreOrder, 3900);
    ASSERT_EQ(ConditionRules::getInstance().addRule(rule, 3314, true), L"");
    ASSERT_TRUE(rule->orderNow());
    ASSERT_TRUE(eventually([&] { return rule->getOrderResult() == ConditionRule::kResultFailed; }));
    EXPECT_NE(rule->getMessage().find(L"价格超出涨跌停板"), std::wstring::npos) << to_utf8String(rule->getMessage());
}

// No report before the order timer runs out: the rule says "下单超时".
TEST_F(ConditionOrdersSimTest, WithheldFirstReportTimesTheRuleOut) {
    auto a = ready(2, "u1");
    makeTradable();
    // The broker takes the insert only well after the order timer ran out.
    front.delay("ReqOrderInsert", 1500);
    auto rule = newRule(a, ConditionRule::kTriggerPreOrder, 3400);
    ASSERT_EQ(ConditionRules::getInstance().addRule(rule, 3314, true), L"");
    ASSERT_TRUE(rule->orderNow());
    ASSERT_TRUE(eventually([&] { return rule->getMessage() == L"下单超时"; }));
    EXPECT_NE(rule->getOrderResult(), ConditionRule::kResultFailed);
}

// Started inside continuous trading, a continuous rule waits; the front's
// pushes to call auction and back fire the auction rule, then it.
TEST_F(ConditionOrdersSimTest, PhaseRulesFireOnThePushesNotAtTheirStart) {
    auto a = ready(2, "u1");
    makeTradable();  // rb is in continuous trading
    auto continuous = newRule(a, ConditionRule::kTriggerContinuous, 3400);
    auto auction = newRule(a, ConditionRule::kTriggerCallAuction, 3400);
    ASSERT_EQ(ConditionRules::getInstance().addRule(continuous, 3314, true), L"");
    ASSERT_EQ(ConditionRules::getInstance().addRule(auction, 3314, true), L"");
    ASSERT_TRUE(drainPool());
    EXPECT_EQ(continuous->getState(), ConditionRule::kRunning);
    front.pushInstrumentStatus("SHFE", "rb", '3');
    ASSERT_TRUE(eventually([&] { return auction->getState() == ConditionRule::kStopped; }));
    EXPECT_EQ(continuous->getState(), ConditionRule::kRunning);
    front.pushInstrumentStatus("SHFE", "rb", '2');
    ASSERT_TRUE(eventually([&] { return continuous->getOrderResult() == ConditionRule::kResultPlaced; }));
}

// A rule of an account group sends a group order for its members.
TEST_F(ConditionOrdersSimTest, GroupRuleStartsAGroupOrder) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    makeTradable();
    AccountMgr& mgr = AccountMgr::getInstance();
    const AccGroupRef group = mgr.newAccGroup(L"条件组");
    ASSERT_EQ(mgr.setAccToGroup(a, group), L"");
    ASSERT_EQ(mgr.setAccToGroup(b, group), L"");
    auto rule = newRule(a, ConditionRule::kTriggerPreOrder, 3400);
    rule->accGroupKey = SelAccGroupKey(SelAccGroupKeyView::kGroup, group->getID());
    rule->volume = 2;
    ASSERT_EQ(ConditionRules::getInstance().addRule(rule, 3314, true), L"");
    const size_t before = brokerOrders();
    ASSERT_TRUE(rule->orderNow());
    auto root = std::dynamic_pointer_cast<GroupSmartOrder>(rule->getRootOrder());
    ASSERT_TRUE(root);
    EXPECT_EQ(rule->getOrderLID(), static_cast<uint32_t>(root->getID()));
    ASSERT_TRUE(eventually([&] { return brokerOrders() == before + 2; }));  // one per member
    ASSERT_TRUE(eventually([&] { return rule->getOrderResult() == ConditionRule::kResultPlaced; }));
    group->groupOrders().clear();
}

// Stop levels of the rule ride on its order as relative stop parameters.
TEST_F(ConditionOrdersSimTest, StopLevelsRideOnTheOrder) {
    auto a = ready(2, "u1");
    makeTradable();
    auto rule = newRule(a, ConditionRule::kTriggerPreOrder, 3400);
    rule->takeProfit = 20;
    rule->stopLoss = 10;
    rule->stopLossFloat = 2;
    rule->stopLossPriceType = static_cast<uint8_t>(PriceType::Last);
    ASSERT_EQ(ConditionRules::getInstance().addRule(rule, 3314, true), L"");
    ASSERT_TRUE(rule->orderNow());
    auto root = std::dynamic_pointer_cast<AccSmartOrder>(rule->getRootOrder());
    ASSERT_TRUE(root);
    const auto& stops = root->getSPLInfo();
    ASSERT_TRUE(stops);
    EXPECT_TRUE(stops->relative);
    EXPECT_EQ(stops->stopProfit, 20);
    EXPECT_EQ(stops->stopLoss, 10);
    EXPECT_EQ(stops->floatStep, 2u);
    EXPECT_EQ(stops->stopLossPriceType, PriceType::Last);
}

// The exchange refuses an order while rb is closed: the offer reaches the UI
// thread once; confirmed, it becomes a continuous-trading rule (log type
// 5011) that sends the same order at the next push of continuous trading.
TEST_F(ConditionOrdersSimTest, OrderRefusedOutOfHoursBecomesAContinuousRule) {
    auto a = ready(2, "u1");
    makeTradable();
    ASSERT_TRUE(closeRb());
    auto root = start(a, '0', 1, 3400);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return app.offers().size() == 1; }));
    const std::shared_ptr<RootSmartOrderBase> offered = app.offers()[0];
    EXPECT_EQ(offered.get(), static_cast<RootSmartOrderBase*>(root.get()));
    // The offer goes out from the refusal's report; the tree takes its error
    // as the refused order ends, under the root's lock, after it.
    EXPECT_TRUE(eventually([&] {
        std::shared_lock lock(root->rootLock());
        return (root->getFlags() & SmartOrderBase::kError) != 0;
    }));

    // "确定" in the offer's box adds the rule as this does.
    ASSERT_EQ(ConditionRules::getInstance().addOutOfHoursRule(offered), L"");
    const auto rules = ConditionRules::getInstance().getRules();
    ASSERT_EQ(rules.size(), 1u);
    const ConditionRuleRef rule = rules[0];
    placedRules.push_back(rule);
    EXPECT_EQ(rule->triggerType, ConditionRule::kTriggerContinuous);
    EXPECT_EQ(rule->price, 3400);
    EXPECT_EQ(rule->volume, 1u);
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    // Its start and its addition.
    EXPECT_EQ(recordsOfType(*a, kLogOutOfHoursCondition).size(), 2u);

    const size_t before = brokerOrders();
    front.pushInstrumentStatus("SHFE", "rb", '2');
    ASSERT_TRUE(eventually([&] { return rule->getOrderResult() == ConditionRule::kResultPlaced; }));
    EXPECT_EQ(brokerOrders(), before + 1);
    EXPECT_EQ(app.offers().size(), 1u);  // the rule's own order is no user's
}

// Quotes that fire price rules race the user's pauses, manual triggers and
// deletions: each rule sends at most one order, and a rule that ended paused
// or deleted without firing sent none.
TEST_F(ConditionOrdersSimTest, RacingFiresPausesAndDeletionsStartAtMostOneRootEach) {
    auto a = ready(2, "u1");
    makeTradable();
    ConditionRules& registry = ConditionRules::getInstance();
    std::mt19937 random(20241014);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::vector<ConditionRuleRef> rules;
        for (int i = 0; i < 12; ++i) {
            auto rule = newRule(a, ConditionRule::kTriggerPrice, 3000);
            rule->triggerPrice = 3500;
            rule->triggerCount = 1;
            ASSERT_EQ(registry.addRule(rule, 3314, true), L"");
            rules.push_back(rule);
        }
        const size_t before = brokerOrders();
        std::atomic<bool> go{false};
        std::thread quotes([&] {
            while (!go.load()) std::this_thread::yield();
            for (int v = 0; v < 40; ++v) push(3500 + v, 1000.0 * (round + 1) + v);
        });
        std::thread user([&, seed = random()] {
            std::mt19937 r(seed);
            while (!go.load()) std::this_thread::yield();
            for (const ConditionRuleRef& rule : rules) {
                switch (r() % 4) {
                case 0: rule->pause(3331); break;
                case 1: rule->orderNow(); break;
                case 2: registry.delRules({rule}); break;
                default: break;
                }
            }
        });
        go = true;
        quotes.join();
        user.join();
        ASSERT_TRUE(drainPool());
        size_t sent = 0;
        for (const ConditionRuleRef& rule : rules) {
            const bool placed = rule->getOrderLID() != 0;
            sent += placed;
            if (placed) EXPECT_EQ(rule->getState(), ConditionRule::kStopped);
            // A deletion that won against the firing: nothing sent.
            if (rule->isDeleted()) EXPECT_FALSE(placed);
            // A pause that won: not even an attempt.
            if (rule->getState() == ConditionRule::kPaused) EXPECT_EQ(rule->getOrderTime(), 0);
        }
        ASSERT_TRUE(eventually([&] { return brokerOrders() == before + sent; }));
        EXPECT_EQ(brokerOrders(), before + sent);
        // What is left live goes with the day.
        registry.delRules(registry.getRules());
    }
}

}  // namespace
}  // namespace vxtest
