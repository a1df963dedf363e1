// A process with a live group order killed with SIGKILL after a partial fill:
// the group, its members and the group order, saved in "local.db", come back
// in the next process through the manager's load; the order is filed under
// its group again, its member final orders by their order keys, and a cancel
// through the group reaches the broker. The accounts run in child processes;
// the simulated broker stays in this test.

#include <csignal>
#include <filesystem>
#include <thread>

#include "Account/e2e/ChildTradeWorld.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
namespace {

// ---- the child's side: the manager with its store on the parent's front ----

class ChildManager : public ChildTradeWorld {
public:
    // Logged in, start-up answered, the instrument list in.
    static bool loginAll(const std::vector<AccountRef>& accs) {
        for (const auto& a : accs) a->login();
        for (const auto& a : accs) {
            if (!eventually([&] { return a->isLogined(); }, ms(20000))) return false;
            if (!eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }, ms(20000)))
                return false;
        }
        return eventually([&] { return code().getCodeInfo() != nullptr; }, ms(20000));
    }
    static CodeKey code() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }
    [[noreturn]] static void end(const std::vector<AccountRef>& accs) {
        for (const auto& a : accs) a->stop();
        LastOrderInfos::getInstance().clear();
        // Ends at once: the library's threads are not waited for in a child.
        std::fflush(nullptr);
        std::_Exit(0);
    }
};

// First process: a group of u1 and u2 buys 2 each at 3500 against 1 offered.
TEST(GroupRestartChild, SendsAGroupOrderAndIsKilledAfterAPartialFill) {
    CHILD_ONLY();
    ChildManager c;
    auto& mgr = AccountMgr::getInstance();
    auto login = std::make_shared<Account>(1);
    mgr.load(login);
    auto u1 = std::make_shared<Account>(AccountMgr::newAccID(), "u1", "secret", "", "模拟", false, 1.0, 1.0);
    auto u2 = std::make_shared<Account>(AccountMgr::newAccID(), "u2", "secret", "", "模拟", false, 1.0, 1.0);
    auto group = mgr.newAccGroup(L"组一");
    ASSERT_TRUE(group);
    mgr.addAcc(u1, group);
    mgr.addAcc(u2, group);
    ASSERT_TRUE(ChildManager::loginAll({u1, u2}));
    for (const auto& a : {u1, u2})
        ASSERT_TRUE(eventually([&] { return a->positionSuit().isGenerated(); }, ms(20000)));
    InsertOrderInfoEx r;
    r.code = ChildManager::code();
    r.target = SelAccGroup(group);
    r.direction = '0';
    r.offsetFlag = '0';
    r.price = 3500;
    r.volume = 2;
    r.priceType = PriceType::Limit;
    auto root = TradeOrders::startOrder(r, 3306);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return u1->orderingCount() == 1 && u2->orderingCount() == 1; }, ms(20000)));
    ASSERT_TRUE(eventually([&] { return group->getTradedCount() == 1; }, ms(20000)));
    c.store->saveAll();
    child::report("saved " + std::to_string(root->getID()) + " " + std::to_string(group->getID()));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: the manager loads the group and its members, the saved
// orders come back under the group, and the group cancels the rest.
TEST(GroupRestartChild, RestoresTheGroupOrderAndCancelsItThroughTheGroup) {
    CHILD_ONLY();
    ChildManager c;
    auto& mgr = AccountMgr::getInstance();
    mgr.load(std::make_shared<Account>(1));
    const int32_t orderId = std::stoi(child::arg("VX_ORDER"));
    const auto group = mgr.getAccGroupRefByID(static_cast<uint32_t>(std::stoi(child::arg("VX_GROUP"))));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->getAccCount(), 2u);
    const AccRefSet members = group->getAccs();
    ASSERT_TRUE(ChildManager::loginAll(members));
    c.store->loadOrders();
    const auto order = group->groupOrders().findOrder(orderId);
    ASSERT_TRUE(order);
    // The members generate their positions from their own start-up answers, which
    // can still be on their way: a generation forced before them would leave the
    // answers, and the reports of the cancel below, unrouted.
    size_t filed = 0;
    for (const auto& m : members) {
        filed += m->orderingCount();
        ASSERT_TRUE(eventually([&] { return m->positionSuit().isGenerated(); }, ms(20000)));
    }
    child::report("restored " + std::to_string(order->membersUnsafe().size()) + " " + std::to_string(filed));
    EXPECT_EQ(group->groupOrders().cancelOrder(orderId, 104), L"");
    ASSERT_TRUE(eventually([&] { return order->isEnd_s(); }, ms(20000)));
    child::report("cancelled " + std::to_string((order->getFlags() & SmartOrderBase::kCancelled) != 0));
    ChildManager::end(members);
}

// ---- the parent's side ----

class GroupRestartTest : public AccountSimFixture {};

TEST_F(GroupRestartTest, AGroupOrderSavedBeforeAKillComesBackUnderItsGroupAndIsCancellable) {
    front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 1}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("GroupRestartChild.SendsAGroupOrderAndIsKilledAfterAPartialFill", env);
    ASSERT_TRUE(first.started());
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    int orderId = 0, groupId = 0;
    ASSERT_EQ(std::sscanf(saved->c_str(), "saved %d %d", &orderId, &groupId), 2) << *saved;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    auto env2 = env;
    env2["VX_ORDER"] = std::to_string(orderId);
    env2["VX_GROUP"] = std::to_string(groupId);
    ChildProcess second("GroupRestartChild.RestoresTheGroupOrderAndCancelsItThroughTheGroup", env2);
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    EXPECT_EQ(*restored, "restored 2 2") << "both members' final orders filed by their keys";
    const auto cancelled = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(cancelled) << second.output();
    EXPECT_EQ(*cancelled, "cancelled 1");
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
    // At the broker: the filled lot stays, every rest is cancelled.
    int live = 0;
    for (const auto& o : front.broker().orders())
        if (o.OrderStatus != THOST_FTDC_OST_Canceled && o.OrderStatus != THOST_FTDC_OST_AllTraded) ++live;
    EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace vxtest
