// The stop-profit/loss dialog across a kill: the first process fills a buy
// with stops (its watcher in "local.db"), opens the dialog over the
// position, edits a line and dies by SIGKILL with the dialog still open.
// Meanwhile the broker's risk desk closes 2 of the 5 lots. The second process
// finds the stored watcher with its lines as they were before the dialog,
// over more lots than the position now holds, and its stop closes only what
// is held. The accounts run in child processes; the simulated broker stays
// in this test.

#include <csignal>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Account/e2e/ChildWatcher.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "TradeUI/DlgReport/DlgStopProfitLoss.h"
#include "TradeUI/DlgReport/GridStopPL.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace vxtest {
namespace {

// ---- the children's side ----

// "volume loss profit" per line, lines joined by ",".
std::string linesText(const StopProfitLoss& spl) {
    const auto entries = spl.getEntries();
    std::shared_lock lock(spl.lock());
    std::string out;
    for (const StopProfitLossInfoRef& e : entries)
        out += fmt::format("{}{} {} {}", out.empty() ? "" : ",", e->volume, e->loss.price, e->profit.price);
    return out;
}

// First process: 5 lots at 3600 with stops 20 ticks away (3580, 3620), then
// the dialog over the position; its stop-loss edited to 3570 and not
// confirmed. Whatever the opening queued is written before the report, so
// the kill that follows finds it in the file.
TEST(StopProfitLossDialogRestartChild, OpensTheDialogAndIsKilled) {
    CHILD_ONLY();
    // The dialog's window needs the platform and the application first.
    UIPlatform::install(std::make_unique<HeadlessPlatform>());
    hubtest::TestApp ui;
    ASSERT_EQ(ui.init(), 0);
    ChildWatcher c;
    ASSERT_TRUE(c.loginReady());
    const StopProfitLossRef held = c.buyWithStops(20, 0);
    ASSERT_TRUE(held);
    c.push(3600, 1000);
    c.store->saveAll();
    ASSERT_EQ(c.stored().size(), 1u);
    const LocalPosInfoPtr pos = c.account->getPosInfo(ChildWatcher::longRb());
    ASSERT_TRUE(pos);
    auto& hp = static_cast<HeadlessPlatform&>(UIPlatform::get());
    ui.uiThread().post([&] {
        VXWnd* top = topWnd(hp);
        auto* dlg = top ? dynamic_cast<DlgStopProfitLoss*>(top->getRoot()) : nullptr;
        if (!dlg) {
            child::report("no dialog");
            return;
        }
        GridStopPL& grid = dlg->grid();
        grid.setEditCell(0, GridStopPL::kFieldLoss);
        grid.priceEditor().setText(L"3570");
        const bool edited = grid.onPriceMoifing(&grid.priceEditor());
        c.store->saveAll();
        const std::vector<StopProfitLossRef> stored = c.stored();
        child::report(fmt::format("open: previous {}, running {}, listed {}, edited {}, stored {}",
                                  dlg->previousWatcher() == held, held->isRunning(), c.watcher() != nullptr,
                                  linesText(*dlg->editedWatcher()) == "5 3570 3620" && edited,
                                  stored.size() == 1 ? linesText(*stored[0]) : fmt::format("{} rows", stored.size())));
    });
    openStopProfitLoss(pos, nullptr);
    FAIL() << "the dialog ended before the kill";
}

// Second process: the watcher read back unstarted with the lines stored
// before the dialog; the start arms it, and a quote under 3580 closes what
// the position still holds.
TEST(StopProfitLossDialogRestartChild, FindsTheStoredWatcher) {
    CHILD_ONLY();
    ChildWatcher c;
    ASSERT_TRUE(c.loginReady());
    ASSERT_TRUE(AccountMgr::getInstance().loadSPLs());
    const StopProfitLossRef spl = c.watcher();
    ASSERT_TRUE(spl);
    const LocalPosInfoPtr pos = c.account->getPosInfo(ChildWatcher::longRb());
    child::report(fmt::format("restored {}, running {}, held {}", linesText(*spl), spl->isRunning(),
                              pos ? pos->getAvailable() : -1));
    AccountMgr::getInstance().startSPLs();
    ASSERT_TRUE(spl->isRunning());
    c.push(3590, 2000);
    c.push(3575, 2001);
    ASSERT_TRUE(eventually([&] { return c.account->stopProfitLosses().size() == 0; }));
    child::report("fired");
    c.end();
}

class StopProfitLossDialogRestartTest : public AccountSimFixture {
protected:
    std::vector<CTP_677::CThostFtdcOrderField> closes() {
        std::vector<CTP_677::CThostFtdcOrderField> out;
        for (const auto& o : front.broker().orders())
            if (o.CombOffsetFlag[0] != THOST_FTDC_OF_Open) out.push_back(o);
        return out;
    }
};

TEST_F(StopProfitLossDialogRestartTest, AKillWithTheDialogOpenKeepsTheStoredWatcher) {
    front.broker().setBook("rb2410", {{3598, 10}}, {{3600, 5}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("StopProfitLossDialogRestartChild.OpensTheDialogAndIsKilled", env);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitFor("logged", std::chrono::seconds(60))) << first.output();
    front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
    const auto open = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(open) << first.output();
    // Out of service in memory only: stopped and unlisted, the file unchanged.
    EXPECT_EQ(*open, "open: previous true, running false, listed false, edited true, stored 5 3580 3620");
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    // The stored lines now cover 5 lots of a position of 3.
    ASSERT_TRUE(front.forceClose("9999", "u1", "rb2410", THOST_FTDC_PD_Long, 2, 3598));
    const size_t closedBefore = closes().size();

    ChildProcess second("StopProfitLossDialogRestartChild.FindsTheStoredWatcher", env);
    ASSERT_TRUE(second.waitFor("logged", std::chrono::seconds(60))) << second.output();
    front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    // Loaded as stored, not cut: the fit to the position ran before the load.
    EXPECT_EQ(*restored, "restored 5 3580 3620, running false, held 3");
    ASSERT_TRUE(second.waitFor("fired", std::chrono::seconds(60))) << second.output();
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();

    const auto all = closes();
    ASSERT_EQ(all.size(), closedBefore + 1) << "one close from the restored watcher";
    EXPECT_EQ(all.back().Direction, THOST_FTDC_D_Sell);
    EXPECT_EQ(all.back().VolumeTotalOriginal, 3) << "only what the position holds";
}

}  // namespace
}  // namespace vxtest
