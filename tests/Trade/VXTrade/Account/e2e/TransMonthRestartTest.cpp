// A spread roll waiting for its spread when the process dies by SIGKILL: the
// first process starts a roll of u1's 10 lots of m2409 into m2501 (sell,
// limit 50) while the spread is 40, and is killed once the store holds it.
// The second reads it back waiting and watching nothing; the resume watches
// both months again, and the quote that brings the spread to 50 rolls the
// lots once. The account runs in child processes, quotes are pushed into
// each child's quote service; the simulated broker stays in this test.

#include <csignal>
#include <thread>

#include <fmt/format.h>

#include "Account/e2e/ChildTradeWorld.h"
#include "Account/e2e/PushedBook.h"
#include "Account/e2e/RollRequest.h"
#include "Account/e2e/SimHoldings.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "support/ChildProcess.h"

namespace vxtest {
namespace {

// ---- the children's side ----

class ChildRoll : public ChildTradeWorld {
public:
    ChildRoll() {
        account = std::make_shared<Account>(2, "u1", "secret", "", "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(account, nullptr);
        // The legs are priced from the quote service, as the program prices them.
        TradeQuotes::setLookup([](const CodeKey& k) { return VXQuotation::getInstance().getQuoteData(k); });
    }
    ~ChildRoll() { TradeQuotes::setLookup(nullptr); }

    // Logged in, the instrument list in, yesterday's m2409 in the books.
    bool loginReady() {
        account->login();
        if (!eventually([&] { return account->isLogined() && code("m2501").getCodeInfo() != nullptr; }, ms(20000)))
            return false;
        if (!eventually([&] { return account->positionSuit().isGenerated(); }, ms(20000))) return false;
        return eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); },
                          ms(20000));
    }
    static CodeKey code(const char* text) { return CodeInfos::getInstance().getOrNewTradeCodeKey(text); }
    // The spread a sell roll meets: m2409's bid 3000 less m2501's ask.
    static void spreadAt(double spread) {
        pushQuoteBook(code("m2409"), 3000, 3010);
        pushQuoteBook(code("m2501"), 2940, 3000 - spread);
    }
    [[noreturn]] void end() {
        account->clearOrders();
        account->stop();
        exitQuietly();
    }

    std::shared_ptr<Account> account;
};

// First process: the roll waits at a spread of 40 and is saved.
TEST(TransMonthRestartChild, LeavesAWaitingSpreadRollAndIsKilled) {
    CHILD_ONLY();
    ChildRoll c;
    ASSERT_TRUE(c.loginReady());
    ChildRoll::spreadAt(40);
    InsertOrderInfoEx r = rollRequest(ChildRoll::code("SP m2409&m2501"), SelAccGroup(c.account),
                                      TransMonthRule::kSpread, TransMonthRule::kSameTime, 10, 50);
    auto root = TradeOrders::startOrder(r, 3358);
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->getOrder()->getFlags() & SmartOrderBase::kWaitTrigger);
    c.store->saveAll();
    child::report(fmt::format("waiting {}", root->getID()));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: the roll read back, resumed, and fired by the spread at 50.
TEST(TransMonthRestartChild, ReloadsTheRollWhichWatchesAgainOnResumeAndFires) {
    CHILD_ONLY();
    ChildRoll c;
    ASSERT_TRUE(c.loginReady());
    ChildRoll::spreadAt(40);
    c.store->loadOrders();
    const auto rolls = c.account->getTransMonthOrders();
    ASSERT_EQ(rolls.size(), 1u);
    const auto roll =
        std::dynamic_pointer_cast<TransMonthAccSmartOrder>(rolls[0]->getOrder()->shared_from_this());
    ASSERT_TRUE(roll);
    child::report(fmt::format("restored {} {} {}", roll->getID() == std::stoi(child::arg("VX_ORDER")),
                              (roll->getFlags() & SmartOrderBase::kWaitTrigger) != 0, roll->getWatchedCodes().size()));
    ASSERT_TRUE(roll->resume(3358));
    child::report(fmt::format("watching {}", roll->getWatchedCodes().size()));
    ChildRoll::spreadAt(50);
    ASSERT_TRUE(eventually([&] { return roll->isEnd_s(); }, ms(20000)));
    child::report(fmt::format("rolled {}", (roll->getFlags() & SmartOrderBase::kAllTraded) != 0));
    c.end();
}

// ---- the parent's side ----

class TransMonthRestartTest : public AccountSimFixture {};

TEST_F(TransMonthRestartTest, AWaitingSpreadRollKilledWatchesAgainOnResumeAndRollsOnce) {
    auto u1 = *front.broker().account("9999", "u1");
    hold(u1, {"m2409", "DCE", THOST_FTDC_D_Buy, 10, 3100, "      12"});
    front.broker().addAccount(u1);
    front.broker().setBook("m2409", {{3000, 20}}, {{3010, 20}}, 3600, 2700);
    front.broker().setBook("m2501", {{2940, 20}}, {{2950, 20}}, 3600, 2700);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("TransMonthRestartChild.LeavesAWaitingSpreadRollAndIsKilled", env);
    ASSERT_TRUE(first.started());
    const auto waiting = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(waiting) << first.output();
    int orderId = 0;
    ASSERT_EQ(std::sscanf(waiting->c_str(), "waiting %d", &orderId), 1) << *waiting;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);
    EXPECT_TRUE(front.broker().orders().empty()) << "the waiting roll sent nothing";

    auto env2 = env;
    env2["VX_ORDER"] = std::to_string(orderId);
    ChildProcess second("TransMonthRestartChild.ReloadsTheRollWhichWatchesAgainOnResumeAndFires", env2);
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    EXPECT_EQ(*restored, "restored true true 0") << "back waiting, watching nothing until resumed";
    const auto watching = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(watching) << second.output();
    EXPECT_EQ(*watching, "watching 2");
    const auto rolled = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(rolled) << second.output();
    EXPECT_EQ(*rolled, "rolled true");
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();

    // One close of the 10 lots and one opening of 10: the roll fired once.
    std::vector<std::pair<std::string, int>> sent;
    for (const auto& o : front.broker().orders())
        sent.emplace_back(std::string(o.InstrumentID) + o.CombOffsetFlag[0], o.VolumeTotalOriginal);
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, int>>{{"m24091", 10}, {"m25010", 10}}));
}

}  // namespace
}  // namespace vxtest
