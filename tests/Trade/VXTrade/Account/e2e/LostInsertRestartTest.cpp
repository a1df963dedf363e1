// An insert that went out right before the program was killed, before any
// answer and before a new login: the next process restores its final order by
// its request id, and the broker's order answer after the restart settles it
// within one more query: failed when the broker never had it (or answers no
// order at all), traded when the broker filled it after the kill. A restored
// order the broker's empty answer does not name stays as it was. The account
// runs in child processes; the simulated broker and its scripts stay here.

#include <csignal>
#include <thread>

#include "Account/e2e/ChildTradeWorld.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
// Named: unity builds join this file with the other restart tests.
namespace lostinsert {

class ChildAccount : public ChildTradeWorld {
public:
    ChildAccount() {
        account = std::make_shared<Account>(2, "u1", "secret", "", "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(account, nullptr);
    }
    // Logged in and every start-up answer in; the positions generated unless
    // the stored orders are to be loaded first.
    bool loginReady(bool ready = true) {
        account->login();
        if (!eventually([&] { return account->isLogined(); }, ms(20000))) return false;
        if (!eventually([&] { return code().getCodeInfo() != nullptr; }, ms(20000))) return false;
        if (!eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }, ms(20000)))
            return false;
        if (ready) return eventually([&] { return account->positionSuit().isGenerated(); }, ms(20000));
        return true;
    }
    static CodeKey code() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }
    std::shared_ptr<RootSmartOrderBase> buy(double price) {
        InsertOrderInfoEx r;
        r.code = code();
        r.target = SelAccGroup(account);
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = price;
        r.volume = 1;
        r.priceType = PriceType::Limit;
        return TradeOrders::startOrder(r, 3306);
    }
    static std::shared_ptr<FinalOrderBase> finalOf(const RootSmartOrderBase& root) {
        return std::static_pointer_cast<FinalOrderBase>(static_cast<AccSmartOrder*>(root.getOrder())->getChild());
    }
    [[noreturn]] void end(const std::vector<std::shared_ptr<RootSmartOrderBase>>& roots) {
        for (const auto& root : roots) {
            std::unique_lock lock(root->rootLock());
            if (!root->getOrder()->isReleased()) root->getOrder()->release();
        }
        account->stop();
        exitQuietly();
    }

    std::shared_ptr<Account> account;
};

