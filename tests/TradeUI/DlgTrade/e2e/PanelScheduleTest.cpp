// The order panels' schedule on fixed seeds, a batch of short seeds a test,
// and on fresh ones drawn every run, each seed printed with the command that
// replays it. VX_PANEL_SCHEDULE_SEED replays one seed; VX_PANEL_SCHEDULE_SEEDS
// sets how many fresh seeds follow the fixed ones; VX_PANEL_SCHEDULE_STEPS
// sets the steps a seed.
// scripts/panel-schedule-long.sh runs many fresh seeds. Each check is shown
// once to catch the slip the test plants for it. The panel sits in a dock
// beside another panel, as the main window holds it, so that a re-dock goes
// through the dock's own dragging of tabs and windows.

#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Halvane/Logs/LogTypes.h"
#include "OrderPanelSimFixture.h"
#include "PanelSchedule.h"
#include "ScheduleSeeds.h"
#include "Halvane/Configure/TradeShortKey.h"
#include "TradeUI/DlgTrade/DlgTradeKeyboard.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "TradeUI/DlgTrade/TradeKeyboard.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"
#include "VXCtrl/WinDock/DockDropTargets.h"
#include "VXCtrl/WinDock/VXDockNavigate.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXCtrl/WinDock/VXUIDock.h"

