// The kill-and-reload schedule: per seed, a child takes the trader's steps
// (KillReloadSchedule.h) against the simulated broker on a fresh data folder
// and is killed with SIGKILL at a step drawn from the seed, before it or
// right after it; a second child starts on the same folder, loads as the
// program does after its login, presses the start page's "运行", sends a
// quote crossing every trigger and waits until its account agrees with the
// broker; the parent then checks what must hold (KillReloadLedger.h).
//
// ctest runs the seeds below. VX_KILL_RELOAD_SEEDS names others: "17" replays
// one, "100-199" or "3,8,21" run many (scripts/kill-reload-seeds.sh runs them
// for a given time). The kill, not the steps, is the seed's only use of the
// parent, so a replay takes the same steps and kill. VX_KILL_RELOAD_TRACE=1
// prints every line the children report.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "Account/e2e/KillReloadLedger.h"
#include "Account/e2e/KillReloadSchedule.h"
#include "Order/e2e/BrokerAgreement.h"
#include "e2e/TreeFinals.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"

namespace vxtest {
// Named: the unity build puts other restart tests' helpers beside these.
namespace killreload {

constexpr int kSteps = 14;
// The seeds ctest runs: their kills fall on no send and no firing, whose
// order can reach the broker before its tree reaches the disk (see the
// ledger); the long run covers those. Killed after step 13 (the last), in a
// pause with nothing to pause, and in a setting after four sends with delays.
constexpr uint32_t kCiSeeds[] = {1, 10, 12};

// ---- the children's side ----

AccountRef loggedIn(ChildTradeWorld& c) {
    auto a = std::make_shared<Account>(1, "u1", "secret", "", "模拟", false, 1.0, 1.0);
    AccountMgr& mgr = AccountMgr::getInstance();
    mgr.setLoginAcc(a);
    a->login();
    if (!eventually(
            [&] {
                return a->isLogined() && rb().getCodeInfo() != nullptr && a->waitingCount() == 0 &&
                       !a->getCurrentRequest(0);
            },
            ms(20000)))
        return nullptr;
    mgr.load(a);
    c.store->loadOrders();
    if (!eventually([&] { return a->positionSuit().isGenerated(); }, ms(20000))) return nullptr;
    return a;
}

std::vector<std::shared_ptr<RootSmartOrderBase>> rootsOf(const Account& a) {
    auto roots = a.copyPlainOrders();
    for (auto& r : a.copyStrategyOrders())
        if (std::none_of(roots.begin(), roots.end(), [&](const auto& p) { return p->getID() == r->getID(); }))
            roots.push_back(r);
    return roots;
}

std::string trimmed(const char* text) {
    std::string s(text);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST(KillReloadChild, TakesStepsUntilKilled) {
    CHILD_ONLY();
    // Set before the store opens: only the early writes and the sent roots' write.
    TimingProfile::getInstance().localDataSavePeriod = ms(3600000);
    ChildTradeWorld c;
    const AccountRef account = loggedIn(c);
    ASSERT_TRUE(account);
    ASSERT_TRUE(Configs::getInstance().loadGlobal(userGlobalPath().c_str()));
    ConditionRules::getInstance().load();
    OrderRules templates(c.store.get());
    templates.load();
    child::report("ready");
    KillReloadSchedule(account, templates, static_cast<uint32_t>(std::stoul(child::arg("VX_SEED"))))
        .run(std::stoi(child::arg("VX_STEPS")));
    child::report("end");
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Loads, lists what came back, presses "运行", fires what runs and waits
// until every final order is ended or linked to its exchange order.
TEST(KillReloadChild, ReloadsAndReconciles) {
    CHILD_ONLY();
    TimingProfile::getInstance().localDataSavePeriod = ms(3600000);
    ChildTradeWorld c;
    const AccountRef account = loggedIn(c);
    ASSERT_TRUE(account);
    ASSERT_TRUE(Configs::getInstance().loadGlobal(userGlobalPath().c_str()));
    ConditionRules& rules = ConditionRules::getInstance();
    rules.load();
    OrderRules templates(c.store.get());
    templates.load();
    {
        std::shared_lock lock(rules.lock());
        for (const ConditionRuleRef& r : rules.getRulesUnsafe(ConditionRules::kRules)) child::report(ruleLine(*r));
        for (const ConditionRuleRef& r : rules.getRulesUnsafe(ConditionRules::kFinishedRules))
            child::report(ruleLine(*r));
    }
    for (const OrderRuleRef& t : templates.getRules()) child::report("template " + to_utf8String(t->getName()) + " 1");
    child::report(settingLine());
    for (const auto& root : rootsOf(*account)) child::report(rootLine(*root));

    std::vector<ConditionRuleRef> armed;
    rules.startAll();
    for (const ConditionRuleRef& r : rules.getRules())
        if (r->getState() == ConditionRule::kRunning && r->triggerType == ConditionRule::kTriggerPrice)
            armed.push_back(r);
    // What runs fires once; what fired, paused or was deleted sends nothing.
    pushQuote(kTriggerLow - 10);
    pushQuote(kQuietPrice);
    for (const ConditionRuleRef& r : armed)
        eventually([&] { return r->getState() == ConditionRule::kStopped && r->getRootOrder(); }, ms(10000));
    // The exchange's ids of a final order's exchange orders the account has
    // records of (an order key may come before its record).
    const auto exchangeIds = [&](const FinalOrderBase& f) {
        std::vector<std::string> ids;
        for (int32_t key : orderKeysOf(f))
            if (const auto rec = account->positionSuit().orders().getOrderInfo(key))
                if (std::string id = trimmed(rec->orderSysID.c_str()); !id.empty()) ids.push_back(id);
        return ids;
    };
    // A restored insert ends on proof: an answer or a query late enough after
    // it. A root a rule just started may not have sent yet: it is settled
    // once ended or linked.
    const auto settled = [&] {
        if (account->waitingCount() != 0) return false;
        const auto linked = [&](const FinalOrderBase& f) { return f.getOrderKey() != 0 && !exchangeIds(f).empty(); };
        for (const ConditionRuleRef& r : armed) {
            const auto root = r->getRootOrder();
            if (!root) continue;
            std::unique_lock lock(root->rootLock());
            for (const auto& f : finalsOf(*root->getOrder()))
                if (!f->isEnd_s() && !linked(*f)) return false;
        }
        for (const auto& root : rootsOf(*account)) {
            std::unique_lock lock(root->rootLock());
            for (const auto& f : finalsOf(*root->getOrder()))
                if (!f->isEnd_s() && !linked(*f) && f->getRequestID() != 0) return false;
        }
        return true;
    };
    eventually(settled, ms(30000));
    const auto roots = rootsOf(*account);
    for (const auto& root : roots) {
        std::unique_lock lock(root->rootLock());
        for (const auto& f : finalsOf(*root->getOrder())) {
            std::string ids;
            for (const std::string& id : exchangeIds(*f)) ids += (ids.empty() ? "" : ",") + id;
            child::report(fmt::format("final {} {} {} {}", root->getID(), int(f->isEnd_s()), f->getRequestID(),
                                      ids.empty() ? "-" : ids));
        }
    }
    child::report("done");
    for (const auto& root : roots) {
        std::unique_lock lock(root->rootLock());
        if (!root->getOrder()->isReleased()) root->getOrder()->release();
    }
    account->stop();
    ChildTradeWorld::exitQuietly();
}

// ---- the parent's side ----

std::vector<uint32_t> seeds() {
    const char* env = std::getenv("VX_KILL_RELOAD_SEEDS");
    if (!env || !*env) return {std::begin(kCiSeeds), std::end(kCiSeeds)};
    std::vector<uint32_t> out;
    std::istringstream in(env);
    for (std::string part; std::getline(in, part, ',');) {
        const size_t dash = part.find('-');
        const auto low = static_cast<uint32_t>(std::stoul(part.substr(0, dash)));
        const auto high = dash == std::string::npos ? low : static_cast<uint32_t>(std::stoul(part.substr(dash + 1)));
        for (uint32_t s = low; s <= high; ++s) out.push_back(s);
    }
    return out;
}

class KillReloadTest : public AccountSimFixture {
protected:
    // The broken promises of one seed, empty when all held.
    std::string runSeed(uint32_t seed) {
        simctp::SimTradeFront broker;
        if (!broker.start()) return "the broker did not start";
        broker.setTradingDay("20240612");
        simctp::SimAccount u1;
        u1.brokerId = "9999";
        u1.investorId = "u1";
        u1.password = "secret";
        u1.money.preBalance = 1000000;
        broker.broker().addAccount(u1);
        broker.broker().setBook("rb2410", {{3480, 4}}, {{3500, 1}}, 3800, 3200);
        TempDir data;
        const std::map<std::string, std::string> env{{"VX_DATA", data.str()},
                                                     {"VX_FRONT", broker.address()},
                                                     {"VX_SEED", std::to_string(seed)},
                                                     {"VX_STEPS", std::to_string(kSteps)}};
        std::mt19937 killer(seed ^ 0x5bd1e995u);
        const int killStep = std::uniform_int_distribution<int>(0, kSteps - 1)(killer);
        const bool beforeIt = std::uniform_int_distribution<int>(0, 1)(killer) != 0;
        KillReloadLedger ledger(seed);
        {
            ChildProcess first("KillReloadChild.TakesStepsUntilKilled", env);
            if (!first.started()) return "the first child did not start: " + first.output();
            for (;;) {
                const auto line = first.nextLine(std::chrono::seconds(60));
                if (!line) return "the first child stopped reporting:\n" + first.output();
                trace("first", *line);
                if (*line == "ready") continue;
                ledger.take(*line);
                int k = -1;
                char what[16] = {};
                if (std::sscanf(line->c_str(), "begin %d %15s", &k, what) == 2) {
                    if (k == killStep && beforeIt) break;
                    if (std::string(what) == "send") armSend(broker, *line, data.str(), k);
                } else if (std::sscanf(line->c_str(), "done %d", &k) == 1 && k == killStep) {
                    break;
                }
            }
            first.kill9();
            if (first.wait() != -SIGKILL) return "the first child was not killed";
            // What it showed before it died.
            trace("first", "killed");
            while (const auto line = first.nextLine(std::chrono::seconds(5))) {
                trace("first", *line);
                ledger.take(*line);
            }
        }
        // The broker acts on what it received, a delayed insert too, before
        // the next process asks for its orders.
        broker.quiesce();
        {
            ChildProcess second("KillReloadChild.ReloadsAndReconciles", env);
            if (!second.started()) return "the second child did not start: " + second.output();
            for (;;) {
                const auto line = second.nextLine(std::chrono::seconds(90));
                if (!line) return "the second child stopped reporting:\n" + second.output();
                trace("second", *line);
                if (*line == "done") break;
                ledger.takeReloaded(*line);
            }
            if (second.wait(std::chrono::seconds(30)) != 0) return "the second child failed:\n" + second.output();
        }
        std::vector<BrokerOrder> orders;
        for (const auto& o : broker.broker().orders())
            if (std::string(o.InvestorID) == "u1")
                orders.push_back({trimmed(o.OrderSysID), o.LimitPrice, inBrokerBook(o.OrderStatus)});
        broker.stop();
        return ledger.check(orders);
    }

    static void trace(const char* who, const std::string& line) {
        static const bool on = std::getenv("VX_KILL_RELOAD_TRACE") != nullptr;
        if (on) std::printf("%s: %s\n", who, line.c_str());
    }
    // "begin <k> send <volume> <fault>": the front takes the fault for the
    // next insert, then the child may send.
    static void armSend(simctp::SimTradeFront& broker, const std::string& line, const std::string& data, int k) {
        int volume = 0, delay = 0;
        char fault[16] = {};
        std::sscanf(line.c_str(), "begin %*d send %d %15s %d", &volume, fault, &delay);
        const std::string f = fault;
        if (f == "delay") broker.delay("ReqOrderInsert", delay);
        else if (f == "drop") broker.disconnectOn("ReqOrderInsert");
        else if (f == "drop-after") broker.disconnectAfter("ReqOrderInsert");
        std::ofstream(data + "/go-" + std::to_string(k)) << "go\n";
    }
};

TEST_F(KillReloadTest, WhatTheTraderWasShownSurvivesAKillAtARandomStep) {
    for (const uint32_t seed : seeds()) {
        const auto started = std::chrono::steady_clock::now();
        const std::string broken = runSeed(seed);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // One line a seed for the long run's count.
        std::printf("kill-reload seed %u %s %.1f s\n", seed, broken.empty() ? "held" : "BROKEN", seconds);
        std::fflush(stdout);
        EXPECT_EQ(broken, "") << "replay: VX_KILL_RELOAD_SEEDS=" << seed;
    }
}

}  // namespace killreload
}  // namespace vxtest
