// Keyboard mode headless, with monitors and keys injected and a test panel standing in
// for the keyboard order panel: which keys match (exact modifiers, repeats, the first
// of two records), one owner at a time, the tips on each monitor and what they say,
// pausing, stopping, taking the focus back, and a panel that goes while it owns the mode.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "TradeUI/DlgTrade/TradeKeyboard.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"
#include "tests/VXCtrl/BoxDriver.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr uint32_t kKp0 = 0xffb0, kKp1 = 0xffb1, kKpAdd = 0xffab, kF5 = 0xffc2, kF6 = 0xffc3;
constexpr uint32_t kControlL = 0xffe3, kShiftL = 0xffe1;

// Stands in for the keyboard order panel: records the actions it is asked to run.
class TestPanel : public VXUIBase, public TradeKeyboardOwner {
public:
    explicit TestPanel(VXUIBase* frame) : m_frame(frame) {}

    VXUIBase* keyboardFrame() override { return m_frame; }
    VXUIBase* keyboardView() override { return this; }
    void doKeyAction(const TradeShortKey& key) override {
        actions.push_back(key.action);
        if (onAction) onAction(key);
    }
    bool isKeyboardSwitchOn() const override { return switchOn; }
    void turnKeyboardSwitchOff() override {
        switchOn = false;
        ++switchedOff;
    }
    void repaintKeyboard() override { ++repaints; }

    std::vector<int> actions;
    std::function<void(const TradeShortKey&)> onAction;
    bool switchOn = true;
    int switchedOff = 0;
    int repaints = 0;

private:
    VXUIBase* m_frame;
};

TradeShortKey shortcut(uint16_t code, uint8_t mods, uint8_t action, char direction = 0, char offset = 0) {
    TradeShortKey k;
    k.keyCode = code;
    k.modifiers = mods;
    k.action = action;
    k.direction = direction;
    k.offsetFlag = offset;
    return k;
}

class KeyboardMode : public vxtest::BoxFixture {
public:
    KeyboardMode() {
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true},
                         {{1920, 0, 4480, 1440}, {1920, 0, 4480, 1400}, 144, false}});
        std::vector<TradeShortKey> keys;
        buildDefaultTradeShortKeys(keys);
        Configs::getInstance().setTradeShortKeys(keys);
    }
    void TearDown() override {
        kb.reset();
        Configs::getInstance().setTradeShortKeys({});
        BoxFixture::TearDown();
    }

    // Keys into the main tip, as the platform delivers them (the cases' tables call these).
    HWND mainTip() const { return kb.tips().empty() ? nullptr : kb.tips()[0]->getHWND(); }
    void key(uint32_t keyval, bool press, uint32_t mods = 0) {
        NativeKeyEvent e;
        e.keyval = keyval;
        e.press = press;
        e.modifiers = mods;
        hp->injectKey(mainTip(), e);
        hp->dispatchPending();
    }
    void tap(uint32_t keyval) {
        key(keyval, true);
        key(keyval, false);
    }
    bool tipsShown() const {
        for (const auto& tip : kb.tips())
            if (!tip->getHWND() || !UIPlatform::get().isWindowVisible(tip->getHWND())) return false;
        return !kb.tips().empty();
    }
    // Answers the next error box with 确定 and keeps its text.
    void answerErrorBox(std::wstring* text) {
        app->uiThread().post([this, text] {
            VXWnd* box = vxtest::topWnd(*hp);
            ASSERT_NE(box, nullptr);
            if (auto* body = dynamic_cast<DlgConfirmMultiLineBase*>(box->getRoot()))
                for (const auto& [p, n] : body->lines()) text->append(p, n);
        });
        vxtest::answerNextBox(*hp, L"确定");
    }

    TradeKeyboard& kb = TradeKeyboard::getInstance();
    VXUIBase frame;
};

