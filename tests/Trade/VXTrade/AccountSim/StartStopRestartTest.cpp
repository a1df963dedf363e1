// The start-up of all accounts as the program runs it, across a kill: the
// first process loads the manager, logs every account in (a disabled one
// stays offline), trades on one account and leaves a group order resting, and
// is killed with SIGKILL. While it is down the broker fills the rest of the
// order and a manual trade is typed at another terminal. The second process
// loads the manager and the stored orders before the logins, as the program
// does: accounts, group, default selection and counter come back, the
// positions are generated from the broker's answers and equal its books, and
// the fills made while down reach the restored final order once.

#include <algorithm>
#include <csignal>
#include <thread>

#include "AccountSim/ChildTradeWorld.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
namespace {

// ---- the children's side ----

CodeKey rb() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }

// Logged in with the start-up answered and the positions generated.
bool started(const AccountRef& a) {
    return eventually([&] { return a->isLogined() && a->positionSuit().isGenerated(); }, ms(20000));
}

int32_t longVolume(const AccountRef& a) {
    const LocalPosInfoPtr pos = a->getPosInfo(PosKey(rb(), DirectionType::Buy, HedgeType::Speculation));
    return pos ? static_cast<int32_t>(pos->getVolume()) : 0;
}

InsertOrderInfoEx buy(const SelAccGroup& target, double price, int volume) {
    InsertOrderInfoEx r;
    r.code = rb();
    r.target = target;
    r.direction = '0';
    r.offsetFlag = '0';
    r.price = price;
    r.volume = volume;
    r.priceType = PriceType::Limit;
    return r;
}

// The program's login: the login account (id 1) logs in first, which tells
// the trading day; then the manager loads.
AccountRef loginAndLoad() {
    auto login = std::make_shared<Account>(1, "u0", "secret", "", "模拟", false, 1.0, 1.0);
    AccountMgr& mgr = AccountMgr::getInstance();
    mgr.setLoginAcc(login);
    login->login();
    if (!eventually([&] { return login->isLogined(); }, ms(20000))) return nullptr;
    mgr.load(login);
    return login;
}

[[noreturn]] void endChild() {
    for (size_t i = 0; const AccountRef a = AccountMgr::getInstance().getAccRefByIndex(i); ++i) a->stop();
    LastOrderInfos::getInstance().clear();
    // Ends at once: the library's threads are not waited for in a child.
    std::fflush(nullptr);
    std::_Exit(0);
}

TEST(StartStopChild, LogsAllInTradesAndIsKilled) {
    CHILD_ONLY();
    ChildTradeWorld c;
    auto& mgr = AccountMgr::getInstance();
    ASSERT_TRUE(loginAndLoad());
    auto u1 = std::make_shared<Account>(AccountMgr::newAccID(), "u1", "secret", "", "模拟", false, 1.0, 1.0);
    auto u2 = std::make_shared<Account>(AccountMgr::newAccID(), "u2", "secret", "", "模拟", false, 1.0, 1.0);
    auto u3 = std::make_shared<Account>(AccountMgr::newAccID(), "u3", "secret", "", "模拟", true, 1.0, 1.0);
    auto group = mgr.newAccGroup(L"组一");
    mgr.addAcc(u1, nullptr);
    mgr.addAcc(u2, group);
    mgr.addAcc(u3, nullptr);
    ASSERT_TRUE(mgr.setDefSelAccGroup(SelAccGroup(group)));
    mgr.login();
    ASSERT_TRUE(started(u1) && started(u2));
    EXPECT_FALSE(u3->isLogined());

    // u1 buys 3 against 1 offered; the group leaves a bid of u2 resting.
    InsertOrderInfoEx single = buy(SelAccGroup(u1), 3500, 3);
    auto root = TradeOrders::startOrder(single, 3306);
    ASSERT_TRUE(root);
    auto* node = static_cast<AccSmartOrder*>(root->getOrder());
    auto final = std::static_pointer_cast<FinalOrderBase>(node->getChild());
    ASSERT_TRUE(eventually([&] { return node->recorder().getTradedVolume() == 1 && final->getOrderKey() != 0; },
                           ms(20000)));
    InsertOrderInfoEx together = buy(SelAccGroup(group), 3490, 1);
    auto groupRoot = TradeOrders::startOrder(together, 3306);
    ASSERT_TRUE(groupRoot);
    ASSERT_TRUE(eventually([&] { return u2->orderingCount() == 1; }, ms(20000)));
    c.store->saveAll();
    child::report("saved " + std::to_string(final->getOrderKey()) + " " + std::to_string(groupRoot->getID()) + " " +
                  std::to_string(AccountMgr::getMaxAccID()));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

TEST(StartStopChild, StartsAsTheProgramDoes) {
    CHILD_ONLY();
    ChildTradeWorld c;
    auto& mgr = AccountMgr::getInstance();
    ASSERT_TRUE(loginAndLoad());
    const AccountRef u1 = mgr.getAccRefByUserID("u1");
    const AccountRef u2 = mgr.getAccRefByUserID("u2");
    const AccountRef u3 = mgr.getAccRefByUserID("u3");
    const AccGroupRef group = mgr.getAccGroupRefByName(L"组一");
    ASSERT_TRUE(u1 && u2 && u3 && group);
    const SelAccGroupKey def = mgr.getDefSelKey();
    child::report("loaded " + std::to_string(mgr.getAccCount()) + " " + std::to_string(group->getAccCount()) +
                  " " + std::to_string(u3->isDisabled()) + " " + std::to_string(def.getType()) + " " +
                  std::to_string(def.getID() == group->getID()) + " " + std::to_string(AccountMgr::getMaxAccID()));

    // The stored orders before the logins: reports find their roots at once.
    c.store->loadOrders();
    const auto final = u1->getFinalOrder(std::stoi(child::arg("VX_SEQ")));
    ASSERT_TRUE(final);
    auto* node = static_cast<AccSmartOrder*>(final->getRootRef()->getOrder());
    const auto groupOrder = group->groupOrders().findOrder(std::stoi(child::arg("VX_GROUP_ORDER")));
    child::report("restored " + std::to_string(node->recorder().getTradedVolume()) + " " +
                  std::to_string(groupOrder != nullptr) + " " + std::to_string(u2->orderingCount()));

    mgr.login();
    ASSERT_TRUE(started(u1) && started(u2));
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }, ms(20000)));
    // Give a second delivery of the same fills the time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child::report("started " + std::to_string(node->recorder().getTradedVolume()) + " " +
                  std::to_string((final->getFlags() & SmartOrderBase::kAllTraded) != 0) + " " +
                  std::to_string(longVolume(u1)) + " " + std::to_string(longVolume(u2)) + " " +
                  std::to_string(u3->isLogined()));
    {
        std::unique_lock lock(final->getRootRef()->rootLock());
        node->release();
    }
    endChild();
}

