#pragma once
// An order panel on a real X server (Xvfb with openbox) against the in-process
// simulated broker: the GTK platform and an application, the built-in theme,
// the trade settings written as a user's "Global.json", a book on rb2410 the
// form prices from and the broker matches against, a pump that also runs the
// queued UI events (the broker's answers), and screenshots saved as
// $VX_SCREEN_OUT/<name>.png (default: the folder named by the test beside the
// test program).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "Account/e2e/OrdersSimFixture.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Platform/UI/GtkPlatform.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "tests/TradeUI/DlgTrade/PanelSession.h"
#include "tests/TradeUI/DlgTrade/gui/SimScreen.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace vxtest {

// The screen fixture's X helpers, for a fixture whose base is the simulator's.
using PanelScreenX = SimScreen;

class PanelScreenSim : public OrdersSimTest {
protected:
    // `trade`: the "Trade" object of the user's settings.
    explicit PanelScreenSim(const char* shotsFolder, const char* trade = R"({"t10":false,"t8":false})")
        : m_shotsFolder(shotsFolder), m_trade(trade) {}

    void SetUp() override {
        VX_NEED_DISPLAY();
        OrdersSimTest::SetUp();
        ASSERT_TRUE(SimScreen::openScreen(ui, theme));
        const std::string path = (settingsDir / "Global.json").string();
        std::ofstream(path) << R"({"Trade":)" << m_trade << "}";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
        front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 5}}, 3800, 3200);
        quote = std::make_shared<QuoteData>(QS_CTP_MD);
        quote->codeKey = key("rb2410");
        quote->lastPrice = 3499;
        quote->askBid[0] = {4, 5, 3498, 3500};
        TradeQuotes::setLookup([this](const CodeKey& k) -> QuoteDataPtr { return k == key("rb2410") ? quote : nullptr; });
        const char* out = std::getenv("VX_SCREEN_OUT");
        shots = out ? std::filesystem::path(out) : std::filesystem::current_path() / m_shotsFolder;
        std::filesystem::create_directories(shots);
    }
    void TearDown() override {
        TradeQuotes::setLookup(nullptr);
        SimScreen::closeScreen(ui, theme);
        OrdersSimTest::TearDown();
    }
    static bool pumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return SimScreen::pumpUntil(done, limit);
    }
    // The screen's rectangle as a PNG in the shots folder; on the UI thread.
    bool saveScreen(const std::string& name, int x = 0, int y = 0, int width = 1024, int height = 768) {
        GdkPixbuf* shot = PanelScreenX::screenshot(x, y, width, height);
        if (!shot) return false;
        const bool saved = gdk_pixbuf_save(shot, (shots / (name + ".png")).c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
        return saved;
    }
    size_t brokerOrders() { return front.broker().orders().size(); }
    // Shows the frame alone in a window at `at` and lays it out over the
    // window's client area of 900 x 380 at 96 DPI.
    static void showFrame(VXWnd& wnd, VXUIBase& frame, RECT at) {
        wnd.show(nullptr, at, 0);
        ASSERT_NE(wnd.getHWND(), nullptr);
        const float s = wnd.getScaleX();
        frame.setRect({0, 0, static_cast<int>(900 * s), static_cast<int>(380 * s)});
    }

    std::unique_ptr<VXAppBase> ui;
    std::unique_ptr<MainThemes> theme;
    std::shared_ptr<QuoteData> quote;
    TempDir settingsDir;
    std::filesystem::path shots;

private:
    const char* m_shotsFolder;
    const char* m_trade;
};

}  // namespace vxtest