// First process: with VX_KEEP, a buy resting at 3480 first; then the buy at
// 3500 that the parent's script loses or delays, and the kill once its sent
// root is on disk. Nothing saves it but the send itself, and the process
// never logs in again.
TEST(LostInsertRestartChild, SendsAndIsKilledBeforeTheNextLogin) {
    CHILD_ONLY();
    ChildAccount c;
    ASSERT_TRUE(c.loginReady());
    std::string kept = "-";
    if (!child::arg("VX_KEEP").empty()) {
        auto root = c.buy(3480);
        ASSERT_TRUE(root);
        const auto placed = [&] { return (ChildAccount::finalOf(*root)->getFlags() & SmartOrderBase::kPlaced) != 0; };
        ASSERT_TRUE(eventually(placed, ms(20000)));
        ASSERT_TRUE(eventually([&] { return rootRowStored(root->getID()); }, ms(20000)));
        kept = std::to_string(ChildAccount::finalOf(*root)->getOrderKey());
    }
    TimingProfile::getInstance().tradeReconnectPause = ms(600000);
    auto root = c.buy(3500);
    ASSERT_TRUE(root);
    auto final = ChildAccount::finalOf(*root);
    ASSERT_TRUE(eventually([&] { return rootRowStored(root->getID()); }, ms(20000)));
    child::report("sent " + std::to_string(root->getID()) + " " + std::to_string(final->getOrderKey()) + " " + kept);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: the restored insert waits by its request id until the
// broker's order answer settles it (at once when the login's answer was asked
// late enough); the kept order stays as it was.
TEST(LostInsertRestartChild, SettlesTheRestoredInsert) {
    CHILD_ONLY();
    ChildAccount c;
    AssertCounter asserts;
    ASSERT_TRUE(c.loginReady(false));
    c.store->loadOrders();
    // Settled already when the login's order answer came late enough.
    std::shared_ptr<FinalOrderBase> lost;
    for (const auto& root : c.account->copyPlainOrders())
        if (root->getID() == std::stoi(child::arg("VX_ROOT"))) lost = ChildAccount::finalOf(*root);
    ASSERT_TRUE(lost);
    std::shared_ptr<FinalOrderBase> kept;
    if (const std::string key = child::arg("VX_KEPT"); key != "-") {
        kept = c.account->getFinalOrder(std::stoi(key));
        ASSERT_TRUE(kept);
    }
    ASSERT_TRUE(eventually([&] { return lost->isEnd_s(); }, ms(20000)));
    ASSERT_TRUE(eventually([&] { return c.account->positionSuit().isGenerated(); }, ms(20000)));
    auto* node = static_cast<AccSmartOrder*>(lost->getRootRef()->getOrder());
    child::report("ended " + std::to_string(node->recorder().getTradedVolume()) + " " +
                  std::to_string((lost->getFlags() & SmartOrderBase::kError) != 0));
    if (kept)
        child::report("kept " + std::to_string(kept->getOrderKey()) + " " + std::to_string(kept->isEnd_s()) + " " +
                      std::to_string((kept->getFlags() & SmartOrderBase::kPlaced) != 0));
    child::report("asserts " + std::to_string(asserts.delta()));
    std::vector<std::shared_ptr<RootSmartOrderBase>> roots{lost->getRootRef()};
    if (kept) roots.push_back(kept->getRootRef());
    c.end(roots);
}

class LostInsertRestartTest : public AccountSimFixture {};

TEST_F(LostInsertRestartTest, ARestoredInsertEndsAsTheBrokerSaysWithinOneQueryAfterTheRestart) {
    enum Script { kLost, kLate, kEmptyAnswer };
    const struct {
        const char* what;
        Script script;
        const char* ended;
    } cases[] = {
        {"the broker never had it", kLost, "ended 0 1"},
        {"the broker filled it after the kill", kLate, "ended 1 0"},
        {"the broker answers no order at all", kEmptyAnswer, "ended 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        simctp::SimTradeFront broker;
        ASSERT_TRUE(broker.start());
        broker.setTradingDay("20240612");
        for (const char* user : {"u1", "u2"}) {
            simctp::SimAccount a;
            a.brokerId = "9999";
            a.investorId = user;
            a.password = "secret";
            a.money.preBalance = 1000000;
            broker.broker().addAccount(a);
        }
        broker.broker().setBook("rb2410", {{3470, 4}}, {{3500, 1}}, 3800, 3200);
        const bool keep = c.script == kEmptyAnswer;
        if (keep) broker.delay("ReqOrderInsert", 0);  // the kept order goes through as it comes
        if (c.script == kLate) broker.delay("ReqOrderInsert", 2500);
        else broker.disconnectOn("ReqOrderInsert");
        TempDir data;
        std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", broker.address()}};
        if (keep) env["VX_KEEP"] = "1";

        ChildProcess first("LostInsertRestartChild.SendsAndIsKilledBeforeTheNextLogin", env);
        ASSERT_TRUE(first.started());
        const auto sent = first.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(sent) << first.output();
        int rootId = 0, key = -1;
        char kept[16] = {};
        ASSERT_EQ(std::sscanf(sent->c_str(), "sent %d %d %15s", &rootId, &key, kept), 3) << *sent;
        first.kill9();
        EXPECT_EQ(first.wait(), -SIGKILL);
        ASSERT_EQ(key, 0) << "no report came before the kill";
        if (c.script == kLate) {
            ASSERT_TRUE(eventually([&] {
                const auto orders = broker.broker().orders();
                return !orders.empty() && orders.back().OrderStatus == THOST_FTDC_OST_AllTraded;
            }, ms(20000)));
        }
        if (c.script == kEmptyAnswer) broker.answer("ReqQryOrder", "OnRspQryOrder", {}, 0, {}, -1);
        const size_t queries = broker.receivedCount();

        auto env2 = env;
        env2["VX_ROOT"] = std::to_string(rootId);
        env2["VX_KEPT"] = kept;
        ChildProcess second("LostInsertRestartChild.SettlesTheRestoredInsert", env2);
        const auto ended = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(ended) << second.output();
        EXPECT_EQ(*ended, c.ended);
        if (keep) {
            const auto keptLine = second.nextLine(std::chrono::seconds(60));
            ASSERT_TRUE(keptLine) << second.output();
            EXPECT_EQ(*keptLine, std::string("kept ") + kept + " 0 1");
        }
        const auto asserts = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(asserts) << second.output();
        EXPECT_EQ(*asserts, "asserts 0");
        EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();

        // The login's order query and at most one more; never a second insert.
        size_t orderQueries = 0;
        for (size_t i = queries; i < broker.receivedCount(); ++i)
            orderQueries += broker.receivedAt(i).name == "ReqQryOrder";
        EXPECT_GE(orderQueries, 1u);
        EXPECT_LE(orderQueries, 2u);
        size_t inserts = 0;
        for (const auto& r : broker.received()) inserts += r.name == "ReqOrderInsert";
        EXPECT_EQ(inserts, keep ? 2u : 1u);
        broker.stop();
    }
}

}  // namespace lostinsert
}  // namespace vxtest
