// An account process killed with SIGKILL after a partial fill: the order's
// root, saved in "local.db" by the write-behind cycle, comes back in the next
// process with its final order filed by its order key, and the broker's next
// report of the order finds it there. Killed right after a send, before any
// report: the early write of the sent root files it by its request id. The account runs in child processes;
// the simulated broker and its control stay in this test.

#include <csignal>
#include <filesystem>
#include <thread>

#include <sqlite3.h>

#include "Account/e2e/ChildTradeWorld.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/OrderRuleExe.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
namespace {

// ---- the child's side: one account on the parent's front ----

class ChildAccount : public ChildTradeWorld {
public:
    ChildAccount() {
        account = std::make_shared<Account>(2, "u1", "secret", "", "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(account, nullptr);
    }
    // Logged in, start-up answered, the instrument list in; then, unless the
    // caller has something to load first, the positions generated.
    bool loginReady(bool ready = true) {
        account->login();
        if (!eventually([&] { return account->isLogined(); }, ms(20000))) return false;
        if (!eventually([&] { return code().getCodeInfo() != nullptr; }, ms(20000))) return false;
        if (!eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); },
                        ms(20000)))
            return false;
        // The account generates its positions from its own start-up answers; a
        // generation forced before them would leave those answers unrouted.
        if (ready) return eventually([&] { return account->positionSuit().isGenerated(); }, ms(20000));
        return true;
    }
    static CodeKey code() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }
    // A limit buy to open rb2410 from this account.
    InsertOrderInfoEx buy(double price, int volume) const {
        InsertOrderInfoEx r;
        r.code = code();
        r.target = SelAccGroup(account);
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = price;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        return r;
    }

    std::shared_ptr<Account> account;
};

// First process: buys 3 at 3500 against 1 offered, saves, then waits to be killed.
TEST(AccountRestartChild, SendsAndIsKilledAfterAPartialFill) {
    CHILD_ONLY();
    ChildAccount c;
    ASSERT_TRUE(c.loginReady());
    InsertOrderInfoEx r = c.buy(3500, 3);
    auto root = TradeOrders::startOrder(r, 3306);
    ASSERT_TRUE(root);
    auto* node = static_cast<AccSmartOrder*>(root->getOrder());
    auto final = std::static_pointer_cast<FinalOrderBase>(node->getChild());
    ASSERT_TRUE(eventually([&] { return node->recorder().getTradedVolume() == 1 && final->getOrderKey() != 0; },
                           ms(20000)));
    // The write-behind cycle ran: what it wrote is committed.
    c.store->saveAll();
    child::report("saved " + std::to_string(final->getOrderKey()) + " " + std::to_string(root->getID()));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: restores the root from "local.db", logs in and reports
// what the next fill does to it.
TEST(AccountRestartChild, RestoresTheRootAndRoutesTheRest) {
    CHILD_ONLY();
    ChildAccount c;
    // As the program does: the saved orders of the trading day are loaded once
    // the login told the day, before the account routes anything.
    ASSERT_TRUE(c.loginReady(false));
    c.store->loadOrders();
    const int32_t seq = std::stoi(child::arg("VX_SEQ"));
    auto final = c.account->getFinalOrder(seq);
    ASSERT_TRUE(final);
    auto root = final->getRootRef();
    auto* node = static_cast<AccSmartOrder*>(root->getOrder());
    child::report("restored " + std::to_string(root->getID()) + " " +
                  std::to_string(node->recorder().getTradedVolume()));
    ASSERT_TRUE(eventually([&] { return c.account->positionSuit().isGenerated(); }, ms(20000)));
    child::report("ready");
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }, ms(20000)));
    child::report("done " + std::to_string(node->recorder().getTradedVolume()) + " " +
                  std::to_string((final->getFlags() & SmartOrderBase::kAllTraded) != 0));
    {
        std::unique_lock lock(root->rootLock());
        node->release();
    }
    c.account->stop();
    LastOrderInfos::getInstance().clear();
    AccountMgr::getInstance().attachStore(nullptr);
    AccountMgr::getInstance().clear();
    TradeAppBase::set(nullptr);
    // Ends at once: the library's threads are not waited for in a child.
    std::fflush(nullptr);
    std::_Exit(0);
}