// ---- the parent's side ----

class StartStopRestartTest : public AccountSimFixture {};

TEST_F(StartStopRestartTest, AccountsGroupOrdersAndFillsWhileDownComeBackReconciled) {
    for (const char* user : {"u0", "u3", "u9"}) addInvestor(user);
    front.broker().setBook("rb2410", {{3480, 4}}, {{3500, 1}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("StartStopChild.LogsAllInTradesAndIsKilled", env);
    ASSERT_TRUE(first.started());
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    int seq = 0, groupOrder = 0, counter = 0;
    ASSERT_EQ(std::sscanf(saved->c_str(), "saved %d %d %d", &seq, &groupOrder, &counter), 3) << *saved;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    // While it is down: u9 sells 3, two of them to u1's resting bid; then u2
    // buys the third at another terminal.
    front.insertForeignOrder("9999", "u9", 7, foreignOrder("u9", '1', 3500, 3, 1));
    front.insertForeignOrder("9999", "u2", 5, foreignOrder("u2", '0', 3500, 1, 2));

    auto env2 = env;
    env2["VX_SEQ"] = std::to_string(seq);
    env2["VX_GROUP_ORDER"] = std::to_string(groupOrder);
    ChildProcess second("StartStopChild.StartsAsTheProgramDoes", env2);
    const auto loaded = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(loaded) << second.output();
    // The login account and three stored accounts; the group with u2; u3
    // disabled; the group as the default; the counter.
    EXPECT_EQ(*loaded, "loaded 4 1 1 2 1 " + std::to_string(counter));
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    EXPECT_EQ(*restored, "restored 1 1 1") << "u1's root with its one lot, the group order and u2's final order";
    const auto start = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(start) << second.output();
    // u1's order traded all 3 once; positions as the broker books them: u1
    // long 3, u2 long 1 (its group bid still rests); u3 stayed offline.
    EXPECT_EQ(*start, "started 3 1 3 1 0");
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
}

// Every account of the manager at once, in this process: after a resume each
// drops its library instance and logs in again once the reconnect pause of
// the timing profile has passed; a code-table download from the trade front
// regenerates every account's positions, one from the own quote server none.
TEST_F(StartStopRestartTest, ReconnectAllAndCodesUpdatedReachEveryAccount) {
    auto& mgr = AccountMgr::getInstance();
    std::vector<std::shared_ptr<Account>> both;
    for (const auto& [id, user] : {std::pair<uint32_t, const char*>{2, "u1"}, {3, "u2"}}) {
        both.push_back(makeAccount(id, user));
        mgr.addAcc(both.back(), nullptr);
    }
    mgr.setLoginAcc(both[0]);
    mgr.login();
    for (const auto& a : both)
        ASSERT_TRUE(eventually([&] { return a->isLogined() && a->positionSuit().isGenerated(); })) << a->getUserId();

    for (const bool fromQuoteServer : {true, false}) {
        SCOPED_TRACE(fromQuoteServer ? "own quote server" : "trade front");
        for (const auto& a : both) a->positionSuit().setGenerated(false);
        mgr.onCodesUpdated(fromQuoteServer);
        for (const auto& a : both) EXPECT_EQ(a->positionSuit().isGenerated(), !fromQuoteServer);
    }

    TimingProfile::getInstance().tradeReconnectPause = ms(300);
    const auto logins = [&] {
        const std::vector<std::string> names = front.requests();
        return std::count(names.begin(), names.end(), "ReqUserLogin");
    };
    const auto loginsBefore = logins();
    mgr.reconnectAll();
    for (const auto& a : both) EXPECT_FALSE(a->isLogined()) << a->getUserId() << ": its instance is dropped at once";
    for (const auto& a : both) EXPECT_TRUE(eventually([&] { return a->isLogined(); })) << a->getUserId();
    EXPECT_EQ(logins(), loginsBefore + 2) << "each account logged in once more";
    mgr.setLoginAcc(nullptr);
}

}  // namespace
}  // namespace vxtest
