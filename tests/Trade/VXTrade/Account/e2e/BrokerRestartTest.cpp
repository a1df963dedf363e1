// The simulated broker started again on the same trading day while the
// terminal keeps its data, as the demo does between runs. With its state file
// the broker goes on from its day: the restored orders are its own orders
// still, and a resting one fills later. Without it the broker numbers its
// order keys from 1 again: the new orders' keys are those of restored ones,
// and only the session that sent an order tells them apart. Either way a new
// order is linked to its own final order (no false order time-out), no
// assertion is written, and every restored order keeps its figures. The
// terminal runs in child processes; the brokers stay here.

#include <cstdio>
#include <sstream>

#include <fmt/format.h>

#include "Account/e2e/ChildTradeWorld.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
// Named: unity builds join this file with the other restart tests.
namespace brokerrestart {

class ChildAccount : public ChildTradeWorld {
public:
    ChildAccount() {
        account = std::make_shared<Account>(2, "u1", "secret", "", "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(account, nullptr);
    }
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
        auto root = TradeOrders::startOrder(r, 3306);
        if (root) roots.push_back(root);
        return root;
    }
    static std::shared_ptr<FinalOrderBase> finalOf(const RootSmartOrderBase& root) {
        return std::static_pointer_cast<FinalOrderBase>(static_cast<AccSmartOrder*>(root.getOrder())->getChild());
    }
    // An order's figures: its order key, traded volume, flags and whether it ended.
    static std::string figures(const std::shared_ptr<FinalOrderBase>& f) {
        auto* node = static_cast<AccSmartOrder*>(f->getRootRef()->getOrder());
        return fmt::format("{}/{}/{:x}/{}", f->getOrderKey(), node->recorder().getTradedVolume(), f->getFlags(),
                           f->isEnd_s() ? 1 : 0);
    }
    [[noreturn]] void end() {
        for (const auto& root : roots) {
            std::unique_lock lock(root->rootLock());
            if (!root->getOrder()->isReleased()) root->getOrder()->release();
        }
        account->stop();
        exitQuietly();
    }

