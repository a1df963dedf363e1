// An order tree is on record before its order reaches the broker: a child
// sends and is killed with SIGKILL the moment the simulated broker has the
// insert, with no save of "local.db" able to land before (a second
// connection holds the database's write lock from before the send to the
// kill, so the early save the send asks for fails as in the gap a kill hits).
// The next process on the same data folder finds the tree with every sent
// order in it, sends nothing again, and protects every lot filled with stop
// parameters. Cases: a split of 6 in parts of 2 killed at part 1, a chase
// killed at its re-insert, an order with stop parameters that filled at once;
// the last two again with the restart hearing the trades before the orders,
// and restarts killed in turn while they match the broker's orders.

#include <csignal>
#include <thread>

#include <fmt/format.h>

#include "Account/e2e/ChildTradeWorld.h"
#include "Account/e2e/ChildWatcher.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
// Named: the unity build puts other restart tests' helpers beside these.
namespace writeahead {

// "<volume>:<root volume>:<root traded>" for each order the broker booked for
// the account that is working or traded (a re-priced order's cancelled
// predecessor is left out), "<volume>:foreign" for one no tree claims; then
// "protected <lots>": the long rb2410 watcher's volume.
std::string describeOrders(AccountBase& account) {
    std::string text = "orders";
    for (const std::shared_ptr<OrderInfo>& o : account.positionSuit().orders().getOrderInfos()) {
        if (o->status == OrderStatus::Canceled && o->tradedVolume == 0) continue;
        const std::shared_ptr<FinalOrderBase> final = account.getFinalOrder(o->orderKey);
        const std::shared_ptr<RootSmartOrderBase> root = final ? final->getRootRef() : nullptr;
        const auto* top = root ? dynamic_cast<AccSmartOrder*>(root->getOrder()) : nullptr;
        text += top ? fmt::format(" {}:{}:{}", o->volume, top->getInsertOrderInfo().volume,
                                  top->recorder().getTradedVolume())
                    : fmt::format(" {}:foreign", o->volume);
    }
    uint32_t covered = 0;
    if (const StopProfitLossRef spl = account.stopProfitLosses().getSPL(ChildWatcher::longRb())) {
        std::shared_lock lock(spl->lock());
        covered = spl->getVolumeUnsafe();
    }
    return text + fmt::format(" protected {}", covered);
}

// Every booked order of the account claimed by a tree: the catch-up links
// restored final orders to the broker's orders by their request ids.
bool allClaimed(AccountBase& account, size_t expected) {
    const auto orders = account.positionSuit().orders().getOrderInfos();
    if (orders.size() < expected) return false;
    for (const auto& o : orders)
        if (!(o->status == OrderStatus::Canceled && o->tradedVolume == 0) && !account.getFinalOrder(o->orderKey))
            return false;
    return true;
}

InsertOrderInfoEx buyOf(const std::shared_ptr<Account>& a, int volume, double price) {
    InsertOrderInfoEx r;
    r.code = ChildWatcher::rb();
    r.target = SelAccGroup(a);
    r.direction = '0';
    r.offsetFlag = '0';
    r.price = price;
    r.volume = volume;
    r.priceType = PriceType::Limit;
    return r;
}

// First process: VX_CASE's order goes out with the saves blocked; the parent
// kills it once the broker has the insert (the chase: its re-insert).
TEST(WriteAheadKillChild, SendsWithNoSaveAndIsKilled) {
    CHILD_ONLY();
    ChildWatcher c;  // the write-behind an hour away: only the journal keeps what is sent
    ASSERT_TRUE(c.loginReady());
    c.store->loadOrders();
    sqlite3* lock = blockSaves();
    ASSERT_TRUE(lock);
    const std::string kase = child::arg("VX_CASE");
    InsertOrderInfoEx r = buyOf(c.account, 6, 3470);
    if (kase == "split") {
        // 6 in parts of 2 a minute apart: part 1 goes at once.
        auto rule = std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 2);
        rule->interval = 60000;
        r.rules.addRule(rule);
    } else if (kase == "chase") {
        // 5 resting below the book, re-priced once after 200 ms a tick over
        // the offer, where it fills.
        r.volume = 5;
        r.rules.addRule(std::make_shared<OrderRulePursue>(L"追", 1, 1, 200, PriceType::Counter, 0));
        c.push(3499, 1000);  // the quote the chase prices from: the offer at 3500
    } else if (kase == "stops") {
        // 5 at the offer with stops 20 ticks away: it fills at once.
        r.volume = 5;
        r.price = 3500;
        r.setSPLInfo(20, PriceType::Counter, 20, 0, PriceType::Counter);
    }
    ASSERT_TRUE(TradeOrders::startOrder(r, 3306));
    child::report("sent " + kase);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: the stored trees loaded and caught up with the broker's
// orders and trades, then the stored watchers as the start-up dialog loads
// them; reports which tree each booked order belongs to.
TEST(WriteAheadKillChild, RestoresWhatWasSent) {
    CHILD_ONLY();
    ChildWatcher c;
    ASSERT_TRUE(c.loginReady());
    // The matching of the restored requests with the broker's orders starts.
    child::report("restoring");
    c.store->loadOrders();
    const size_t expected = static_cast<size_t>(std::stoi(child::arg("VX_ORDERS")));
    eventually([&] { return allClaimed(*c.account, expected); }, ms(20000));
    AccountMgr::getInstance().loadSPLs();
    child::report(describeOrders(*c.account));
    c.end();
}

// How the restart after the kill goes.
struct Restart {
    bool tradesFirst = false;  // the broker's trades heard before its orders
    bool killedAgain = false;  // a restart killed while it matches the broker's orders
};

class WriteAheadKillTest : public AccountSimFixture {
protected:
    // Runs VX_CASE's first process, kills it once the broker has `inserts`
    // orders, and returns what the next process found.
    std::string killAndRestore(const std::string& kase, size_t inserts, Restart restart) {
        TempDir data;
        const std::map<std::string, std::string> env{
            {"VX_DATA", data.str()}, {"VX_FRONT", front.address()}, {"VX_CASE", kase}};
        {
            ChildProcess first("WriteAheadKillChild.SendsWithNoSaveAndIsKilled", env);
            EXPECT_TRUE(first.started());
            EXPECT_TRUE(first.waitFor("logged", std::chrono::seconds(60))) << first.output();
            front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
            // The kill comes the moment the broker has the insert, whatever
            // the child is doing.
            EXPECT_TRUE(eventually([&] { return front.broker().orders().size() >= inserts; }, ms(60000)))
                << first.output();
            first.kill9();
            EXPECT_EQ(first.wait(), -SIGKILL);
        }
        // The restart hears the day's fills before the orders they belong to.
        if (restart.tradesFirst) front.broker().setReportScript({.tradesBeforeOrderAnswer = true});
        auto env2 = env;
        env2["VX_ORDERS"] = std::to_string(inserts);
        if (restart.killedAgain) {
            ChildProcess again("WriteAheadKillChild.RestoresWhatWasSent", env2);
            EXPECT_TRUE(again.started());
            EXPECT_TRUE(again.waitFor("logged", std::chrono::seconds(60))) << again.output();
            front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
            EXPECT_TRUE(again.waitFor("restoring", std::chrono::seconds(60))) << again.output();
            again.kill9();
            EXPECT_EQ(again.wait(), -SIGKILL);
        }
        ChildProcess second("WriteAheadKillChild.RestoresWhatWasSent", env2);
        EXPECT_TRUE(second.started());
        EXPECT_TRUE(second.waitFor("logged", std::chrono::seconds(60))) << second.output();
        front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
        EXPECT_TRUE(second.waitFor("restoring", std::chrono::seconds(60))) << second.output();
        const auto line = second.nextLine(std::chrono::seconds(90));
        EXPECT_TRUE(line) << second.output();
        EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
        return line ? *line : std::string();
    }
    void run(const std::string& kase, size_t inserts, const std::string& restored, Restart restart = {}) {
        front.broker().setBook("rb2410", {{3460, 4}}, {{3500, 10}}, 3800, 3200);
        EXPECT_EQ(killAndRestore(kase, inserts, restart), restored);
        ASSERT_TRUE(front.quiesce());
        EXPECT_EQ(front.broker().orders().size(), inserts) << "nothing sent twice";
    }
};

// Nothing lost, nothing sent twice, every filled lot with stop parameters
// protected: "<volume>:<root volume>:<root traded>" per working or traded
// order, the watcher's lots last. One broker per case (a fresh fixture).
TEST_F(WriteAheadKillTest, ASplitKilledAtPartOneComesBackWithIt) {
    // Part 1 in its tree; the split waits for the trader's resume.
    run("split", 1, "orders 2:6:0 protected 0");
}

TEST_F(WriteAheadKillTest, AChaseKilledAtItsReinsertComesBackWithTheNewOrder) {
    // The re-insert in the tree with its fill counted, not outside it.
    run("chase", 2, "orders 5:5:5 protected 0");
}

TEST_F(WriteAheadKillTest, AFillWithStopParametersComesBackProtected) {
    // The fill in its root and all 5 lots watched, whether the kill came
    // before or after the child heard of the fill.
    run("stops", 1, "orders 5:5:5 protected 5");
}

// The broker's trades heard before its orders after the restart (returns
// ahead of the order answer, then the trade answer again): each fill booked
// once, to the root of its own order.
TEST_F(WriteAheadKillTest, AChaseRestoredHearingTradesBeforeOrdersCountsTheFillOnce) {
    run("chase", 2, "orders 5:5:5 protected 0", {.tradesFirst = true});
}

TEST_F(WriteAheadKillTest, AFillWithStopsRestoredHearingTradesBeforeOrdersIsProtectedOnce) {
    run("stops", 1, "orders 5:5:5 protected 5", {.tradesFirst = true});
}

// The restart killed in turn as it matches the journalled requests with the
// broker's orders: the next one still finds every sent order in its tree,
// sends nothing again and protects every filled lot.
TEST_F(WriteAheadKillTest, ARestartKilledWhileItReconcilesASplitLosesNothing) {
    run("split", 1, "orders 2:6:0 protected 0", {.killedAgain = true});
}

TEST_F(WriteAheadKillTest, ARestartKilledWhileItReconcilesAFillWithStopsLosesNothing) {
    run("stops", 1, "orders 5:5:5 protected 5", {.killedAgain = true});
}

}  // namespace writeahead
}  // namespace vxtest