namespace vxtest {
namespace {

// CI's fixed seeds: four batches of 25 seeds at 20 steps a panel.
constexpr uint32_t kPanelShards = 4, kPanelShardSeeds = 25;
constexpr int kPanelShardSteps = 20;

// What the order panel is docked beside.
class BesidePanel : public VXUIBase {
public:
    int getTypeID() const override { return 7; }
};

class PanelScheduleFixture : public OrderPanelSimFixture {
public:
    enum class Panel { ThreeKey, Keyboard };

protected:
    void TearDown() override {
        TradeKeyboard::getInstance().reset();
        Configs::getInstance().setTradeShortKeys({});
        OrderPanelSimFixture::TearDown();
    }
    // One schedule of `steps` steps on a new panel of u1 in its own window;
    // the first broken promise, empty when all held.
    std::string runSchedule(const std::shared_ptr<Account>& a, uint32_t seed, int steps, PanelSchedule::Slip slip,
                            Panel panel = Panel::ThreeKey) {
        if (panel == Panel::ThreeKey) {
            DlgTradeThree frame;
            DlgSubTradeThree& form = frame.subPanel();
            return runOn(frame, a, seed, steps, slip, "t7",
                         [&](char side) { return (side == '0' ? form.buyButton() : form.sellButton()).priceText(); },
                         [&](char side) -> std::string {
                             VXButtonView& b = side == '0' ? static_cast<VXButtonView&>(form.buyButton())
                                                           : form.sellButton();
                             if (b.isDisabled()) return {};
                             form.onButtonClicked(&b);
                             return side == '0' ? "点买" : "点卖";
                         },
                         [&](bool all) {
                             form.onButtonClicked(all ? &form.cancelAllButton() : &form.cancelLatestButton());
                             return all ? "撤全部" : "撤最新";
                         },
                         nullptr, nullptr);
        }
        // The keyboard panel in keyboard mode with the default shortcuts: Numpad 1
        // buys to open, Numpad 4 sells to open, Numpad 2 sells to close the long,
        // Numpad 5 buys to close the short, Numpad 0 cancels the instrument's
        // orders; the keys and the buttons take turns.
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true}});
        std::vector<TradeShortKey> keys;
        buildDefaultTradeShortKeys(keys);
        Configs::getInstance().setTradeShortKeys(keys);
        DlgTradeKeyboard frame;
        DlgSubTradeKeyboard& form = frame.subPanel();
        int turn = 0;
        const auto tap = [&](uint32_t keyval) {
            const auto& tips = TradeKeyboard::getInstance().tips();
            // A paused mode (a field has the keyboard) takes no shortcut.
            if (tips.empty() || !form.isKeyboardRunning()) return false;
            NativeKeyEvent e;
            e.keyval = keyval;
            for (bool press : {true, false}) {
                e.press = press;
                hp->injectKey(tips[0]->getHWND(), e);
                hp->dispatchPending();
            }
            return true;
        };
        return runOn(frame, a, seed, steps, slip, "t10",
                     [&](char side) {
                         return side == '0' ? form.buyOpenButton().priceText() : form.sellOpenButton().priceText();
                     },
                     [&](char side) -> std::string {
                         if (++turn % 2 == 0 && tap(side == '0' ? 0xffb1 : 0xffb4)) return side == '0' ? "键1买开" : "键4卖开";
                         VXButtonView& b = side == '0' ? static_cast<VXButtonView&>(form.buyOpenButton())
                                                       : form.sellOpenButton();
                         if (b.isDisabled()) return {};
                         form.onButtonClicked(&b);
                         return side == '0' ? "点买多" : "点卖空";
                     },
                     [&](bool) -> std::string {
                         if (++turn % 2 == 0 && tap(0xffb0)) return "键0撤全部";
                         form.onButtonClicked(&form.cancelAllButton());
                         return "撤全部";
                     },
                     [&](char side) -> std::string {
                         const bool closeLong = side == '1';
                         if (++turn % 2 == 0 && tap(closeLong ? 0xffb2 : 0xffb5)) return closeLong ? "键2平多" : "键5平空";
                         VXButtonView& b = closeLong ? static_cast<VXButtonView&>(form.closeLongButton())
                                                     : form.closeShortButton();
                         if (b.isDisabled()) return {};
                         form.onButtonClicked(&b);
                         return closeLong ? "点平多" : "点平空";
                     },
                     [&](char side) -> int64_t {
                         return side == '1' ? form.posVolInfo().longVolume() : form.posVolInfo().shortVolume();
                     },
                     [&] {
                         CheckSwitch& on = form.keyboardSwitch();
                         if (on.isDisabled() || on.isChecked()) return;
                         on.setChecked(true);
                         form.onButtonClicked(&on);
                     });
    }

    template <class Frame, class Painted, class Order, class Cancel>
    std::string runOn(Frame& frame, const std::shared_ptr<Account>& a, uint32_t seed, int steps,
                      PanelSchedule::Slip slip, const char* confirmKey, Painted painted, Order order, Cancel cancel,
                      std::function<std::string(char)> close, std::function<int64_t(char)> position,
                      std::function<void()> afterShow = nullptr) {
        settings(fmt::format(R"({{"{}":false,"t8":false}})", confirmKey).c_str());
        moveBook(3500, false);
        frame.setRect({0, 0, 900, 380});
        chooseRb2410(frame, a);
        // Docked as the main window docks its panels, beside another one.
        auto* area = new __NewLife<VXUIDock>(std::make_unique<VXDockLayout>(L"下单", &frame));
        area->tree().addBesideDock(std::make_unique<VXDockLayout>(L"其他", new __NewLife<BesidePanel>()), kDockHorz,
                                   false);
        VXWnd wnd(L"panel", 0u, area);
        wnd.show(nullptr, RECT{0, 0, 1300, 420}, 0);
        hp->dispatchPending();
        if (afterShow) afterShow();
        m_handed = deliveries().size();
        const auto handOver = [&] {
            const std::vector<MsgDelivery> all = deliveries();
            for (; m_handed < all.size(); ++m_handed) frame.onUserWndMsg(all[m_handed].id, all[m_handed].payload.get());
        };
        std::string broken;
        {
            PanelSchedule schedule(
                {front, *hp, frame, frame.subPanel(), frame.quoteBox(), wnd, painted, order, cancel,
                 [&](bool confirmOrder, bool confirmCancel) {
                     settings(fmt::format(R"({{"{}":{},"t8":{}}})", confirmKey, confirmOrder, confirmCancel).c_str());
                 },
                 [&](double mid, bool tell) {
                     moveBook(mid, false);
                     if (tell) frame.onUserWndMsg(kMsgQuotesUpdated, nullptr);
                 },
                 handOver,
                 [&](char direction, int volume, double price) { start(a, direction, volume, price); },
                 [&] {
                     selCancelOrder(SelAccGroup(a), selLastRevocableOrder(SelAccGroup(a), key("rb2410")),
                                    kLogUserThreeKeyCancelLatest);
                 },
                 [](uint8_t type, char side, double mid) { return bookPrice(type, side, mid); },
                 close, position,
                 [&](int32_t orderKey) -> std::string {
                     for (const OrderInfoPtr& o : a->positionSuit().orders().getOrderInfos())
                         if (o->orderKey == orderKey) return o->orderRef;
                     return {};
                 },
                 [&] {
                     a->stop();
                     EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
                     handOver();
                 },
                 [&] {
                     a->login();
                     EXPECT_TRUE(waitLogined(*a));
                     EXPECT_TRUE(eventually([&] {
                         std::lock_guard lock(a->positionSuit().mutex());
                         return a->positionSuit().isQueriesDoneUnsafe();
                     }));
                     EXPECT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
                     // The panel trades again once it heard of the login.
                     EXPECT_TRUE(eventually([&] {
                         handOver();
                         return frame.isTradable() && !frame.subPanel().volumeEdit().isDisabled();
                     }));
                     if (afterShow) afterShow();
                 },
                 [&, area](int bar) { return redock(*area, wnd, frame, bar); },
                 slip},
                seed);
            broken = schedule.run(steps);
            std::cout << schedule.summary() << std::endl;
        }
        TradeKeyboard::getInstance().reset();
        wnd.destroyWnd();
        frame.setGroupSelAccGroup(SelAccGroup());
        return broken;
    }
    // Runs what the platform and the UI thread posted: a closed window goes
    // through the queue. Only while a schedule answers the boxes a posted
    // event may bring (a field's refusal as it loses the focus).
    void settleWindows() {
        for (int i = 0; i < 4; ++i) {
            hp->dispatchPending();
            VXAppBase::getApp()->uiThread().processEvents();
        }
    }
    void pointerTo(HWND h, POINT screen) {
        UIPlatform::get().screenToClient(h, &screen);
        hp->injectMotion(h, screen);
        hp->dispatchPending();
    }
    void press(HWND h, POINT client, bool down) {
        hp->injectButton(h, down ? NativeButtonKind::Press : NativeButtonKind::Release, 1, client);
        hp->dispatchPending();
    }
    static POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // The order panel's tab dragged out of its strip into a window of its own,
    // and that window dragged by its top strip onto bar `bar` (left, right,
    // top, bottom) of the cross over the dock beside it, as a trader re-docks
    // it; what was done, or what went wrong.
    std::string redock(VXUIDock& area, VXWnd& wnd, VXUIBase& panel, int bar) {
        VXDockLayout* tabs = nullptr;
        int index = -1;
        const std::function<void(VXDockLayout&)> find = [&](VXDockLayout& node) {
            for (int i = 0; i < node.count(); ++i) {
                VXDockLayout* child = node.dock(i);
                if (child->panel() == &panel && node.kind() == kDockTabs) {
                    tabs = &node;
                    index = i;
                }
                find(*child);
            }
        };
        find(area.tree());
        VXUIDock::DockTabStrip* strip = tabs ? area.stripOf(tabs) : nullptr;
        if (!strip) return "re-dock: the order panel has no tab to drag";
        const RECT s = strip->getRect();
        const HWND h = wnd.getHWND();
        const POINT tab{s.left + 100 * index + 30, s.top + 5};
        hp->injectMotion(h, tab);
        press(h, tab, true);
        hp->injectMotion(h, {tab.x, s.top + 200});
        hp->dispatchPending();
        const auto& floating = VXDockWnds::getInstance().windows();
        if (floating.size() != 1) {
            press(h, {tab.x, s.top + 200}, false);
            return "re-dock: the tab dragged out of its strip made no window of its own";
        }
        VXDockWnd* own = *floating.begin();
        const HWND f = own->getHWND();
        POINT at{};
        UIPlatform::get().getCursorPos(&at);
        UIPlatform::get().screenToClient(f, &at);
        press(f, at, false);
        settleWindows();
        VXUIDock::DockTabStrip* top = own->dock()->stripOf(&own->dock()->tree());
        if (!top) return "re-dock: the panel's own window has no top strip";
        const POINT grab{top->getRect().left + 30, top->getRect().top + 5};
        hp->injectMotion(f, grab);
        press(f, grab, true);
        pointerTo(f, centre(area.mapWndToScreen(area.dockRect(&area.tree()))));
        const VXDockNavigate::CenterWnd* cross = VXDockNavigate::getInstance().centerWnd();
        if (!cross) {
            UIPlatform::get().getCursorPos(&at);
            UIPlatform::get().screenToClient(f, &at);
            press(f, at, false);
            return "re-dock: no drop targets over the dock";
        }
        RECT c{};
        UIPlatform::get().getWindowRect(cross->getHWND(), &c);
        const std::vector<vxdock::CrossButton> buttons = vxdock::crossButtons(c, cross->rings, 1.0, cross->centerButton);
        pointerTo(f, centre(buttons[static_cast<size_t>(bar) % 4].rect));
        UIPlatform::get().getCursorPos(&at);
        UIPlatform::get().screenToClient(f, &at);
        press(f, at, false);
        settleWindows();
        if (panel.getWnd() != &wnd || !VXDockWnds::getInstance().windows().empty())
            return "re-dock: the panel stayed in a window of its own";
        static const char* const sides[] = {"左", "右", "上", "下"};
        return fmt::format("重新停靠到{}侧 {}x{}", sides[bar % 4], panel.getRect().right - panel.getRect().left,
                           panel.getRect().bottom - panel.getRect().top);
    }
    // Five levels each side around `mid` in the panel's quote, the broker's limits.
    void moveBook(double mid, bool) {
        for (int i = 0; i < 5; ++i) quote->askBid[i] = {1 + i, 2 + i, mid - 1 - i, mid + i};
        quote->lastPrice = mid;
        quote->upperLimitPrice = 3800;
        quote->lowerLimitPrice = 3200;
    }
    // What a market-following type stands for on that book: 对手价 the other
    // side's best, 挂单价 the own side's, 最新价 the last, 涨停价 and 跌停价 the limits.
    static double bookPrice(uint8_t type, char side, double mid) {
        const double bid = mid - 1, ask = mid;
        switch (type) {
        case 2: return side == '0' ? ask : bid;
        case 4: return side == '0' ? bid : ask;
        case 5: return mid;
        case 6: return 3800;
        case 7: return 3200;
        default: return NAN;
        }
    }

