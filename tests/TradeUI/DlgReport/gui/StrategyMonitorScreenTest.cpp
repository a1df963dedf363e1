// The strategy monitor on a real X server (GTK backend) over a grid strategy
// running at the simulated broker, driven with xdotool as a user does: a
// click ticks the strategy, a click on the pause button asks, Enter confirms,
// and the row shows the engine's paused root. Every wait is bounded.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gdk/gdk.h>

#include "Account/e2e/OrdersSimFixture.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "TradeUI/DlgReport/DlgReportStrategy.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace vxtest {
namespace {

using namespace std::chrono_literals;

// The simulated broker's accounts, set up and torn down inside the screen
// test's own steps.
class BrokerSim : public OrdersSimTest {
public:
    void TestBody() override {}
    void setUp() { SetUp(); }
    void tearDown() { TearDown(); }
    using OrdersSimTest::front;
    using OrdersSimTest::key;
    using OrdersSimTest::ready;
    using OrdersSimTest::startKept;
};

class StrategyMonitorScreen : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        broker = std::make_unique<BrokerSim>();
        broker->setUp();
        PathConfig::getInstance().setInstallFolders();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        hub().takePending();
        hub().attachUIThread(&app->uiThread());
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
        if (app) app->uiThread().clearEvents();
        MainThemes::release(theme);
        GuiFixture::TearDown();
        if (broker) broker->tearDown();
        hub().stop();
        hub().takePending();
    }
    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }
    // Runs the UI thread's events (the broker's answers and the hub's
    // messages) and the window messages until done; false on time-out.
    static bool pumpEventsUntil(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        UIThread& thread = VXAppBase::getApp()->uiThread();
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (thread.hasPendingEvents()) thread.processEvents();
            if (UIPlatform::get().dispatchPending() == 0) std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    // Bounded waits of the driver thread, which must not touch the toolkit.
    static bool waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    POINT screenOf(RECT r) const {
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        UIPlatform::get().clientToScreen(wnd->getHWND(), &p);
        return p;
    }
    static std::string click(POINT p) {
        // From elsewhere: a pointer already at the target would never report the move.
        return "timeout 20 xdotool mousemove 0 0 mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) +
               " click 1";
    }
    std::wstring stateText(int32_t row) {
        VXCellValue v;
        const wchar_t* t = panel->grid().getCellText(row, 8108, v);
        return t ? t : L"";
    }

    std::unique_ptr<BrokerSim> broker;
    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<hubtest::RecGroupWnd> selector;  // group 0
    VXUIBase root;
    DlgReportStrategy* panel = nullptr;
    std::unique_ptr<VXWnd> wnd;
    std::thread driver;
};

TEST_F(StrategyMonitorScreen, TickedStrategyPausedFromTheToolBar) {
    auto a = broker->ready(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    broker->front.broker().setBook("m2501", {}, {}, 3800, 3200);
    broker->front.pushInstrumentStatus("DCE", "m2501", THOST_FTDC_IS_Continous);
    InsertOrderInfoEx r(BrokerSim::key("m2501"), SelAccGroup(a));
    r.direction = '0';
    r.offsetFlag = '0';
    r.volume = 2;
    r.price = 3500;
    r.priceType = PriceType::Limit;
    r.rules.addRule(std::make_shared<GridStrategyRule>(L"G", true, 1, 5, 3, 1, true));
    auto strategy = broker->startKept(r);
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
    ASSERT_TRUE(pumpEventsUntil([&] { return placed(wnd->getHWND()); })) << "the window never settled";
    ASSERT_EQ(panel->grid().rowIds(), std::vector<int32_t>{strategy->getID()});
    const std::wstring running = stateText(0);

    // The window manager activates the window on a first click, which a
    // loaded machine may swallow: the window takes the keyboard first, by a
    // click on the tool bar's empty right end.
    const RECT bar = panel->tools().getRect();
    ASSERT_TRUE(giveKeyboard(wnd->getHWND(), screenOf(RECT{bar.right - 60, bar.top + 8, bar.right - 20, bar.top + 30}),
                             "策略监控"))
        << "the window never took the keyboard";
    const POINT check = screenOf(panel->grid().getCellRect(0, 0));
    const POINT pause = screenOf(panel->tools().button(0).getRect());
    std::atomic<bool> ticked{false};
    std::atomic<bool> confirmed{false};
    driver = std::thread([&] {
        commandOutput(click(check));
        if (!waitFor([&] { return ticked.load(); })) return;
        commandOutput(click(pause));
        const std::string box = commandOutput("timeout 60 xdotool search --sync --onlyvisible --name '操作提示' | head -n 1");
        if (box.empty()) return;
        commandOutput("timeout 20 xdotool windowactivate --sync " + box);
        if (!waitFor([&] { return commandOutput("xdotool getwindowfocus") == box; })) return;
        commandOutput("xdotool key Return");
        confirmed = true;
    });
    ASSERT_TRUE(pumpEventsUntil([&] {
        ticked = panel->grid().ticked().count(strategy->getID()) == 1;
        return ticked.load();
    })) << "the click did not tick the row";
    // The question runs its own loop inside the click; the pause is done when it returns.
    EXPECT_TRUE(pumpEventsUntil([&] { return confirmed && strategy->getRootAction() == RootSmartOrderBase::kPaused; }))
        << "root action " << int(strategy->getRootAction());
    driver.join();
    EXPECT_TRUE(pumpEventsUntil([&] { return stateText(0) != running; }));
    EXPECT_EQ(stateText(0), L"已暂停");
    panel->grid().repaint();
    pumpEventsUntil([] { return false; }, 1s);
    RECT frame{};
    UIPlatform::get().getWindowRect(wnd->getHWND(), &frame);
    if (GdkPixbuf* shot = screenshot(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top)) {
        const std::string out = std::string(VX_SCREEN_OUT) + "/strategy-monitor-paused.png";
        gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }
}

}  // namespace
}  // namespace vxtest
