// The main window on each layout the demo ships (the wide screen's and the narrow
// screen's copy of "默认布局" and "交易布局"), maximised, painted headless at 96 and
// 144 DPI with the market clock fixed and no account, against reference pictures
// (tests/Halvane/Frame/golden; VX_UPDATE_GOLDEN=1 rewrites them).

#include <filesystem>
#include <memory>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/DlgLogs.h"
#include "Halvane/Frame/LayoutManager.h"
#include "Halvane/Frame/Report/DlgReportQuote.h"
#include "Halvane/Frame/MainWnd.h"
#include "Halvane/UIBaseFactory.h"
#include "TradeUI/DlgReport/DlgReportCodeList.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXQuotation/MarketClock.h"
#include "VXUpdate/VXUpdate.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Frame/FrameFixture.h"
#include "tests/VXCtrl/BoxDriver.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace fs = std::filesystem;

namespace {

struct Shipped {
    const char* layout;  // the registry's name
    int screenWidth;     // a wide screen takes the plain copy, a narrow one the "_m" copy
    const char* picture;
};

class MainWndPicturesTest : public vxtest::BoxFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        hp->setSystemDpi(GetParam());
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        // The band's icon and the panels' images come from the Res folder beside this program.
        PathConfig::getInstance().resetToExecutable(fs::read_symlink("/proc/self/exe").wstring());
        PathConfig::getInstance().setInstallFolders();
        // The demo's theme file, as the program loads it.
        MainThemes::load(theme, (fs::path(VX_SHIPPED_UICFG).parent_path() / "Themes.json").string().c_str());
        installUIBaseFactory();
        // Every panel kind, as the program's start registers them.
        registerLogPanels();
        registerReportPanels();
        registerTradePanels();
        registerQuotePanels();
        MarketClock::set(std::make_shared<FixedMarketClock>(FixedMarketClock::atLocal(2026, 12, 14, 10, 15, 30)));
        // No newer version known (an earlier case of the process may have found one).
        savedVersion = VXUpdate::getInstance().version.exchange(0);
        const fs::path shipped = fs::path(VX_SHIPPED_UICFG);
        fs::create_directories(factory());
        fs::create_directories(dir.path() / "account" / "Layout");
        for (const auto& entry : fs::directory_iterator(shipped))
            fs::copy_file(entry.path(), factory() / entry.path().filename());
        fs::copy_file(shipped.parent_path() / "Layouts.json", factory() / "Layouts.json");
        // The panels' columns: the shipped field lists, as after a login in the multi-account mode.
        ASSERT_TRUE(Configs::getInstance().setReportText(vxtest::readFile(shipped.parent_path() / "Report.json"), false));
    }
    void TearDown() override {
        closeWindow();
        VXUIDock::setPanelFactory(nullptr);
        clearUIBases();
        app->uiThread().clearEvents();
        MarketClock::set(nullptr);
        MainThemes::release(theme);
        Configs::getInstance().setReportText("{}");
        VXUpdate::getInstance().version.store(savedVersion);
        BoxFixture::TearDown();
    }
    fs::path factory() const { return dir.path() / "factory"; }
    void settle() {
        for (int i = 0; i < 6; ++i) {
            hp->dispatchPending();
            app->uiThread().processEvents();
        }
    }
    void closeWindow() {
        wnd.reset();
        VXDockWnds::getInstance().closeAll();
        settle();
        MSG m;
        while (hp->peekMessage(&m, true)) {
        }
        layouts.reset();
    }

    std::unique_ptr<MainThemes> theme;
    uint64_t savedVersion = 0;
    vxtest::TempDir dir;
    std::unique_ptr<frametest::CountingLayouts> layouts;
    std::unique_ptr<MainWnd> wnd;
};

TEST_P(MainWndPicturesTest, EachShippedLayoutMatchesItsReference) {
    const Shipped cases[] = {{"默认布局", 1920, "main-default"},
                             {"交易布局", 1920, "main-trade"},
                             {"默认布局", 1366, "main-default-narrow"},
                             {"交易布局", 1366, "main-trade-narrow"}};
    for (const Shipped& c : cases) {
        SCOPED_TRACE(c.picture);
        layouts = std::make_unique<frametest::CountingLayouts>(
            LayoutFolders{(dir.path() / "account" / "Layout").string(), factory().string(), c.screenWidth});
        ASSERT_TRUE(layouts->load());
        LayoutInfoPtr chosen = layouts->getLayoutByName(to_wideFromUtf8(c.layout));
        ASSERT_TRUE(chosen);
        wnd = std::make_unique<MainWnd>(chosen, *layouts);
        wnd->showByLayout();
        settle();
        ASSERT_TRUE(hp->isZoomed(wnd->getHWND()));
        EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd->getHWND()), std::string(c.picture) + "-" +
                                                                         std::to_string(GetParam()), 8));
        closeWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, MainWndPicturesTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
