// What the trader was told survives a kill right after it, with nothing
// committed by the periodic write (an hour away in these children): a chain
// of processes on one data folder, each loading what the one before left,
// reporting it, taking one step and being killed with SIGKILL at once:
//   add      a price rule added ("添加条件单成功") and a rule template saved;
//   convert  an order outside trading hours converted into a rule;
//   pause    the start page's "运行", then the trader pauses the first rule;
//   fire     a rule sent by hand: its order reaches the broker, then the kill;
//   untemplate  the template deleted;
//   end      the start page's "运行" again: the paused rule stays paused, the
//            running one runs, the fired one sends nothing, and a new rule
//            takes the next id.

#include <csignal>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "Account/TradableCodes.h"
#include "Account/e2e/ChildTradeWorld.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
// Named: the unity build puts other restart tests' helpers beside these.
namespace conditionkill {

constexpr const wchar_t* kTemplate = L"锁定拆单";
constexpr double kFiredPrice = 3301;  // the price of the rule sent by hand, and of nothing else

// ---- the children's side ----

CodeKey rbKey() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }

AccountRef loggedIn() {
    auto login = std::make_shared<Account>(1, "u0", "secret", "", "模拟", false, 1.0, 1.0);
    AccountMgr& mgr = AccountMgr::getInstance();
    mgr.setLoginAcc(login);
    login->login();
    if (!eventually([&] { return login->isLogined() && rbKey().getCodeInfo() != nullptr; }, ms(20000)))
        return nullptr;
    mgr.load(login);
    return login;
}

ConditionRuleRef buyRule(const AccountRef& a, uint8_t type, double price) {
    auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, a->getID()));
    rule->codeKey = rbKey();
    rule->hedge = '1';
    rule->direction = '0';
    rule->offset = '0';
    rule->priceType = static_cast<uint8_t>(PriceType::Limit);
    rule->price = price;
    rule->volume = 1;
    rule->triggerType = type;
    rule->triggerPrice = 1e6;  // a price rule that never fires
    return rule;
}

// "live id:state:left:trigger ... | finished id:state ... | templates name ...".
std::string describe(ConditionRules& rules, const OrderRules& templates) {
    std::string text = "live";
    {
        std::shared_lock lock(rules.lock());
        for (const ConditionRuleRef& r : rules.getRulesUnsafe(ConditionRules::kRules))
            text += fmt::format(" {}:{}:{}:{}", r->getID(), int(r->getState()), int(r->getLeftState()),
                                int(r->triggerType));
        text += " | finished";
        for (const ConditionRuleRef& r : rules.getRulesUnsafe(ConditionRules::kFinishedRules))
            text += fmt::format(" {}:{}", r->getID(), int(r->getState()));
    }
    text += " | templates";
    for (const OrderRuleRef& t : templates.getRules()) text += " " + to_utf8String(t->getName());
    return text;
}

ConditionRuleRef ruleOf(int32_t id) {
    for (const ConditionRuleRef& r : ConditionRules::getInstance().getRules())
        if (r->getID() == id) return r;
    return nullptr;
}

[[noreturn]] void endChild() {
    for (size_t i = 0; const AccountRef a = AccountMgr::getInstance().getAccRefByIndex(i); ++i) a->stop();
    LastOrderInfos::getInstance().clear();
    std::fflush(nullptr);
    std::_Exit(0);
}

