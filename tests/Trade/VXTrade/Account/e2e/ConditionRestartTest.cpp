// Condition orders across a kill: the first process adds a running, a paused
// and a fired rule, commits the store and is killed with SIGKILL; the second
// loads them from "local.db" as the program does after login: the running
// rule comes back paused, the fired one finished with its order's id, and
// the id counter goes on from the last id handed out.

#include <csignal>
#include <string>
#include <thread>

#include "Account/e2e/ChildTradeWorld.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
namespace {

// ---- the children's side ----

CodeKey rbKey() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }

// The login account (id 1) logged in, the manager loaded, rb2410 known.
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

ConditionRuleRef buyRule(const AccountRef& a, uint8_t type) {
    auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, a->getID()));
    rule->codeKey = rbKey();
    rule->hedge = '1';
    rule->direction = '0';
    rule->offset = '0';
    rule->priceType = static_cast<uint8_t>(PriceType::Limit);
    rule->price = 3300;
    rule->volume = 1;
    rule->triggerType = type;
    rule->triggerPrice = 1e6;  // a price rule that never fires
    return rule;
}

[[noreturn]] void endChild() {
    for (size_t i = 0; const AccountRef a = AccountMgr::getInstance().getAccRefByIndex(i); ++i) a->stop();
    LastOrderInfos::getInstance().clear();
    std::fflush(nullptr);
    std::_Exit(0);
}

TEST(ConditionChild, AddsRulesAndIsKilled) {
    CHILD_ONLY();
    ChildTradeWorld c;
    const AccountRef login = loggedIn();
    ASSERT_TRUE(login);
    ConditionRules& rules = ConditionRules::getInstance();
    auto running = buyRule(login, ConditionRule::kTriggerPrice);
    auto paused = buyRule(login, ConditionRule::kTriggerPreOrder);
    auto fired = buyRule(login, ConditionRule::kTriggerPreOrder);
    ASSERT_EQ(rules.addRule(running, 3314, true), L"");
    ASSERT_EQ(rules.addRule(paused, 3362, false), L"");
    ASSERT_EQ(rules.addRule(fired, 3314, true), L"");
    ASSERT_TRUE(fired->orderNow());
    ASSERT_NE(fired->getOrderLID(), 0u);
    c.store->saveAll();
    child::report("saved " + std::to_string(running->getID()) + " " + std::to_string(paused->getID()) + " " +
                  std::to_string(fired->getID()) + " " + std::to_string(fired->getOrderLID()) + " " +
                  std::to_string(ConditionRules::getLastID()));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

TEST(ConditionChild, LoadsTheRules) {
    CHILD_ONLY();
    ChildTradeWorld c;
    ASSERT_TRUE(loggedIn());
    ConditionRules& rules = ConditionRules::getInstance();
    const bool live = rules.load();
    std::string line = "loaded " + std::to_string(live);
    {
        std::shared_lock lock(rules.lock());
        for (auto list : {ConditionRules::kRules, ConditionRules::kPausedRules, ConditionRules::kRunningRules,
                          ConditionRules::kFinishedRules}) {
            line += " |";
            for (const ConditionRuleRef& r : rules.getRulesUnsafe(list))
                line += " " + std::to_string(r->getID()) + ":" + std::to_string(r->getState()) + ":" +
                        std::to_string(r->getOrderLID());
        }
    }
    child::report(line);
    auto next = buyRule(AccountMgr::getInstance().getAccRef(1), ConditionRule::kTriggerPreOrder);
    ASSERT_EQ(rules.addRule(next, 3362, false), L"");
    child::report("next " + std::to_string(next->getID()));
    endChild();
}

// ---- the parent's side ----

using ConditionRestartTest = AccountSimFixture;

TEST_F(ConditionRestartTest, RulesComeBackPausedOrFinishedAndTheCounterGoesOn) {
    addInvestor("u0");
    front.broker().setBook("rb2410", {{3480, 4}}, {{3500, 1}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("ConditionChild.AddsRulesAndIsKilled", env);
    ASSERT_TRUE(first.started());
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    int running = 0, paused = 0, fired = 0, lid = 0, last = 0;
    ASSERT_EQ(std::sscanf(saved->c_str(), "saved %d %d %d %d %d", &running, &paused, &fired, &lid, &last), 5)
        << *saved;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    ChildProcess second("ConditionChild.LoadsTheRules", env);
    const auto loaded = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(loaded) << second.output();
    const auto r = [](int id, int state, int orderLid) {
        return " " + std::to_string(id) + ":" + std::to_string(state) + ":" + std::to_string(orderLid);
    };
    // Live: both paused, in key order; none running; the fired one finished.
    EXPECT_EQ(*loaded, "loaded 1 |" + r(running, 2, 0) + r(paused, 2, 0) + " |" + r(running, 2, 0) +
                           r(paused, 2, 0) + " | |" + r(fired, 3, lid));
    const auto next = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(next) << second.output();
    EXPECT_EQ(*next, "next " + std::to_string(last + 1));
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
}

}  // namespace
}  // namespace vxtest
