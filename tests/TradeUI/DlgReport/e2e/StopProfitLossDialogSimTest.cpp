// The stop-profit/loss dialog against the simulated broker with quotes
// pushed into the quote service: while the dialog is open the position's
// watcher sends nothing, however far the market goes; after "确定" the edited
// line closes the position once.

#include <memory>
#include <vector>

#include "Account/e2e/WatcherQuotes.h"
#include "Halvane/Logs/LogTypes.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "TradeUI/DlgReport/DlgStopProfitLoss.h"
#include "VXCtrl/VXApp.h"
#include "tests/Halvane/MsgCenter/UiOrdersSimFixture.h"

namespace vxtest {
namespace {

// Runs one buy, open, edit and confirm cycle through the dialog's own calls, with no modal loop:
// prepare() opens it on the position, the grid takes the edit, commit() confirms it. The expected
// orders are read back from the simulated broker, not from the account.
class StopProfitLossDialogSim : public UiOrdersSimTest {
protected:
    void TearDown() override {
        // The accounts come from the AccountMgr singleton, so watchers and orders are cleared on
        // each one before the base teardown. The loop ends at the first index that yields an empty
        // reference.
        for (size_t i = 0; const AccountRef a = AccountMgr::getInstance().getAccRefByIndex(i); ++i) {
            a->stopProfitLosses().clearAll(kLogUserStopProfitLoss);
            a->clearOrders();
        }
        UiOrdersSimTest::TearDown();
    }
    static PosKey longRb() { return PosKey(key("rb2410"), DirectionType::Buy, HedgeType::Speculation); }
    std::vector<CTP_677::CThostFtdcOrderField> brokerCloses() { return WatcherQuotes::closes(front.broker()); }

    WatcherQuotes quotes;
};

TEST_F(StopProfitLossDialogSim, NothingFiresWhileOpenAndTheConfirmedLineClosesOnce) {
    front.broker().setBook("rb2410", {{3598, 10}}, {{3600, 5}}, 3800, 3200);
    auto a = ready(2, "u1");
    makeTradable();
    ASSERT_TRUE(start(a, '0', 5, 3600));
    LocalPosInfoPtr pos;
    // The fill reaches the account asynchronously, so wait until all 5 lots are available; the
    // watcher and the dialog both build on this position.
    ASSERT_TRUE(eventually([&] {
        pos = a->getPosInfo(longRb());
        return pos && pos->getAvailable() == 5;
    }));
    // The watcher an earlier edit left: 5 lots with a stop-loss at 3590.
    auto old = std::make_shared<StopProfitLoss>(AccKey(a->getAccountID()), longRb(), 5);
    old->getEntries().at(0)->loss.price = 3590;
    a->stopProfitLosses().addSPL(old);
    ASSERT_TRUE(old->isRunning());

    double volume = 1000;
    quotes.push(3600, ++volume);
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(pos), 0);
    // Both prices are under the old stop of 3590, so a watcher still in service would have had
    // reason to close here.
    quotes.push(3585, ++volume);
    quotes.push(3570, ++volume);
    drain(a);
    EXPECT_TRUE(brokerCloses().empty()) << "the watcher is out of service while the dialog is open";

    GridStopPL& grid = dlg.grid();
    grid.setEditCell(0, GridStopPL::kFieldLoss);
    // 3560 is below the last quote of 3570, so confirming does not meet an already crossed stop.
    grid.priceEditor().setText(L"3560");
    ASSERT_TRUE(grid.onPriceMoifing(&grid.priceEditor()));
    dlg.commit();
    const StopProfitLossRef now = a->stopProfitLosses().getSPL(longRb());
    ASSERT_EQ(now, dlg.editedWatcher());
    ASSERT_TRUE(now->isRunning());
    EXPECT_FALSE(old->isRunning());

    // 3565 separates the two lines: under the old 3590, still above the new 3560. 3559 then
    // crosses the new one.
    quotes.push(3565, ++volume);
    drain(a);
    EXPECT_TRUE(brokerCloses().empty());
    quotes.push(3559, ++volume);
    ASSERT_TRUE(eventually([&] { return brokerCloses().size() == 1; }));
    const auto close = brokerCloses()[0];
    EXPECT_EQ(close.Direction, '1');
    EXPECT_EQ(close.VolumeTotalOriginal, 5);
    // A still lower price after the close must not send a second order.
    quotes.push(3550, ++volume);
    drain(a);
    EXPECT_EQ(brokerCloses().size(), 1u);
}

}  // namespace
}  // namespace vxtest