private:
    size_t m_handed = 0;
};

class PanelScheduleTest : public PanelScheduleFixture, public ::testing::WithParamInterface<SeedRun> {
public:
    // The batch's seeds in turn on one logged-in account, each on a new panel.
    void run(Panel panel) {
        auto a = ready(2, "u1");
        makeTradable();
        const std::string filter =
            std::string("Seeds/PanelScheduleTest.") + (panel == Panel::ThreeKey ? "ThreeKeyPanel" : "KeyboardPanel") + "/*";
        runSeeds(GetParam(), "VX_PANEL_SCHEDULE", filter, kPanelShardSteps, [&](uint32_t seed, int steps) {
            std::string broken = runSchedule(a, seed, steps, PanelSchedule::Slip::None, panel);
            // What a seed left resting is not the next one's to meet.
            selCancelCodeOrders(SelAccGroup(a), key("rb2410"), kLogUserThreeKeyCancelAll);
            if (!eventually([&] { return front.quiesce(); }) && broken.empty()) broken = "the front never quiesced";
            return broken;
        });
        a->stop();
        EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
        a->clearOrders();
    }
};

// Each insert at the broker is one the trader confirmed as the panel showed it,
// none twice, and no order is cancelled unannounced.
TEST_P(PanelScheduleTest, ThreeKeyPanel) { run(Panel::ThreeKey); }
TEST_P(PanelScheduleTest, KeyboardPanel) { run(Panel::Keyboard); }