// One link of the chain: load as the program does after the login, report,
// take the step of VX_STEP, report, wait for the kill.
TEST(ConditionKillChild, LoadsTakesAStepAndIsKilled) {
    CHILD_ONLY();
    // Set before the store opens: only the early writes write.
    TimingProfile::getInstance().localDataSavePeriod = ms(3600000);
    ChildTradeWorld c;
    const AccountRef login = loggedIn();
    ASSERT_TRUE(login);
    ConditionRules& rules = ConditionRules::getInstance();
    rules.load();
    OrderRules templates(c.store.get());
    templates.load();
    child::report("loaded " + describe(rules, templates));

    const std::string step = child::arg("VX_STEP");
    if (step == "add") {
        ASSERT_EQ(rules.addRule(buyRule(login, ConditionRule::kTriggerPrice, 3300), 3314, true), L"");
        ASSERT_TRUE(templates.addRule(std::make_shared<OrderRuleSplit>(kTemplate, OrderRuleSplit::kFixed, 1)));
    } else if (step == "convert") {
        // What the conversion checks first: rb's sessions and market, and
        // its status, closed, which the parent has the front push.
        TradableCodes tradable;
        tradable.setUpMarket();
        tradable.addQuoteSide(rbKey());
        const CodeKey product = CodeInfos::getInstance().getOrNewTradeCodeKey("rb");
        ASSERT_TRUE(eventually(
            [&] { return CTPTradeStatusesGlobal::getInstance().getVarietyStatus(product) != nullptr; }, ms(20000)));
        InsertOrderInfo info;
        info.direction = '0';
        info.offsetFlag = '0';
        info.priceType = PriceType::Limit;
        info.price = 3302;
        info.volume = 1;
        ASSERT_EQ(rules.addOutOfHoursRule(login, rbKey(), info, RulePackage()), L"");
    } else if (step == "pause") {
        rules.startAll();
        ASSERT_EQ(rules.pauseRules({ruleOf(1)}, 3331), L"");
    } else if (step == "fire") {
        auto rule = buyRule(login, ConditionRule::kTriggerPreOrder, kFiredPrice);
        ASSERT_EQ(rules.addRule(rule, 3314, true), L"");
        ASSERT_TRUE(rule->orderNow());
        ASSERT_NE(rule->getOrderLID(), 0u);
    } else if (step == "untemplate") {
        ASSERT_TRUE(templates.delRule(templates.findRule(kTemplate)));
    } else if (step == "end") {
        rules.startAll();
        child::report("started " + describe(rules, templates));
        auto next = buyRule(login, ConditionRule::kTriggerPreOrder, 3303);
        ASSERT_EQ(rules.addRule(next, 3362, false), L"");
        child::report("next " + std::to_string(next->getID()));
        endChild();
    }
    child::report("done " + step);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// ---- the parent's side ----

using ConditionKillTest = AccountSimFixture;

TEST_F(ConditionKillTest, WhatTheTraderWasToldSurvivesAKillRightAfterIt) {
    addInvestor("u0");
    front.broker().setBook("rb2410", {{3480, 4}}, {{3500, 1}}, 3800, 3200);
    TempDir data;
    // States: 1 running, 2 paused, 3 fired; triggers: 1 price, 6 continuous
    // trading, 4 by hand. "live id:state:left:trigger" where left is what
    // the trader left: a rule always loads paused, and "运行" restores it.
    const struct {
        const char* step;
        const char* loaded;  // what the process of this step found
    } chain[] = {
        {"add", "loaded live | finished | templates"},
        {"convert", "loaded live 1:2:1:1 | finished | templates 锁定拆单"},
        {"pause", "loaded live 1:2:1:1 2:2:1:6 | finished | templates 锁定拆单"},
        {"fire", "loaded live 1:2:2:1 2:2:1:6 | finished | templates 锁定拆单"},
        {"untemplate", "loaded live 1:2:2:1 2:2:1:6 | finished 3:3 | templates 锁定拆单"},
        {"end", "loaded live 1:2:2:1 2:2:1:6 | finished 3:3 | templates"},
    };
    const auto firedOrders = [&] {
        size_t n = 0;
        for (const auto& o : front.broker().orders()) n += o.LimitPrice == kFiredPrice;
        return n;
    };
    for (const auto& link : chain) {
        SCOPED_TRACE(link.step);
        ChildProcess child("ConditionKillChild.LoadsTakesAStepAndIsKilled",
                           {{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}, {"VX_STEP", link.step}});
        ASSERT_TRUE(child.started());
        const auto loaded = child.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(loaded) << child.output();
        EXPECT_EQ(*loaded, link.loaded);
        if (std::string(link.step) == "convert") front.pushInstrumentStatus("SHFE", "rb", '6');  // closed
        if (std::string(link.step) == "end") {
            const auto started = child.nextLine(std::chrono::seconds(60));
            ASSERT_TRUE(started) << child.output();
            // The paused rule stays paused; the running one runs again.
            EXPECT_EQ(*started, "started live 1:2:2:1 2:1:1:6 | finished 3:3 | templates");
            const auto next = child.nextLine(std::chrono::seconds(60));
            ASSERT_TRUE(next) << child.output();
            EXPECT_EQ(*next, "next 4") << "ids 1 to 3 were handed out before the kills";
            EXPECT_EQ(child.wait(std::chrono::seconds(30)), 0) << child.output();
            break;
        }
        const auto done = child.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(done) << child.output();
        ASSERT_EQ(*done, std::string("done ") + link.step);
        // The order of the rule sent by hand is at the broker before the kill.
        if (std::string(link.step) == "fire") ASSERT_TRUE(eventually([&] { return firedOrders() == 1; }, ms(20000)));
        child.kill9();
        EXPECT_EQ(child.wait(), -SIGKILL);
    }
    EXPECT_EQ(firedOrders(), 1u) << "a fired rule never sends twice";
}

}  // namespace conditionkill
}  // namespace vxtest
