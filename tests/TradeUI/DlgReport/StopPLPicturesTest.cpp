// The stop-profit/loss dialog for a long and a short position and the
// start-up confirmation window, painted headless at 96 and 144 DPI against
// reference pictures (tests/TradeUI/DlgReport/golden; VX_UPDATE_GOLDEN=1
// rewrites them).

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "Halvane/Controls/Themes.h"
#include "StopPLFixture.h"
#include "VXConfig/Paths.h"
#include "TradeUI/DlgReport/DlgReportStrategyStartup.h"
#include "TradeUI/DlgReport/DlgStopProfitLoss.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace {

constexpr int64_t kSetTime = 1718155800;  // 2024-06-12 09:30:00 in Shanghai

class StopPLPicturesTest : public splfix::StopPLTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        // The delete icons come from the build's Res folder in tests/, the
        // installation root of this program one folder below it.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
        PathConfig::getInstance().resetToExecutable(exe.wstring());
        PathConfig::getInstance().setInstallFolders();
        hp().setSystemDpi(GetParam());
        hp().setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        MainThemes::load(theme, "/nonexistent/Themes.json");
        StopPLTest::SetUp();
    }
    void TearDown() override {
        StopPLTest::TearDown();
        MainThemes::release(theme);
    }
    static void fixTimes(const StopProfitLoss& spl) {
        const auto entries = spl.getEntries();
        std::unique_lock lock(spl.lock());
        for (const auto& e : entries) e->creationTime = kSetTime;
    }
    bool matches(VXWnd& wnd, const std::string& name) {
        if (VXUIBase* root = wnd.getRoot()) root->repaint();
        hp().dispatchPending();
        return vxtest::matchesGolden(hp().surface(wnd.getHWND()), name + "-" + std::to_string(GetParam()), 8);
    }

    std::unique_ptr<MainThemes> theme;
};

// Four batch lines of 10 lots, the stop-loss combo on 对手价, a buy
// adjustment of 2.
TEST_P(StopPLPicturesTest, DialogForALongAndAShortPosition) {
    for (const char direction : {'0', '1'}) {
        DlgStopProfitLoss dlg;
        ASSERT_EQ(dlg.prepare(openPosition(direction, 10)), 0);
        dlg.batchVolume().edit().setText(L"3");
        dlg.batchLoss().edit().setText(L"2");
        dlg.batchProfit().edit().setText(L"5");
        dlg.createLines();
        fixTimes(*dlg.editedWatcher());
        dlg.lossPriceType().setPriceType(2);
        dlg.buyAdjust().edit().setText(L"2");
        DlgStopProfitLossWnd wnd(nullptr, &dlg);
        ASSERT_TRUE(wnd.show(0));
        hp().dispatchPending();
        EXPECT_TRUE(matches(wnd, direction == '0' ? "spl-dialog-long" : "spl-dialog-short"));
        wnd.closeWnd(4);
        wnd.destroyWnd();
    }
}

TEST_P(StopPLPicturesTest, StartupWindowWithAWatcherOfThreeLines) {
    openPosition('0', 10);
    const StopProfitLossRef spl = listWatcher('0', {{3, 3490}, {3, 3480, 3600}, {4, INVALID_VALUE, 3650}});
    fixTimes(*spl);
    DlgReportStrategyStartup body;
    WndStartup wnd(nullptr, &body);
    ASSERT_TRUE(wnd.show(0));
    hp().dispatchPending();
    EXPECT_TRUE(matches(wnd, "startup-window"));
    wnd.closeWnd(2);
    wnd.destroyWnd();
}

INSTANTIATE_TEST_SUITE_P(Dpi, StopPLPicturesTest, ::testing::Values(96u, 144u));

}  // namespace
