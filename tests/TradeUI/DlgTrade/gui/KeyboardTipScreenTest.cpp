// Keyboard mode on a real X server (Xvfb with openbox): the tip lies where the server
// says, a key typed with xdotool reaches the panel once, after a click into another
// program's window the main tip takes the keyboard back by itself, and a key typed right
// after an action that paused the mode acts.

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "TradeUI/DlgTrade/TradeKeyboard.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"
#include "VXConfig/Paths.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace {

using namespace std::chrono_literals;

// Stands in for the keyboard order panel; its actions are read by the test.
class ScreenPanel : public VXUIBase, public TradeKeyboardOwner {
public:
    VXUIBase* keyboardFrame() override { return &frame; }
    VXUIBase* keyboardView() override { return this; }
    void doKeyAction(const TradeShortKey& key) override { actions += std::to_wstring(key.action) + L" "; }
    bool isKeyboardSwitchOn() const override { return true; }
    void turnKeyboardSwitchOff() override {}
    void repaintKeyboard() override {}

    VXUIBase frame;
    std::wstring actions;  // on the UI thread, which also runs the test
};

// The order panel's way with an order key: the mode pauses around the order, so the tips
// hide and show again and the main tip takes the keyboard back within the key's handler.
class PausingPanel : public ScreenPanel {
public:
    void doKeyAction(const TradeShortKey& key) override {
        TradeKeyboard& kb = TradeKeyboard::getInstance();
        kb.pause();
        ScreenPanel::doKeyAction(key);
        kb.resume();
    }
};

class KeyboardTipScreen : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PathConfig::getInstance().setInstallFolders();
        std::vector<TradeShortKey> keys;
        buildDefaultTradeShortKeys(keys);
        Configs::getInstance().setTradeShortKeys(keys);
    }
    void TearDown() override {
        TradeKeyboard::getInstance().reset();
        Configs::getInstance().setTradeShortKeys({});
        if (m_other > 0) ::kill(m_other, SIGTERM);
        if (app) GuiFixture::TearDown();
    }
    // Another X client, a window of its own at that geometry.
    bool startOtherClient(const std::string& geometry) {
        const std::string pid = commandOutput("xlogo -geometry " + geometry + " >/dev/null 2>&1 & echo $!");
        m_other = std::atoi(pid.c_str());
        return m_other > 0 &&
               runWhilePumping("timeout 30 xdotool search --sync --onlyvisible --class xlogo >/dev/null",
                               [] { return false; }, 100ms) == 0;
    }
    // Types a key with xdotool and pumps until the panel has run that many actions.
    bool typed(const char* key, const std::wstring& actionsAfter) {
        runWhilePumping(std::string("xdotool key ") + key, [&] { return panel.actions == actionsAfter; }, 10s);
        return pumpUntil([&] { return panel.actions == actionsAfter; }, 10s);
    }

    ScreenPanel panel;
    pid_t m_other = 0;
};

TEST_F(KeyboardTipScreen, TheTipTakesKeysAndTakesTheKeyboardBack) {
    TradeKeyboard& kb = TradeKeyboard::getInstance();
    kb.start(&panel);
    ASSERT_EQ(kb.tips().size(), 1u) << "one screen, one tip";
    const HWND tip = kb.tips()[0]->getHWND();
    const MonitorInfo screen = UIPlatform::get().monitors().front();
    const int w = 380 * int(screen.dpi) / 96, h = 26 * int(screen.dpi) / 96;
    const int left = screen.rcMonitor.left + (rectWidth(screen.rcMonitor) - w) / 2;
    const RECT expected{left, screen.rcMonitor.top, left + w, screen.rcMonitor.top + h};
    // Where the X server has it: centred on the top edge.
    EXPECT_TRUE(pumpUntil([&] { return gtk->nativeFrame(tip) == std::optional<RECT>(expected); }, 10s))
        << "the server's frame differs";
    ASSERT_TRUE(pumpUntil([&] { return keyboardIsOn(tip); }, 10s)) << "the tip never got the keyboard";

    // Numpad 1 once: the next key's action comes right after it, nothing between.
    ASSERT_TRUE(typed("KP_1", L"1 ")) << std::string(panel.actions.begin(), panel.actions.end());
    ASSERT_TRUE(typed("KP_0", L"1 2 "));

    // A click into another program takes the keyboard; the tips hide, and the main tip
    // takes it back by itself.
    ASSERT_TRUE(startOtherClient("240x160+200+400"));
    bool lost = false;
    runWhilePumping("xdotool mousemove --sync 320 480 click 1", [&] { return lost = lost || kb.isFocusLost(); }, 10s);
    EXPECT_TRUE(pumpUntil([&] { return lost = lost || kb.isFocusLost(); }, 5s) || lost)
        << "the tip never heard it lost the keyboard";
    const auto from = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return !kb.isFocusLost() && keyboardIsOn(tip); }, 10s))
        << "the keyboard never came back";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
    RecordProperty("keyboard_back_ms", static_cast<int>(ms.count()));
    std::printf("keyboard back after %lld ms\n", static_cast<long long>(ms.count()));
    ASSERT_TRUE(typed("KP_1", L"1 2 1 "));
}

// An order key and the next key as fast as xdotool types them, on a panel that pauses the
// mode around each action: every key acts, and the main tip never thinks it lost the
// keyboard (it did when the hide of the pause told it so after it had taken the keyboard
// back). F7 and F8 stand for Numpad 1 and 0: xdotool toggles Num Lock around keypad keys,
// a keypad key can then come back released as its navigation twin (Numpad 0 as Insert),
// stays down, and its next press is a repeat, which sends no order.
TEST_F(KeyboardTipScreen, TheKeyRightAfterAPausingActionActs) {
    const auto key = [](uint16_t code, uint8_t action) {
        TradeShortKey k;
        k.keyCode = code;
        k.action = action;
        return k;
    };
    Configs::getInstance().setTradeShortKeys({key(0x76, 1), key(0x77, 2)});  // F7 order, F8 cancel
    PausingPanel orders;
    TradeKeyboard& kb = TradeKeyboard::getInstance();
    kb.start(&orders);
    ASSERT_EQ(kb.tips().size(), 1u) << "one screen, one tip";
    const HWND tip = kb.tips()[0]->getHWND();
    ASSERT_TRUE(pumpUntil([&] { return keyboardIsOn(tip); }, 10s)) << "the tip never got the keyboard";

    const std::wstring all = L"1 2 1 2 1 2 ";
    bool lost = false;
    const auto done = [&] {
        lost = lost || kb.isFocusLost();
        return orders.actions == all;
    };
    runWhilePumping("xdotool key F7 F8 F7 F8 F7 F8", done, 10s);
    EXPECT_TRUE(pumpUntil(done, 10s)) << "the panel ran \""
                                      << std::string(orders.actions.begin(), orders.actions.end()) << "\"";
    EXPECT_FALSE(lost) << "the tip heard it lost the keyboard";
    EXPECT_TRUE(keyboardIsOn(tip));
}

}  // namespace