    std::shared_ptr<Account> account;
    std::vector<std::shared_ptr<RootSmartOrderBase>> roots;
};

// First run: a buy resting at 3490 and a buy filled at 3500; the figures of
// both, then the ordinary end, which saves "local.db".
TEST(BrokerRestartChild, RestsOneOrderFillsAnotherAndEnds) {
    CHILD_ONLY();
    ChildAccount c;
    ASSERT_TRUE(c.loginReady());
    auto resting = c.buy(3490);
    ASSERT_TRUE(resting);
    auto rest = ChildAccount::finalOf(*resting);
    ASSERT_TRUE(eventually([&] { return (rest->getFlags() & SmartOrderBase::kPlaced) != 0; }, ms(20000)));
    auto filled = c.buy(3500);
    ASSERT_TRUE(filled);
    auto fill = ChildAccount::finalOf(*filled);
    ASSERT_TRUE(eventually([&] { return fill->isEnd_s(); }, ms(20000)));
    child::report("first " + ChildAccount::figures(rest) + " " + ChildAccount::figures(fill));
    c.store->saveAll();
    c.end();
}

// Second run, against the broker started again: the restored orders' figures,
// then two new orders like the first two, and the figures of all four.
TEST(BrokerRestartChild, RestoresAndSendsNewOrders) {
    CHILD_ONLY();
    ChildAccount c;
    AssertCounter asserts;
    ASSERT_TRUE(c.loginReady(false));
    c.store->loadOrders();
    std::istringstream keys(child::arg("VX_KEYS"));
    int32_t restKey = 0, fillKey = 0;
    keys >> restKey >> fillKey;
    const auto rest = c.account->getFinalOrder(restKey);
    const auto fill = c.account->getFinalOrder(fillKey);
    ASSERT_TRUE(rest && fill);
    ASSERT_TRUE(eventually([&] { return c.account->positionSuit().isGenerated(); }, ms(20000)));
    child::report("restored " + ChildAccount::figures(rest) + " " + ChildAccount::figures(fill));

    auto resting = c.buy(3490);
    ASSERT_TRUE(resting);
    auto newRest = ChildAccount::finalOf(*resting);
    ASSERT_TRUE(eventually([&] { return (newRest->getFlags() & SmartOrderBase::kPlaced) != 0; }, ms(20000)));
    auto filled = c.buy(3500);
    ASSERT_TRUE(filled);
    auto newFill = ChildAccount::finalOf(*filled);
    ASSERT_TRUE(eventually([&] { return newFill->isEnd_s(); }, ms(20000)));
    // A new order's own reports linked it: its order time-out never fired.
    const bool timedOut = ((newRest->getFlags() | newFill->getFlags()) & SmartOrderBase::kOrderTimeOut) != 0;
    child::report("new " + ChildAccount::figures(newRest) + " " + ChildAccount::figures(newFill) + " " +
                  std::to_string(timedOut));
    child::report("restored " + ChildAccount::figures(rest) + " " + ChildAccount::figures(fill));
    child::report("asserts " + std::to_string(asserts.delta()));
    // With the broker's day kept, the restored resting order is still the
    // broker's: a sale from another terminal fills it.
    if (!child::arg("VX_KEPT_DAY").empty()) {
        child::report("ready");
        ASSERT_TRUE(eventually([&] { return rest->isEnd_s(); }, ms(20000)));
        child::report("sold " + ChildAccount::figures(rest));
    }
    c.roots.push_back(rest->getRootRef());
    c.roots.push_back(fill->getRootRef());
    c.end();
}

class BrokerRestartTest : public AccountSimFixture {
protected:
    static void fund(simctp::SimTradeFront& f) {
        f.setTradingDay("20240612");
        for (const char* user : {"u1", "u2"}) {
            simctp::SimAccount a;
            a.brokerId = "9999";
            a.investorId = user;
            a.password = "secret";
            a.money.preBalance = 1000000;
            f.broker().addAccount(a);
        }
        f.broker().setBook("rb2410", {{3470, 4}}, {{3500, 1}}, 3800, 3200);
    }
};

// "<key>/<traded>/<flags>/<ended>" of one order.
struct Figures {
    int key = 0, traded = 0, ended = 0;
    unsigned flags = 0;
};
Figures parse(const std::string& text) {
    Figures f;
    std::sscanf(text.c_str(), "%d/%d/%x/%d", &f.key, &f.traded, &f.flags, &f.ended);
    return f;
}

TEST_F(BrokerRestartTest, NewOrdersAreLinkedToTheirOwnAndRestoredOrdersKeepTheirFigures) {
    for (const bool keptDay : {true, false}) {
        SCOPED_TRACE(keptDay ? "the broker keeps its day" : "the broker starts its day afresh");
        TempDir data, brokerFolder;
        const std::string state = (brokerFolder / "Accounts.state.json").string();
        std::string firstRest, firstFill;
        {
            simctp::SimTradeFront before;
            fund(before);
            ASSERT_TRUE(before.broker().useStateFile(state).isOk());
            ASSERT_TRUE(before.start());
            ChildProcess first("BrokerRestartChild.RestsOneOrderFillsAnotherAndEnds",
                               {{"VX_DATA", data.str()}, {"VX_FRONT", before.address()}});
            const auto line = first.nextLine(std::chrono::seconds(60));
            ASSERT_TRUE(line) << first.output();
            char a[64] = {}, b[64] = {};
            ASSERT_EQ(std::sscanf(line->c_str(), "first %63s %63s", a, b), 2) << *line;
            firstRest = a;
            firstFill = b;
            EXPECT_EQ(first.wait(std::chrono::seconds(30)), 0) << first.output();
            before.stop();
        }
        const Figures rest = parse(firstRest), fill = parse(firstFill);
        EXPECT_EQ(rest.traded, 0);
        EXPECT_EQ(fill.traded, 1);

        simctp::SimTradeFront after;
        fund(after);
        if (keptDay) {
            ASSERT_TRUE(after.broker().useStateFile(state).isOk());
            ASSERT_EQ(after.broker().orders().size(), 2u) << "the day's orders came back";
        }
        ASSERT_TRUE(after.start());
        std::map<std::string, std::string> env{{"VX_DATA", data.str()},
                                               {"VX_FRONT", after.address()},
                                               {"VX_KEYS", fmt::format("{} {}", rest.key, fill.key)}};
        if (keptDay) env["VX_KEPT_DAY"] = "1";
        ChildProcess second("BrokerRestartChild.RestoresAndSendsNewOrders", env);
        const auto restored = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(restored) << second.output();
        EXPECT_EQ(*restored, "restored " + firstRest + " " + firstFill);

        const auto fresh = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(fresh) << second.output();
        char a[64] = {}, b[64] = {};
        int timedOut = -1;
        ASSERT_EQ(std::sscanf(fresh->c_str(), "new %63s %63s %d", a, b, &timedOut), 3) << *fresh;
        EXPECT_EQ(timedOut, 0);
        const Figures newRest = parse(a), newFill = parse(b);
        EXPECT_EQ(newRest.traded, 0);
        EXPECT_EQ(newRest.ended, 0);
        EXPECT_EQ(newFill.traded, 1);
        if (keptDay) {
            EXPECT_EQ(newRest.key, 3) << "the broker's keys go on";
        } else {
            EXPECT_EQ(newRest.key, rest.key) << "the broker's keys start again: the same keys as the restored orders";
            EXPECT_EQ(newFill.key, fill.key);
        }
        const auto still = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(still) << second.output();
        EXPECT_EQ(*still, "restored " + firstRest + " " + firstFill);
        const auto asserts = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(asserts) << second.output();
        EXPECT_EQ(*asserts, "asserts 0");
        if (keptDay) {
            ASSERT_TRUE(second.waitFor("ready", std::chrono::seconds(60))) << second.output();
            after.insertForeignOrder("9999", "u2", 5, foreignOrder("u2", '1', 3490, 1, 1));
            const auto sold = second.nextLine(std::chrono::seconds(60));
            ASSERT_TRUE(sold) << second.output();
            const Figures soldRest = parse(sold->substr(5));
            EXPECT_EQ(soldRest.key, rest.key);
            EXPECT_EQ(soldRest.traded, 1);
        }
        EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
        after.stop();
    }
}

}  // namespace brokerrestart
}  // namespace vxtest
