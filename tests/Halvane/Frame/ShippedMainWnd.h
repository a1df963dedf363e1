#pragma once
// The main window headless on a layout the demo ships, as the program shows it
// after the login: the demo's theme, panel kinds and column lists, a fixed market
// clock and no account; each layout from the factory copies in a temporary folder.

#include <filesystem>
#include <memory>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/FramePanels.h"
#include "Halvane/Frame/LayoutManager.h"
#include "Halvane/Frame/MainWnd.h"
#include "QuoteUI/QuotePanels.h"
#include "TradeUI/DlgReport/ReportPanels.h"
#include "TradeUI/DlgTrade/TradePanels.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXQuotation/MarketClock.h"
#include "VXUpdate/VXUpdate.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Frame/FrameFixture.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace frametest {

class ShippedMainWnd : public vxtest::BoxFixture {
protected:
    // One monitor of the given size at `dpi`, a 40-pixel task bar at its foot.
    void setUpScreen(uint32_t dpi, int width, int height) {
        namespace fs = std::filesystem;
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, width, height}, {0, 0, width, height - 40}, dpi, true}});
        // The band's icon and the panels' images come from the Res folder beside this program.
        PathConfig::getInstance().resetToExecutable(fs::read_symlink("/proc/self/exe").wstring());
        PathConfig::getInstance().setInstallFolders();
        // The demo's theme file, as the program loads it.
        MainThemes::load(theme, (fs::path(VX_SHIPPED_UICFG).parent_path() / "Themes.json").string().c_str());
        installUIBaseFactory();
        installEditionPanelTitles();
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
    std::filesystem::path factory() const { return dir.path() / "factory"; }
    void settle() {
        for (int i = 0; i < 6; ++i) {
            hp->dispatchPending();
            app->uiThread().processEvents();
        }
    }
    // Shows the main window maximised on the named layout; a screen of `screenWidth`
    // pixels or less chooses the narrow copy, as the program does.
    void open(const char* layout, int screenWidth) {
        layouts = std::make_unique<CountingLayouts>(
            LayoutFolders{(dir.path() / "account" / "Layout").string(), factory().string(), screenWidth});
        ASSERT_TRUE(layouts->load());
        LayoutInfoPtr chosen = layouts->getLayoutByName(to_wideFromUtf8(layout));
        ASSERT_TRUE(chosen);
        wnd = std::make_unique<MainWnd>(chosen, *layouts);
        wnd->showByLayout();
        settle();
        ASSERT_TRUE(hp->isZoomed(wnd->getHWND()));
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
    std::unique_ptr<CountingLayouts> layouts;
    std::unique_ptr<MainWnd> wnd;
};

}  // namespace frametest