// Whether "<data>/acc/local.db" holds the root's row, read as another process would.
bool rowStored(int32_t rootId) {
    const std::string path = child::arg("VX_DATA") + "/acc/local.db";
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM ORDERS WHERE ID=?;", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(stmt, 1, rootId);
            found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return found;
}

// First process: sends a buy of 2 whose answer the front holds back, and is
// killed once the sent root is on disk; nothing saves it but the send itself.
TEST(AccountRestartChild, IsKilledRightAfterASend) {
    CHILD_ONLY();
    ChildAccount c;
    ASSERT_TRUE(c.loginReady());
    InsertOrderInfoEx r = c.buy(3490, 2);
    auto root = TradeOrders::startOrder(r, 3306);
    ASSERT_TRUE(root);
    auto final = std::static_pointer_cast<FinalOrderBase>(static_cast<AccSmartOrder*>(root->getOrder())->getChild());
    ASSERT_TRUE(eventually([&] { return rowStored(root->getID()); }, ms(20000)));
    child::report("sent " + std::to_string(final->getRequestID()) + " " + std::to_string(root->getID()) + " " +
                  std::to_string(final->getOrderKey()));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: the restored final order waits by its request id; the
// broker's order answers link it, and a later trade reaches it.
TEST(AccountRestartChild, FilesTheSentOrderByItsRequestId) {
    CHILD_ONLY();
    ChildAccount c;
    ASSERT_TRUE(c.loginReady(false));
    c.store->loadOrders();
    // Filed by its request id, it is linked as soon as the booked answers reach it.
    child::report("filed " + std::to_string(c.account->requestingCount() + c.account->orderingCount()));
    ASSERT_TRUE(eventually([&] { return c.account->positionSuit().isGenerated(); }, ms(20000)));
    ASSERT_TRUE(eventually([&] { return c.account->orderingCount() == 1; }, ms(20000)));
    std::shared_ptr<FinalOrderBase> final;
    {
        const auto view = c.account->getOrderKeys(6);
        ASSERT_TRUE(view.list);
        std::shared_lock lock(*view.lock);
        for (const auto& k : *view.list)
            if (auto f = c.account->getFinalOrder(k.id)) final = f;
    }
    ASSERT_TRUE(final);
    child::report("linked " + std::to_string(final->getRootID()));
    auto* node = static_cast<AccSmartOrder*>(final->getRootRef()->getOrder());
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }, ms(20000)));
    child::report("done " + std::to_string(node->recorder().getTradedVolume()));
    {
        std::unique_lock lock(final->getRootRef()->rootLock());
        node->release();
    }
    c.account->stop();
    LastOrderInfos::getInstance().clear();
    AccountMgr::getInstance().attachStore(nullptr);
    AccountMgr::getInstance().clear();
    TradeAppBase::set(nullptr);
    std::fflush(nullptr);
    std::_Exit(0);
}

// ---- the parent's side ----

class AccountRestartTest : public AccountSimFixture {};

TEST_F(AccountRestartTest, ARootSavedBeforeAKillComesBackAndTakesTheNextReport) {
    front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 1}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("AccountRestartChild.SendsAndIsKilledAfterAPartialFill", env);
    ASSERT_TRUE(first.started());
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    int seq = 0, rootId = 0;
    ASSERT_EQ(std::sscanf(saved->c_str(), "saved %d %d", &seq, &rootId), 2) << *saved;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    auto env2 = env;
    env2["VX_SEQ"] = std::to_string(seq);
    ChildProcess second("AccountRestartChild.RestoresTheRootAndRoutesTheRest", env2);
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    EXPECT_EQ(*restored, "restored " + std::to_string(rootId) + " 1");
    ASSERT_TRUE(second.waitFor("ready", std::chrono::seconds(60))) << second.output();

    // Another terminal of u2 sells the remaining two lots.
    const auto sell = foreignOrder("u2", '1', 3500, 2, 1);
    front.insertForeignOrder("9999", "u2", 5, sell);

    const auto done = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(done) << second.output();
    EXPECT_EQ(*done, "done 3 1");
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
}

