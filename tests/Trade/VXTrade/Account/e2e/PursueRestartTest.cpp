// A chased order whose process is killed mid-chase: the next process rebuilds
// it from "local.db" with the chases left, the first price and the last
// status it saved, and once resumed the next qualifying report (a partial
// fill) spends the next chase. The account runs in child processes; the
// simulated broker stays in this test.

#include <csignal>
#include <thread>

#include "Account/e2e/ChildTradeWorld.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/PursueFinalOrder.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
namespace {

class ChildChaser : public ChildTradeWorld {
public:
    ChildChaser() {
        account = std::make_shared<Account>(2, "u1", "secret", "", "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(account, nullptr);
    }
    bool loginReady(bool ready) {
        account->login();
        if (!eventually([&] { return account->isLogined(); }, ms(20000))) return false;
        if (!eventually([&] { return code().getCodeInfo() != nullptr; }, ms(20000))) return false;
        if (!eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }, ms(20000)))
            return false;
        return !ready || eventually([&] { return account->positionSuit().isGenerated(); }, ms(20000));
    }
    static CodeKey code() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }
    void end(const std::shared_ptr<RootSmartOrderBase>& root) {
        if (root) {
            std::unique_lock lock(root->rootLock());
            root->getOrder()->release();
        }
        account->stop();
        exitQuietly();
    }

    std::shared_ptr<Account> account;
};

// First process: a buy of 5 at 3470 chased 3 times a minute apart; killed
// once its first report spent a chase and the root was saved.
TEST(PursueRestartChild, ChasesAndIsKilledWhileTheTimerWaits) {
    CHILD_ONLY();
    ChildChaser c;
    ASSERT_TRUE(c.loginReady(true));
    InsertOrderInfoEx r;
    r.code = ChildChaser::code();
    r.target = SelAccGroup(c.account);
    r.direction = '0';
    r.offsetFlag = '0';
    r.price = 3470;
    r.volume = 5;
    r.priceType = PriceType::Limit;
    r.rules.addRule(std::make_shared<OrderRulePursue>(L"追", 1, 3, 60000, PriceType::Counter, 0));
    auto root = TradeOrders::startOrder(r, 3306);
    ASSERT_TRUE(root);
    auto chaser = std::dynamic_pointer_cast<PursueFinalOrder>(static_cast<AccSmartOrder*>(root->getOrder())->getChild());
    ASSERT_TRUE(chaser);
    // The broker's second report may come while the root is saved: the status
    // told is the one saved only when no report came in between.
    int32_t saved = 0;
    ASSERT_TRUE(eventually(
        [&] {
            saved = chaser->getLastStatus();
            if (!chaser->isChaseTimerPending() || saved == 0) return false;
            c.store->saveAll();
            return chaser->getLastStatus() == saved;
        },
        ms(20000)));
    child::report("saved " + std::to_string(chaser->getOrderKey()) + " " + std::to_string(saved));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: the chase as saved, paused and without a timer; resumed,
// a partial fill spends the next chase.
TEST(PursueRestartChild, GoesOnFromWhatTheChaseSaved) {
    CHILD_ONLY();
    ChildChaser c;
    ASSERT_TRUE(c.loginReady(false));
    c.store->loadOrders();
    auto final = std::dynamic_pointer_cast<PursueFinalOrder>(c.account->getFinalOrder(std::stoi(child::arg("VX_SEQ"))));
    ASSERT_TRUE(final);
    const auto first = final->getFirstPrice();
    child::report("restored " + std::to_string(final->getRemainingChases()) + " " +
                  std::to_string(first ? *first : 0.0) + " " + std::to_string(final->getLastStatus()) + " " +
                  std::to_string(final->isChaseTimerPending()));
    ASSERT_TRUE(eventually([&] { return c.account->positionSuit().isGenerated(); }, ms(20000)));
    auto root = final->getRootRef();
    ASSERT_TRUE(static_cast<AccSmartOrder*>(root->getOrder())->resume(3306));
    child::report("ready");
    ASSERT_TRUE(eventually([&] { return final->getRemainingChases() == 1 && final->isChaseTimerPending(); }, ms(20000)));
    child::report("chased " + std::to_string(final->getRemainingChases()));
    c.end(root);
}

class PursueRestartTest : public AccountSimFixture {};

TEST_F(PursueRestartTest, AChaseKilledMidwayGoesOnFromItsSavedState) {
    front.broker().setBook("rb2410", {{3460, 4}}, {{3500, 4}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("PursueRestartChild.ChasesAndIsKilledWhileTheTimerWaits", env);
    ASSERT_TRUE(first.started());
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    int seq = 0, status = 0;
    ASSERT_EQ(std::sscanf(saved->c_str(), "saved %d %d", &seq, &status), 2) << *saved;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    auto env2 = env;
    env2["VX_SEQ"] = std::to_string(seq);
    ChildProcess second("PursueRestartChild.GoesOnFromWhatTheChaseSaved", env2);
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    EXPECT_EQ(*restored, "restored 2 3470.000000 " + std::to_string(status) + " 0");
    ASSERT_TRUE(second.waitFor("ready", std::chrono::seconds(60))) << second.output();

    // Another terminal of u2 sells one lot into the chased buy.
    front.insertForeignOrder("9999", "u2", 5, foreignOrder("u2", '1', 3470, 1, 1));
    const auto chased = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(chased) << second.output();
    EXPECT_EQ(*chased, "chased 1");
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
    // One exchange order only: the restart re-sent nothing.
    EXPECT_EQ(front.broker().orders().size(), 2u);  // the chased buy and u2's sell
}

}  // namespace
}  // namespace vxtest