INSTANTIATE_TEST_SUITE_P(Seeds, PanelScheduleTest,
                         ::testing::ValuesIn(seedRuns("VX_PANEL_SCHEDULE", kPanelShards, kPanelShardSeeds)),
                         seedRunName);

// Each check against the slip planted for it: the recorder a tick off, an
// order sent a second time behind the panel, a resting order cancelled
// behind it. The first seed that brings the slip about fails with the check's
// words.
TEST_F(PanelScheduleFixture, EachCheckCatchesItsSlip) {
    auto a = ready(2, "u1");
    makeTradable();
    const struct {
        PanelSchedule::Slip slip;
        const char* caught;
    } cases[] = {
        {PanelSchedule::Slip::RecorderOffByATick, "is no order the trader confirmed as the panel showed it"},
        {PanelSchedule::Slip::SentTwice, "sent twice"},
        {PanelSchedule::Slip::CancelUnannounced, "cancelled unannounced"},
        {PanelSchedule::Slip::CounterRuleSwapped, "not the type's price on a book the panel may have heard"},
        {PanelSchedule::Slip::PositionNotedNone, "over the position of"},
        {PanelSchedule::Slip::SentAfterRelogin, "logged out between its confirmation and its send"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caught);
        std::string broken;
        uint32_t seed = 1;
        // The close buttons are the keyboard panel's.
        const Panel panel = c.slip == PanelSchedule::Slip::PositionNotedNone ? Panel::Keyboard : Panel::ThreeKey;
        for (; seed <= 20 && broken.empty(); ++seed) broken = runSchedule(a, seed, 40, c.slip, panel);
        EXPECT_NE(broken.find(c.caught), std::string::npos) << broken;
        std::cout << "slip caught: " << broken.substr(0, broken.find('\n')) << std::endl;
        // The schedule's state is the broker's: what the slipped run left, the clean one finds.
        selCancelCodeOrders(SelAccGroup(a), key("rb2410"), kLogUserThreeKeyCancelAll);
        EXPECT_TRUE(eventually([&] { return front.quiesce(); }));
    }
    a->stop();
    EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
    a->clearOrders();
}

}  // namespace
}  // namespace vxtest
