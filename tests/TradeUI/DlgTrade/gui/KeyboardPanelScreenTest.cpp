// The keyboard panel on a real X server (Xvfb with openbox) against the
// in-process simulated broker: the "启动" switch clicked on with xdotool, then
// `xdotool key KP_1` puts one order at the broker and `KP_0` cancels it. The
// screen, with the tip saying what ran last, is saved as
// $VX_SCREEN_OUT/keyboard-panel.png (default: keyboard-screens beside the
// test program).

#include <chrono>
#include <string>
#include <vector>

#include "TradeUI/DlgTrade/DlgTradeKeyboard.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"
#include "tests/TradeUI/DlgTrade/gui/PanelScreenSim.h"

namespace vxtest {
namespace {

using namespace std::chrono_literals;
using X = PanelScreenX;

class KeyboardPanelScreen : public PanelScreenSim {
protected:
    KeyboardPanelScreen() : PanelScreenSim("keyboard-screens") {}
    void SetUp() override {
        PanelScreenSim::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<TradeShortKey> keys;
        buildDefaultTradeShortKeys(keys);
        Configs::getInstance().setTradeShortKeys(keys);
    }
    void TearDown() override {
        TradeKeyboard::getInstance().reset();
        Configs::getInstance().setTradeShortKeys({});
        PanelScreenSim::TearDown();
    }
};

TEST_F(KeyboardPanelScreen, NumpadKeysOrderAndCancelAtTheBroker) {
    auto a = ready(2, "u1");
    makeTradable();
    DlgTradeKeyboard frame;
    VXWnd wnd(L"键盘下单", 0u, &frame);
    ASSERT_NO_FATAL_FAILURE(showFrame(wnd, frame, RECT{100, 200, 1000, 580}));
    chooseRb2410(frame, a);
    ASSERT_TRUE(frame.isTradable());
    DlgSubTradeKeyboard& form = frame.subPanel();
    form.priceCombo().setTypedPrice(3300);  // below the bid: the order rests
    TradeKeyboard& kb = TradeKeyboard::getInstance();

    // The switch, clicked where the window shows it.
    const RECT r = form.keyboardSwitch().getRect();
    const std::string click = "xdotool search --sync --onlyvisible --name '^键盘下单$' mousemove --window %1 " +
                              std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
                              " click 1";
    X::runWhilePumping("timeout 30 " + click, [&] { return kb.owner() != nullptr; }, 30s);
    ASSERT_TRUE(pumpUntil([&] { return kb.owner() == &form; })) << "the click never turned the switch on";
    ASSERT_FALSE(kb.tips().empty());
    const HWND tip = kb.tips()[0]->getHWND();
    ASSERT_TRUE(pumpUntil([&] { return X::keyboardIsOn(tip); })) << "the tip never got the keyboard";

    const size_t before = brokerOrders();
    X::runWhilePumping("xdotool key KP_1", [&] { return brokerOrders() > before; });
    ASSERT_TRUE(pumpUntil([&] {
        return brokerOrders() == before + 1 &&
               selLastRevocableOrder(SelAccGroup(a), key("rb2410")).getKind() != OrderKeyEx::None;
    })) << "Numpad 1 put no order at the broker";
    EXPECT_EQ(front.broker().orders().back().Direction, '0');
    EXPECT_EQ(front.broker().orders().back().LimitPrice, 3300);

    ASSERT_TRUE(pumpUntil([&] { return X::keyboardIsOn(tip); })) << "the tip did not take the keyboard back";
    X::runWhilePumping("xdotool key KP_0", [&] { return front.broker().orders().back().OrderStatus == '5'; });
    ASSERT_TRUE(pumpUntil([&] { return front.broker().orders().back().OrderStatus == '5'; }))
        << "Numpad 0 cancelled nothing; the tip says \"" << to_utf8String(kb.tipText()) << "\", the keyboard "
        << (X::keyboardIsOn(tip) ? "with" : "not with") << " the tip, the broker's order in state "
        << front.broker().orders().back().OrderStatus;
    EXPECT_EQ(brokerOrders(), before + 1);
    EXPECT_STREQ(kb.tipText(), L"键盘下单：(已启动) 撤全部");
    pumpUntil([] { return false; }, 300ms);  // the tips' repaint reaches the screen
    EXPECT_TRUE(saveScreen("keyboard-panel"));

    logOutPanel(frame, a);
    wnd.destroyWnd();
}

}  // namespace
}  // namespace vxtest