TEST_F(KeyboardMode, TheDefaultShortcutsMatchOnlyWithoutModifiers) {
    TestPanel panel(&frame);
    kb.start(&panel);
    ASSERT_NE(mainTip(), nullptr);
    const struct {
        const char* keys;
        std::function<void()> press;
        std::vector<int> actions;
    } cases[] = {
        {"Numpad 1", [&] { tap(kKp1); }, {1}},
        {"Ctrl+Numpad 1",
         [&] {
             key(kControlL, true);
             tap(kKp1);
             key(kControlL, false);
         },
         {}},
        {"Shift+Numpad 1",
         [&] {
             key(kShiftL, true);
             tap(kKp1);
             key(kShiftL, false);
         },
         {}},
        // Held down: one order, however long the key repeats.
        {"Numpad 1 held",
         [&] {
             for (int i = 0; i < 4; ++i) key(kKp1, true);
             key(kKp1, false);
         },
         {1}},
        // Held down: the volume steps on every repeat.
        {"Numpad + held",
         [&] {
             for (int i = 0; i < 4; ++i) key(kKpAdd, true);
             key(kKpAdd, false);
         },
         {3, 3, 3, 3}},
        {"Numpad 0", [&] { tap(kKp0); }, {2}},
        {"F5, no shortcut", [&] { tap(kF5); }, {}},
        {"a release alone", [&] { key(kKp1, false); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        panel.actions.clear();
        c.press();
        EXPECT_EQ(panel.actions, c.actions);
    }
}

TEST_F(KeyboardMode, TheUsersShortcutsMatchExactlyAndTheFirstRecordWins) {
    const std::vector<TradeShortKey> keys = {
        shortcut(0, 0, 2),                          // no key: never runs
        shortcut(0x74, TradeShortKey::kCtrl, 7),    // Ctrl+F5
        shortcut(0x75, 0, 9), shortcut(0x75, 0, 10),  // F6 twice
    };
    const struct {
        const char* keys;
        std::vector<TradeShortKey> list;
        std::function<void(KeyboardMode&)> press;
        std::vector<int> actions;
    } cases[] = {
        {"Ctrl+F5", keys,
         [](KeyboardMode& t) {
             t.key(kControlL, true);
             t.tap(kF5);
             t.key(kControlL, false);
         },
         {7}},
        {"F5 without Ctrl", keys, [](KeyboardMode& t) { t.tap(kF5); }, {}},
        {"F6: the first record", keys, [](KeyboardMode& t) { t.tap(kF6); }, {9}},
        {"Numpad 1 not in the list", keys, [](KeyboardMode& t) { t.tap(kKp1); }, {}},
        {"an empty list", {}, [](KeyboardMode& t) { t.tap(kKp1); }, {}},
    };
    TestPanel panel(&frame);
    kb.start(&panel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Configs::getInstance().setTradeShortKeys(c.list);
        panel.actions.clear();
        c.press(*this);
        EXPECT_EQ(panel.actions, c.actions);
    }
}

TEST_F(KeyboardMode, OnePanelAtATimeOwnsTheMode) {
    TestPanel first(&frame), second(&frame);
    kb.start(&first);
    ASSERT_EQ(kb.owner(), &first);

    std::wstring said;
    answerErrorBox(&said);
    kb.start(&second);
    EXPECT_EQ(said, L"键盘下单只能开启一个");
    EXPECT_FALSE(second.switchOn);
    EXPECT_EQ(kb.owner(), &first);
    // The owner asking again is refused the same way and keeps the mode.
    said.clear();
    answerErrorBox(&said);
    kb.start(&first);
    EXPECT_EQ(said, L"键盘下单只能开启一个");
    EXPECT_EQ(kb.owner(), &first);
    first.switchOn = true;

    // The boxes took the keyboard; the main tip takes it back after its pause.
    hp->advanceClock(200);
    hp->dispatchPending();
    EXPECT_TRUE(tipsShown());
    tap(kKp1);
    EXPECT_EQ(first.actions, (std::vector<int>{1}));
    EXPECT_TRUE(second.actions.empty());

    // A panel without a frame: an unknown error and a record.
    kb.stop(&frame);
    TestPanel loose(nullptr);
    vxtest::AssertCounter asserts;
    said.clear();
    answerErrorBox(&said);
    kb.start(&loose);
    EXPECT_EQ(said, L"未知错误");
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_FALSE(loose.switchOn);
    EXPECT_EQ(kb.owner(), nullptr);
}

TEST_F(KeyboardMode, OneTipPerMonitorCentredOnItsTopEdge) {
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true},
                     {{1920, 0, 4480, 1440}, {1920, 0, 4480, 1400}, 144, false},
                     {{-1280, 200, 0, 1224}, {-1280, 200, 0, 1184}, 0, false}});
    TestPanel panel(&frame);
    kb.start(&panel);
    ASSERT_EQ(kb.tips().size(), 3u);
    const RECT expected[] = {{770, 0, 1150, 26}, {2915, 0, 3485, 39}, {-830, 200, -450, 226}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RECT at{};
        ASSERT_TRUE(UIPlatform::get().getWindowRect(kb.tips()[i]->getHWND(), &at));
        EXPECT_EQ(at, expected[i]);
        EXPECT_TRUE(UIPlatform::get().isTopmost(kb.tips()[i]->getHWND()));
    }
    EXPECT_NE(dynamic_cast<TradeKeyboardTipWndMain*>(kb.tips()[0].get()), nullptr);
    EXPECT_EQ(dynamic_cast<TradeKeyboardTipWndMain*>(kb.tips()[1].get()), nullptr);
    EXPECT_EQ(UIPlatform::get().getFocus(), mainTip()) << "the first monitor's tip holds the keyboard";
}