TEST_F(AccountRestartTest, AnOrderSentRightBeforeAKillIsFiledByRequestIdAndTakesItsTrade) {
    front.broker().setBook("rb2410", {{3488, 4}}, {{3500, 1}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};
    // The broker books the order only after the kill: no report reaches the first process.
    front.delay("ReqOrderInsert", 1500);

    ChildProcess first("AccountRestartChild.IsKilledRightAfterASend", env);
    ASSERT_TRUE(first.started());
    const auto sent = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(sent) << first.output();
    int requestId = 0, rootId = 0, key = -1;
    ASSERT_EQ(std::sscanf(sent->c_str(), "sent %d %d %d", &requestId, &rootId, &key), 3) << *sent;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);
    ASSERT_EQ(key, 0) << "no report came before the kill";
    ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == 1; }, ms(20000)));

    const auto& env2 = env;
    ChildProcess second("AccountRestartChild.FilesTheSentOrderByItsRequestId", env2);
    const auto filed = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(filed) << second.output();
    EXPECT_EQ(*filed, "filed 1");
    const auto linked = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(linked) << second.output();
    EXPECT_EQ(*linked, "linked " + std::to_string(rootId));

    // Another terminal of u2 sells the two lots.
    const auto sell = foreignOrder("u2", '1', 3490, 2, 1);
    front.insertForeignOrder("9999", "u2", 5, sell);

    const auto done = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(done) << second.output();
    EXPECT_EQ(*done, "done 2");
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
}

// ---- a split order killed in the pause before its last part ----

// The split container of a root and the final order of its part `index`.
std::shared_ptr<SplitOrderedOrders> splitOf(const RootSmartOrderBase& root) {
    return std::dynamic_pointer_cast<SplitOrderedOrders>(static_cast<AccSmartOrder*>(root.getOrder())->getChild());
}
std::shared_ptr<FinalOrderBase> partFinal(const SplitOrderedOrders& split, size_t index) {
    auto carrier = std::dynamic_pointer_cast<OneChildSmartOrderEx>(split.getOrders().at(index));
    return carrier ? std::dynamic_pointer_cast<FinalOrderBase>(carrier->getChild()) : nullptr;
}
bool placed(const std::shared_ptr<FinalOrderBase>& f) {
    return f && f->getOrderKey() != 0 && (f->getFlags() & SmartOrderBase::kPlaced);
}
// The split's current index, read as the routes write it: under the root lock.
int32_t currentIndex(const RootSmartOrderBase& root, const SplitOrderedOrders& split) {
    std::shared_lock lock(root.rootLock());
    return split.getCurrentIndex();
}

// First process: 25 lots in parts of 10 a minute apart, resting at 3490.
// Part 1 rests; a pause and resume starts part 2 at once (its turn had come);
// part 2 rests, and the process is killed in the minute before part 3.
TEST(AccountRestartChild, IsKilledInThePauseBeforeTheLastPart) {
    CHILD_ONLY();
    ChildAccount c;
    ASSERT_TRUE(c.loginReady());
    InsertOrderInfoEx r = c.buy(3490, 25);
    auto rule = std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 10);
    rule->interval = 60000;
    r.rules.addRule(rule);
    auto root = TradeOrders::startOrder(r, 3306);
    ASSERT_TRUE(root);
    auto* node = static_cast<AccSmartOrder*>(root->getOrder());
    auto split = splitOf(*root);
    ASSERT_TRUE(split);
    ASSERT_TRUE(eventually([&] { return placed(partFinal(*split, 0)); }, ms(20000)));
    node->pause();
    ASSERT_TRUE(node->resume(3337));
    ASSERT_TRUE(eventually([&] { return placed(partFinal(*split, 1)) && currentIndex(*root, *split) == 2; },
                           ms(20000)));
    const auto part2 = partFinal(*split, 1);
    c.store->saveAll();
    child::report("saved " + std::to_string(root->getID()) + " " + std::to_string(part2->getOrderKey()) + " " +
                  std::to_string(currentIndex(*root, *split)));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: the tree comes back paused with part 2 filed by its order
