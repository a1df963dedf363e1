// A trailing stop across a kill: the first process fills a buy with stops,
// the market trails its stop-loss up, and once the move is in "local.db"
// (the early save: the write-behind is an hour away) the process dies by
// SIGKILL. The second loads the watcher unstarted with the moved stop, arms
// it at the start of the strategies, and the first quote under the moved
// line closes the position once. The account runs in child processes; the
// simulated broker stays in this test.

#include <csignal>
#include <thread>

#include <fmt/format.h>

#include "Account/e2e/ChildWatcher.h"

namespace vxtest {
namespace {

// First process: 5 lots bought at 3600 with stops 20 ticks away trailing by
// 5; highs of 3605 and 3612 move the stop from 3580 to 3590. Killed once the
// store holds the moved stop.
TEST(StopProfitLossRestartChild, TrailsAndIsKilled) {
    CHILD_ONLY();
    ChildWatcher c;
    ASSERT_TRUE(c.loginReady());
    const StopProfitLossRef spl = c.buyWithStops(20, 5);
    ASSERT_TRUE(spl);
    double volume = 1000;
    for (const double last : {3600.0, 3605.0, 3612.0}) c.push(last, ++volume);
    // A watcher busy with its early save takes a move with the next
    // snapshot at that high, not with the one it skipped.
    ASSERT_TRUE(eventually([&] {
        if (ChildWatcher::lossOf(*spl) == 3590) return true;
        c.push(3612, ++volume);
        return false;
    })) << ChildWatcher::lossOf(*spl);
    ASSERT_TRUE(eventually([&] {
        const auto stored = c.stored();
        return stored.size() == 1 && stored[0] && ChildWatcher::lossOf(*stored[0]) == 3590;
    }));
    // The read shares the store's connection, which sees a batch's rows
    // before its commit: a save cycle waits for the batch in flight to end.
    c.store->saveAll();
    child::report("moved");
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: the watcher read back from the store, listed unstarted
// with the moved stop; the start arms it, and 3589 closes the 5 lots.
TEST(StopProfitLossRestartChild, ComesBackWithTheMovedStop) {
    CHILD_ONLY();
    ChildWatcher c;
    ASSERT_TRUE(c.loginReady());
    ASSERT_TRUE(AccountMgr::getInstance().loadSPLs());
    const StopProfitLossRef spl = c.watcher();
    ASSERT_TRUE(spl);
    child::report(fmt::format("restored {} {} {}", spl->entryCount(), ChildWatcher::lossOf(*spl), spl->isRunning()));
    // The fit at the end of the start-up queries finds the 5 lots still held.
    c.account->stopProfitLosses().shrinkAll();
    AccountMgr::getInstance().startSPLs();
    ASSERT_TRUE(spl->isRunning());
    c.push(3595, 2000);
    c.push(3589, 2001);
    ASSERT_TRUE(eventually([&] { return c.account->stopProfitLosses().size() == 0; }));
    child::report("fired");
    c.end();
}

class StopProfitLossRestartTest : public AccountSimFixture {};

TEST_F(StopProfitLossRestartTest, AKillRightAfterATrailingMoveKeepsTheMovedStop) {
    front.broker().setBook("rb2410", {{3598, 10}}, {{3600, 5}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("StopProfitLossRestartChild.TrailsAndIsKilled", env);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitFor("logged", std::chrono::seconds(60))) << first.output();
    front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
    ASSERT_TRUE(first.waitFor("moved", std::chrono::seconds(60))) << first.output();
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    ChildProcess second("StopProfitLossRestartChild.ComesBackWithTheMovedStop", env);
    ASSERT_TRUE(second.waitFor("logged", std::chrono::seconds(60))) << second.output();
    front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    EXPECT_EQ(*restored, "restored 1 3590 false") << "back with the moved stop, not yet started";
    ASSERT_TRUE(second.waitFor("fired", std::chrono::seconds(60))) << second.output();
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();

    std::vector<CTP_677::CThostFtdcOrderField> closes;
    for (const auto& o : front.broker().orders())
        if (o.CombOffsetFlag[0] != THOST_FTDC_OF_Open) closes.push_back(o);
    ASSERT_EQ(closes.size(), 1u) << "one close, and none from the killed process";
    EXPECT_EQ(closes[0].Direction, THOST_FTDC_D_Sell);
    EXPECT_EQ(closes[0].VolumeTotalOriginal, 5);
}

}  // namespace
}  // namespace vxtest