TEST_F(KeyboardMode, TheTipsSayWhichShortcutRanLast) {
    TestPanel panel(&frame);
    kb.start(&panel);
    EXPECT_EQ(std::wstring(kb.tipText()), L"键盘下单：(已启动)");
    tap(kKp0);
    EXPECT_EQ(kb.handledCount(), 1u);
    EXPECT_EQ(std::wstring(kb.tipText()), L"键盘下单：(已启动) 撤全部");
    tap(kKp1);
    EXPECT_EQ(std::wstring(kb.tipText()), L"键盘下单：(已启动) 发出报单买开仓");
    // The painted tip shows it too: the band is not all background.
    hp->dispatchPending();
    cairo_surface_t* s = hp->surface(mainTip());
    ASSERT_NE(s, nullptr);
    const uint32_t background = vxtest::pixel(s, 1, 1);
    bool text = false;
    for (int x = 0; x < cairo_image_surface_get_width(s) && !text; ++x)
        for (int y = 0; y < cairo_image_surface_get_height(s) && !text; ++y)
            text = vxtest::pixel(s, x, y) != background;
    EXPECT_TRUE(text);

    // Stopping starts the count again.
    kb.stop(&frame);
    kb.start(&panel);
    EXPECT_EQ(std::wstring(kb.tipText()), L"键盘下单：(已启动)");
}

TEST_F(KeyboardMode, PausedKeysDoNothing) {
    TestPanel panel(&frame);
    kb.start(&panel);
    kb.pause();
    EXPECT_FALSE(tipsShown());
    tap(kKp1);
    EXPECT_TRUE(panel.actions.empty());
    kb.resume();
    EXPECT_TRUE(tipsShown());
    EXPECT_EQ(UIPlatform::get().getFocus(), mainTip());
    tap(kKp1);
    EXPECT_EQ(panel.actions, (std::vector<int>{1}));
}

TEST_F(KeyboardMode, StoppingEndsTheModeForTheOwnerOnly) {
    TestPanel panel(&frame);
    VXUIBase otherFrame;
    kb.start(&panel);
    tap(kKp0);
    // Another frame: a record, nothing else.
    vxtest::AssertCounter asserts;
    kb.stop(&otherFrame);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(kb.owner(), &panel);

    // The main frame's menu: the owner's switch goes off.
    kb.stop(nullptr);
    EXPECT_EQ(kb.owner(), nullptr);
    EXPECT_FALSE(panel.switchOn);
    EXPECT_EQ(kb.handledCount(), 0u);
    EXPECT_FALSE(UIPlatform::get().isWindowVisible(mainTip()));
    tap(kKp1);
    EXPECT_EQ(panel.actions, (std::vector<int>{2}));

    // The owner's own stop leaves its switch to it; a switch already off is a record.
    panel.switchOn = true;
    kb.start(&panel);
    kb.stop(&frame);
    EXPECT_TRUE(panel.switchOn);
    panel.switchOn = false;
    kb.start(&panel);
    vxtest::AssertCounter off;
    kb.stop(nullptr);
    EXPECT_EQ(off.delta(), 1u);
    EXPECT_EQ(kb.owner(), nullptr);
}