// key; part 2's trade reaches it and part 3 stays unsent until the resume,
// which sends it at once.
TEST(AccountRestartChild, ResumesTheSplitWithItsLastPart) {
    CHILD_ONLY();
    ChildAccount c;
    ASSERT_TRUE(c.loginReady(false));
    c.store->loadOrders();
    auto part2 = c.account->getFinalOrder(std::stoi(child::arg("VX_SEQ")));
    ASSERT_TRUE(part2);
    auto root = part2->getRootRef();
    auto* node = static_cast<AccSmartOrder*>(root->getOrder());
    auto split = splitOf(*root);
    ASSERT_TRUE(split);
    child::report("restored " + std::to_string(root->getID()) + " " + std::to_string(root->getRootAction()) + " " +
                  std::to_string(currentIndex(*root, *split)));
    ASSERT_TRUE(eventually([&] { return c.account->positionSuit().isGenerated(); }, ms(20000)));
    child::report("ready");
    ASSERT_TRUE(eventually([&] { return part2->isEnd_s(); }, ms(20000)));
    child::report("traded " + std::to_string(part2->tradedRecord().total()) + " " +
                  std::to_string(partFinal(*split, 2)->hasSentOrder_s()));
    ASSERT_TRUE(node->resume(3337));
    ASSERT_TRUE(eventually([&] { return placed(partFinal(*split, 2)); }, ms(20000)));
    child::report("resumed " + std::to_string(partFinal(*split, 2)->getInsertOrderInfo().volume));
    {
        std::unique_lock lock(root->rootLock());
        node->release();
    }
    c.account->stop();
    LastOrderInfos::getInstance().clear();
    AccountMgr::getInstance().attachStore(nullptr);
    AccountMgr::getInstance().clear();
    TradeAppBase::set(nullptr);
    std::fflush(nullptr);
    std::_Exit(0);
}

TEST_F(AccountRestartTest, ASplitOrderKilledInItsPauseSendsItsLastPartOnlyWhenResumed) {
    front.broker().setBook("rb2410", {{3480, 4}}, {{3500, 1}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("AccountRestartChild.IsKilledInThePauseBeforeTheLastPart", env);
    ASSERT_TRUE(first.started());
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    int rootId = 0, key = 0, index = -1;
    ASSERT_EQ(std::sscanf(saved->c_str(), "saved %d %d %d", &rootId, &key, &index), 3) << *saved;
    EXPECT_EQ(index, 2);
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);
    ASSERT_EQ(front.broker().orders().size(), 2u);

    auto env2 = env;
    env2["VX_SEQ"] = std::to_string(key);
    ChildProcess second("AccountRestartChild.ResumesTheSplitWithItsLastPart", env2);
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    EXPECT_EQ(*restored, "restored " + std::to_string(rootId) + " 2 2");  // paused, at part 3
    ASSERT_TRUE(second.waitFor("ready", std::chrono::seconds(60))) << second.output();

    // Another terminal of u2 sells into both resting parts.
    front.insertForeignOrder("9999", "u2", 5, foreignOrder("u2", '1', 3490, 20, 1));
    const auto traded = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(traded) << second.output();
    EXPECT_EQ(*traded, "traded 10 0");
    const auto resumed = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(resumed) << second.output();
    EXPECT_EQ(*resumed, "resumed 5");
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
    std::vector<int> volumes;
    for (const auto& o : front.broker().orders())
        if (std::string(o.InvestorID) == "u1") volumes.push_back(o.VolumeTotalOriginal);
    EXPECT_EQ(volumes, (std::vector<int>{10, 10, 5}));
}

}  // namespace
}  // namespace vxtest
