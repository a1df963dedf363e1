// The strategy monitor on a real X server (GTK backend) over a grid strategy
// running at the simulated broker, driven with xdotool as a user does: a
// click ticks the strategy, a click on the pause button asks, Enter confirms,
// and the row shows the engine's paused root. Every wait is bounded.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gdk/gdk.h>

#include "AccountSim/OrdersSimFixture.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Platform/UI/GtkPlatform.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "TradeUI/DlgReport/DlgReportStrategy.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace vxtest {
namespace {

using namespace std::chrono_literals;

class ScreenApp : public VXAppBase {};

std::string sh(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class StrategyMonitorScreen : public OrdersSimTest {
protected:
    void SetUp() override {
        VX_NEED_DISPLAY();
        OrdersSimTest::SetUp();
        auto p = std::make_unique<GtkPlatform>();
        ASSERT_TRUE(p->ready());
        gtk = p.get();
        for (int i = 0; i < 100 && !GtkPlatform::windowManagerRunning(); ++i) std::this_thread::sleep_for(50ms);
        UIPlatform::install(std::move(p));
        ui = std::make_unique<ScreenApp>();
        ASSERT_EQ(ui->init(), 0);
        PathConfig::getInstance().setInstallFolders();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        hub().takePending();
        hub().attachUIThread(&ui->uiThread());
        selector = std::make_unique<hubtest::RecGroupWnd>();
    }
    void TearDown() override {
        if (driver.joinable()) driver.join();
        wnd.reset();
        if (selector) {
            selector->setGroupSelAccGroup(SelAccGroup());
            selector.reset();
        }
        hub().attachUIThread(nullptr);
        if (ui) ui->uiThread().clearEvents();
        MainThemes::release(theme);
        ui.reset();
        UIPlatform::install(nullptr);
        OrdersSimTest::TearDown();
        hub().stop();
        hub().takePending();
    }
    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }
    // Runs the UI thread's events and the window messages until done; false on time-out.
    static bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        UIThread& thread = VXAppBase::getApp()->uiThread();
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (thread.hasPendingEvents()) thread.processEvents();
            if (UIPlatform::get().dispatchPending() == 0) std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    bool placed(HWND h) const {
        if (!gtk->frameKnown(h)) return false;
        std::optional<RECT> frame = gtk->nativeFrame(h);
        RECT rec{};
        UIPlatform::get().getWindowRect(h, &rec);
        return frame && *frame == rec;
    }
    POINT screenOf(RECT r) const {
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        UIPlatform::get().clientToScreen(wnd->getHWND(), &p);
        return p;
    }
    static std::string click(POINT p) {
        return "timeout 20 xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1";
    }
    std::wstring stateText(int32_t row) {
        VXCellValue v;
        const wchar_t* t = panel->grid().getCellText(row, 8108, v);
        return t ? t : L"";
    }

    GtkPlatform* gtk = nullptr;
    std::unique_ptr<ScreenApp> ui;
    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<hubtest::RecGroupWnd> selector;  // group 0
    VXUIBase root;
    DlgReportStrategy* panel = nullptr;
    std::unique_ptr<VXWnd> wnd;
    std::thread driver;
};

TEST_F(StrategyMonitorScreen, TickedStrategyPausedFromTheToolBar) {
    auto a = ready(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    front.broker().setBook("m2501", {}, {}, 3800, 3200);
    front.pushInstrumentStatus("DCE", "m2501", THOST_FTDC_IS_Continous);
    InsertOrderInfoEx r(key("m2501"), SelAccGroup(a));
    r.direction = '0';
    r.offsetFlag = '0';
    r.volume = 2;
    r.price = 3500;
    r.priceType = PriceType::Limit;
    r.rules.addRule(std::make_shared<GridStrategyRule>(L"G", true, 1, 5, 3, 1, true));
    auto strategy = startKept(r);
    ASSERT_TRUE(strategy);
    ASSERT_TRUE(eventually([&] { return strategy->recorder().getOrderIds().size() == 1; }));
    ASSERT_EQ(strategy->getRootAction(), RootSmartOrderBase::kRunning);

    panel = root.addNewChild<DlgReportStrategy>();
    panel->grid().loadHeaderT("选,8071,30,0|编号,8026,50,2|合约,63,80,1|状态,8108,70,0|明细,8110,40,0|");
    wnd = std::make_unique<VXWnd>(L"策略监控", 0u, &root);
    wnd->show(nullptr, {200, 150, 700, 450}, 0x10);
    root.setRect({0, 0, 500, 300});
    panel->setRect({0, 0, 500, 300});
    panel->onSize();
    ASSERT_TRUE(pumpUntil([&] { return placed(wnd->getHWND()); })) << "the window never settled";
    ASSERT_EQ(panel->grid().rowIds(), std::vector<int32_t>{strategy->getID()});
    const std::wstring running = stateText(0);

    const POINT check = screenOf(panel->grid().getCellRect(0, 0));
    const POINT pause = screenOf(panel->tools().button(0).getRect());
    std::atomic<bool> ticked{false};
    std::atomic<bool> confirmed{false};
    driver = std::thread([&] {
        sh(click(check));
        if (!waitFor([&] { return ticked.load(); })) return;
        sh(click(pause));
        const std::string box = sh("timeout 60 xdotool search --sync --onlyvisible --name '操作提示' | head -n 1");
        if (box.empty()) return;
        sh("timeout 20 xdotool windowactivate --sync " + box);
        if (!waitFor([&] { return sh("xdotool getwindowfocus") == box; })) return;
        sh("xdotool key Return");
        confirmed = true;
    });
    ASSERT_TRUE(pumpUntil([&] {
        ticked = panel->grid().ticked().count(strategy->getID()) == 1;
        return ticked.load();
    })) << "the click did not tick the row";
    // The question runs its own loop inside the click; the pause is done when it returns.
    EXPECT_TRUE(pumpUntil([&] { return confirmed && strategy->getRootAction() == RootSmartOrderBase::kPaused; }))
        << "root action " << int(strategy->getRootAction());
    driver.join();
    EXPECT_TRUE(pumpUntil([&] { return stateText(0) != running; }));
    EXPECT_EQ(stateText(0), L"已暂停");
    panel->grid().repaint();
    pumpUntil([] { return false; }, 1s);
    RECT frame{};
    UIPlatform::get().getWindowRect(wnd->getHWND(), &frame);
    if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), frame.left, frame.top,
                                                     frame.right - frame.left, frame.bottom - frame.top)) {
        const std::string out = std::string(VX_SCREEN_OUT) + "/strategy-monitor-paused.png";
        gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }
}

}  // namespace
}  // namespace vxtest