TEST_F(KeyboardMode, AnActionThatEndsTheModeLeavesNothingCounted) {
    TestPanel panel(&frame);
    panel.onAction = [&](const TradeShortKey& k) {
        if (k.action == 2) kb.stop(&frame);
    };
    kb.start(&panel);
    tap(kKp0);
    EXPECT_EQ(kb.owner(), nullptr);
    EXPECT_EQ(kb.handledCount(), 0u);
    kb.start(&panel);
    EXPECT_EQ(std::wstring(kb.tipText()), L"键盘下单：(已启动)");
}

TEST_F(KeyboardMode, APanelDestroyedWhileItOwnsTheModeHearsNoMoreKeys) {
    auto panel = std::make_unique<TestPanel>(&frame);
    kb.start(panel.get());
    tap(kKp1);
    panel.reset();
    EXPECT_EQ(kb.owner(), nullptr);
    EXPECT_FALSE(tipsShown());
    // Keys to the tip reach nobody (under the address sanitizer, a dead panel would).
    tap(kKp1);
    TestPanel next(&frame);
    kb.start(&next);
    EXPECT_EQ(kb.owner(), &next);
    tap(kKp1);
    EXPECT_EQ(next.actions, (std::vector<int>{1}));
}

TEST_F(KeyboardMode, TheMainTipTakesTheFocusBackAfterAPause) {
    TestPanel panel(&frame);
    kb.start(&panel);
    vxtest::RecView otherRoot(&log, "other");
    VXWnd other(L"another window", &otherRoot);
    ASSERT_TRUE(other.show(0));
    UIPlatform::get().setFocus(other.getHWND());
    hp->dispatchPending();
    EXPECT_TRUE(kb.isFocusLost());
    EXPECT_FALSE(tipsShown());
    hp->advanceClock(199);
    hp->dispatchPending();
    EXPECT_FALSE(tipsShown());
    hp->advanceClock(1);
    hp->dispatchPending();
    EXPECT_TRUE(tipsShown());
    EXPECT_FALSE(kb.isFocusLost());
    EXPECT_EQ(UIPlatform::get().getFocus(), mainTip());
    tap(kKp1);
    EXPECT_EQ(panel.actions, (std::vector<int>{1}));

    // Paused, the focus going elsewhere is not taken back.
    kb.pause();
    UIPlatform::get().setFocus(other.getHWND());
    hp->advanceClock(2000);
    hp->dispatchPending();
    EXPECT_FALSE(tipsShown());
}

// A key can reach the main tip after it heard it lost the keyboard: typed while it held
// it, read after the focus-out. Dropped, the cancel typed right after an order was lost;
// a pause still silences it.
TEST_F(KeyboardMode, AKeyTheMainTipHearsWhileItWaitsToTakeTheKeyboardBackRuns) {
    const struct {
        const char* name;
        bool paused;
        std::vector<int> actions;
    } cases[] = {
        {"waiting to take it back", false, {2}},
        {"waiting, and paused", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPanel panel(&frame);
        kb.start(&panel);
        ASSERT_EQ(UIPlatform::get().getFocus(), mainTip());
        // The focus went to no window of this program: keys still arrive where typed.
        UIPlatform::get().setFocus(nullptr);
        hp->dispatchPending();
        ASSERT_TRUE(kb.isFocusLost());
        if (c.paused) kb.pause();
        tap(kKp0);
        EXPECT_EQ(panel.actions, c.actions);
        kb.stop(nullptr);
    }
}

// A screen that reports no monitor at all.
class NoMonitorPlatform : public HeadlessPlatform {
public:
    std::vector<MonitorInfo> monitors() const override { return {}; }
};

TEST_F(KeyboardMode, WithoutAnyMonitorTheModeRunsWithoutTipsAndSaysSo) {
    app.reset();
    auto p = std::make_unique<NoMonitorPlatform>();
    hp = p.get();
    UIPlatform::install(std::move(p));
    app = std::make_unique<vxtest::TestApp>();
    ASSERT_EQ(app->init(), 0);
    TestPanel panel(&frame);
    vxtest::LogCapture records;
    kb.start(&panel);
    EXPECT_EQ(records.count("no monitor"), 1u) << records.text();
    EXPECT_EQ(kb.owner(), &panel);
    EXPECT_TRUE(kb.tips().empty());
    kb.stop(nullptr);
    EXPECT_EQ(kb.owner(), nullptr);
    EXPECT_FALSE(panel.switchOn);
}

}  // namespace
