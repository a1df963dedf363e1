// The keyboard order panel headless, in a window of its own, with the default
// shortcuts typed into keyboard mode's main tip: what each key and each button
// sends through the order gate and under which log type, the price buttons,
// when the mode pauses, stops or refuses to start, and a panel destroyed while
// it holds the mode.

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Halvane/Logs/LogTypes.h"
#include "OrderFormFixture.h"
#include "TradeUI/DlgTrade/DlgTradeKeyboard.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"
#include "VXCtrl/VXWnd.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace keyboardorder {
namespace {

using Recording = orderform::RecordingForm<DlgSubTradeKeyboard>;
using Frame = DlgTradeKeyboardT<Recording>;

constexpr uint32_t kKp0 = 0xffb0, kKp1 = 0xffb1, kKp2 = 0xffb2, kKp3 = 0xffb3, kKp4 = 0xffb4, kKp5 = 0xffb5,
                   kKp6 = 0xffb6, kKp8 = 0xffb8, kKpAdd = 0xffab, kKpSubtract = 0xffad, kKpDecimal = 0xffae;

class KeyboardOrder : public orderform::OrderFormFixture<Frame> {
public:
    void SetUp() override {
        OrderFormFixture::SetUp();
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true}});
        settings(R"({"t10":false,"t8":false})");
        std::vector<TradeShortKey> keys;
        buildDefaultTradeShortKeys(keys);
        Configs::getInstance().setTradeShortKeys(keys);
        book(ag, 3499, 3500, 10, 10, /*last*/ 3498);
    }
    void TearDown() override {
        closeWindow();
        kb.reset();
        Configs::getInstance().setTradeShortKeys({});
        OrderFormFixture::TearDown();
    }

    // The panel on the account with ag selected, shown in a window of w × h
    // (96-DPI units).
    Frame& show(int w = 900, int h = 380) {
        open(ag);
        wnd = std::make_unique<VXWnd>(L"keyboard", 0u, frame.get());
        const int dpi = static_cast<int>(hp->getDpiForSystem());
        wnd->show(nullptr, RECT{100, 100, 100 + w * dpi / 96, 100 + h * dpi / 96}, 0);
        const float s = wnd->getScaleX();
        frame->setRect({0, 0, static_cast<int>(w * s), static_cast<int>(h * s)});
        hp->dispatchPending();
        return *frame;
    }
    void closeWindow() {
        if (!wnd) return;
        wnd->destroyWnd();
        hp->dispatchPending();
        wnd.reset();
    }
    // A click on the panel's "启动" switch, as the user gives it.
    void clickSwitch(Frame& f) {
        const RECT r = f.subPanel().keyboardSwitch().getRect();
        vxtest::clickAt(*hp, f.getWnd()->getHWND(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        hp->dispatchPending();
    }
    HWND mainTip() const { return kb.tips().empty() ? nullptr : kb.tips()[0]->getHWND(); }
    bool tipsShown() const {
        return mainTip() && UIPlatform::get().isWindowVisible(mainTip());
    }
    // Keys into the main tip, as the platform delivers them.
    void key(uint32_t keyval, bool press) {
        NativeKeyEvent e;
        e.keyval = keyval;
        e.press = press;
        hp->injectKey(mainTip(), e);
        hp->dispatchPending();
    }
    void tap(uint32_t keyval) {
        key(keyval, true);
        key(keyval, false);
    }

    TradeKeyboard& kb = TradeKeyboard::getInstance();
    std::unique_ptr<VXWnd> wnd;
};

// Ask 3500, bid 3499, last 3498, no decimals: the buying buttons take the buy
// price, the selling ones the sell price, and the types without a side give
// all four one.
TEST_F(KeyboardOrder, PriceButtonsFollowThePriceType) {
    struct Case {
        const char* name;
        std::function<void(Recording&)> set;
        const wchar_t *buy, *sell;
    } cases[] = {
        {"counter", [](Recording& f) { f.setPriceType(2); }, L"3500", L"3499"},
        {"market: none", [](Recording& f) { f.setPriceType(1); }, L"--", L"--"},
        {"latest on all four", [](Recording& f) { f.setPriceType(5); }, L"3498", L"3498"},
        {"typed on all four", [](Recording& f) { f.priceCombo().setTypedPrice(3510); }, L"3510", L"3510"},
    };
    open(ag);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(form());
        EXPECT_EQ(form().buyOpenButton().priceText(), c.buy);
        EXPECT_EQ(form().closeShortButton().priceText(), c.buy);
        EXPECT_EQ(form().sellOpenButton().priceText(), c.sell);
        EXPECT_EQ(form().closeLongButton().priceText(), c.sell);
    }
    quotes.clear();
    form().setPriceType(2);
    EXPECT_EQ(form().buyOpenButton().value(), kNoButtonPrice) << "no quote, no price";
}

// Each default shortcut on a panel without positions, from a fresh form
// (after `before`): what it sends (direction, offset, price, log type) or
// says, or what it changes in the form.
TEST_F(KeyboardOrder, TheDefaultShortcutsRunTheirActions) {
    using Set = std::function<void(KeyboardOrder&)>;
    struct Case {
        const char* name;
        Set before;
        std::vector<uint32_t> keys;
        std::vector<std::string> sent;  // "direction offset price log"
        std::wstring box;
        std::function<void(Recording&)> check;
    } cases[] = {
        {"Numpad 1 buys to open at 买多", nullptr, {kKp1}, {"0 0 3500 3323"}, L"", nullptr},
        {"Numpad 4 sells to open at 卖空", nullptr, {kKp4}, {"1 0 3499 3323"}, L"", nullptr},
        {"Numpad 5 without a short", nullptr, {kKp5}, {}, L"该合约卖持仓为空", nullptr},
        {"Numpad 2 without a long", nullptr, {kKp2}, {}, L"该合约买持仓为空", nullptr},
        {"no quote", [](KeyboardOrder& t) { t.quotes.clear(); t.form().updatePrice(); }, {kKp1}, {}, L"获取价格失败",
         nullptr},
        {"a volume of 0", [](KeyboardOrder& t) { t.form().volumeEdit().edit().setText(L"0"); }, {kKp1}, {},
         L"数量：不能小于1", nullptr},
        {"Numpad + and + and -", nullptr, {kKpAdd, kKpAdd, kKpSubtract}, {}, L"",
         [](Recording& f) { EXPECT_EQ(f.readVolume(), 2); }},
        {"Numpad 3: 挂单价", nullptr, {kKp3}, {}, L"", [](Recording& f) { EXPECT_EQ(f.priceType(), 4); }},
        {"Numpad 3 then 6: 对手价 again", nullptr, {kKp3, kKp6}, {}, L"",
         [](Recording& f) { EXPECT_EQ(f.priceType(), 2); }},
        {"Numpad 0 with nothing to cancel", nullptr, {kKp0}, {}, L"当前合约无可撤委托", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame& f = show();
        clickSwitch(f);
        ASSERT_EQ(kb.owner(), &f.subPanel());
        if (c.before) c.before(*this);
        seen.clear();
        answerBoxes({L"确定"});
        for (uint32_t k : c.keys) tap(k);
        std::vector<std::string> sent;
        for (const orderform::Started& s : form().started)
            sent.push_back(std::string(1, s.order.direction) + " " + s.order.offsetFlag + " " +
                           std::to_string(static_cast<int>(s.order.price)) + " " + std::to_string(s.logType));
        EXPECT_EQ(sent, c.sent);
        if (c.box.empty()) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].text, c.box);
        }
        if (c.check) c.check(form());
        EXPECT_FALSE(kb.isPaused()) << "each action leaves the mode running";
        closeWindow();
        kb.reset();
        book(ag, 3499, 3500, 10, 10, 3498);
    }
}

// The over-price cycles 0 → 1 → 2 → 3 → 4 → 0; a value beyond 3 wraps to 0.
TEST_F(KeyboardOrder, NumpadDecimalCyclesTheOverPrice) {
    Frame& f = show();
    clickSwitch(f);
    std::vector<std::wstring> shown;
    for (int i = 0; i < 5; ++i) {
        tap(kKpDecimal);
        shown.push_back(form().overPriceEdit().edit().getText());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"0"}));
    form().overPriceEdit().setInt(9);
    tap(kKpDecimal);
    EXPECT_EQ(form().overPriceEdit().edit().getText(), L"0");
}

// The order a key sends is the one a click on the same button sends, every
// field as the form shows it; only the log type tells them apart. Held down,
// the key sends one order.
TEST_F(KeyboardOrder, AKeyAndAClickSendTheSameOrder) {
    Frame& f = show();
    form().volumeEdit().setInt(3);
    form().overPriceEdit().setInt(2);
    form().onButtonClicked(&form().buyOpenButton());
    ASSERT_EQ(form().started.size(), 1u);
    form().volumeEdit().setInt(3);
    form().overPriceEdit().setInt(2);
    clickSwitch(f);
    for (int i = 0; i < 4; ++i) key(kKp1, true);  // auto-repeat
    key(kKp1, false);
    ASSERT_EQ(form().started.size(), 2u);
    const orderform::Started &click = form().started[0], &press = form().started[1];
    EXPECT_EQ(click.logType, kLogUserKeyboardOrderClick);
    EXPECT_EQ(press.logType, kLogUserKeyboardOrderKey);
    for (const orderform::Started* s : {&click, &press}) {
        EXPECT_EQ(s->order.direction, '0');
        EXPECT_EQ(s->order.offsetFlag, '0');
        EXPECT_EQ(s->order.price, 3500);
        EXPECT_EQ(s->order.volume, 3);
        EXPECT_EQ(s->order.overPriceTicks, 2);
        EXPECT_EQ(s->order.hedgeFlag, form().hedgeFlag());
        EXPECT_EQ(s->order.priceType, PriceType::Counter);
        EXPECT_EQ(s->order.timeCondition, '3');
        EXPECT_EQ(s->order.volumeCondition, '1');
    }
}

// "t10": false sends without a box; true asks, and only 确定 sends. The mode
// is paused while the box is open, so keys typed meanwhile send nothing.
TEST_F(KeyboardOrder, T10DecidesWhetherTheOrderIsConfirmed) {
    struct Case {
        const char* t10;
        std::vector<std::wstring> answers;
        size_t sent;
    } cases[] = {{"false", {}, 1}, {"true", {L"取消"}, 0}, {"true", {L"确定"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.t10) + (c.answers.empty() ? "" : " answered"));
        settings(std::string(R"({"t10":)") + c.t10 + "}");
        Frame& f = show();
        clickSwitch(f);
        seen.clear();
        bool pausedInBox = false, tipsInBox = true;
        m_boxes.onBox = [&](VXWnd&) {
            pausedInBox = kb.isPaused();
            tipsInBox = tipsShown();
            // Typed while the box is open, taken by the box's own loop: the
            // mode is paused, so they send nothing.
            NativeKeyEvent e;
            e.keyval = kKp4;
            e.press = true;
            hp->injectKey(mainTip(), e);
            e.press = false;
            hp->injectKey(mainTip(), e);
        };
        answerBoxes(c.answers);
        tap(kKp1);
        m_boxes.onBox = nullptr;
        EXPECT_EQ(form().started.size(), c.sent);
        ASSERT_EQ(seen.size(), c.answers.size());
        if (!c.answers.empty()) {
            EXPECT_EQ(seen[0].title, L"下单确认：开仓");
            EXPECT_TRUE(pausedInBox);
            EXPECT_FALSE(tipsInBox);
        }
        EXPECT_FALSE(kb.isPaused());
        EXPECT_TRUE(tipsShown());
        closeWindow();
        kb.reset();
    }
}

// While a field of the form has the keyboard the mode pauses (tips hidden,
// keys go to the field); leaving it resumes. Numpad 8 itself moves the focus
// into the volume edit with its text selected.
TEST_F(KeyboardOrder, AFocusedFieldPausesTheMode) {
    Frame& f = show();
    clickSwitch(f);
    ASSERT_TRUE(tipsShown());
    EXPECT_FALSE(hp->isImeEnabled(mainTip())) << "letters reach the shortcuts, never composed";
    form().volumeEdit().setFocus();
    EXPECT_TRUE(kb.isPaused());
    EXPECT_FALSE(tipsShown());
    form().volumeEdit().edit().killFocus();
    EXPECT_FALSE(kb.isPaused());
    EXPECT_TRUE(tipsShown());

    tap(kKp8);
    EXPECT_TRUE(form().volumeEdit().edit().hasFocus());
    EXPECT_TRUE(kb.isPaused());
    form().volumeEdit().edit().killFocus();
    for (VXUIBase* field : {static_cast<VXUIBase*>(&form().priceCombo().edit()),
                            static_cast<VXUIBase*>(&form().codeCombo().edit())}) {
        field->setFocus();
        EXPECT_TRUE(kb.isPaused());
        field->killFocus();
        EXPECT_FALSE(kb.isPaused());
    }
    // With the switch off a field's focus leaves the mode alone.
    clickSwitch(f);
    ASSERT_EQ(kb.owner(), nullptr);
    form().volumeEdit().setFocus();
    EXPECT_FALSE(kb.isPaused());
}

// Trading switched off (the account logged out) turns the switch off and
// ends the mode; the switch is then disabled.
TEST_F(KeyboardOrder, LoggingOutEndsTheMode) {
    Frame& f = show();
    clickSwitch(f);
    ASSERT_TRUE(form().keyboardSwitch().isChecked());
    account->setLogined(false);
    f.onUserWndMsg(kMsgAccLoggedOut, nullptr);
    EXPECT_FALSE(form().keyboardSwitch().isChecked());
    EXPECT_TRUE(form().keyboardSwitch().isDisabled());
    EXPECT_EQ(kb.owner(), nullptr);
    EXPECT_FALSE(tipsShown());
    tap(kKp1);
    EXPECT_TRUE(form().started.empty());
}

// One panel in the process runs the mode: a second one's switch says so and
// goes off again, and the first keeps the mode.
TEST_F(KeyboardOrder, ASecondPanelCannotStartTheMode) {
    Frame& first = show();
    clickSwitch(first);
    Frame second;
    VXWnd other(L"second", 0u, &second);
    other.show(nullptr, RECT{100, 500, 1000, 880}, 0);
    second.setRect({0, 0, 900, 380});
    second.setGroupSelAccGroup(SelAccGroup(account));
    SelItemKey item;
    item.kind = SelItemKey::KindCode;
    item.code = ag;
    second.setSelItemKey(item);
    hp->dispatchPending();
    seen.clear();
    answerBoxes({L"确定"});
    clickSwitch(second);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"键盘下单只能开启一个");
    EXPECT_FALSE(second.subPanel().keyboardSwitch().isChecked());
    EXPECT_EQ(kb.owner(), &first.subPanel());
    other.destroyWnd();
    hp->dispatchPending();
    EXPECT_EQ(kb.owner(), &first.subPanel()) << "the refused panel ends nobody's mode";
}

// A panel destroyed while it runs the mode leaves it first: keys that reach
// the tip afterwards find no owner (under the address sanitizer, no read of
// the panel that went).
TEST_F(KeyboardOrder, APanelDestroyedWhileRunningTakesNoMoreKeys) {
    Frame& f = show();
    clickSwitch(f);
    ASSERT_EQ(kb.owner(), &f.subPanel());
    const HWND tip = mainTip();
    closeWindow();
    frame.reset();
    EXPECT_EQ(kb.owner(), nullptr);
    NativeKeyEvent e;
    e.keyval = kKp1;
    e.press = true;
    hp->injectKey(tip, e);
    hp->dispatchPending();
    EXPECT_EQ(kb.handledCount(), 0u);
}

// Running and not paused: the panel lies on the light fill; paused, plain.
TEST_F(KeyboardOrder, TheRunningModeTintsThePanel) {
    Frame& f = show();
    const RECT r = form().getRect();
    const POINT inside{r.right - 4, r.bottom - 4};
    const auto pixel = [&] {
        f.repaint();
        hp->dispatchPending();
        return vxtest::pixel(hp->surface(wnd->getHWND()), inside.x, inside.y);
    };
    const uint32_t plain = pixel();
    clickSwitch(f);
    EXPECT_EQ(pixel(), 0xffffebe0u) << "RGB(255, 235, 224)";
    form().pauseKeyboard(true);
    EXPECT_EQ(pixel(), plain);
}

// Pictures at 96 and 144 DPI against tests/TradeUI/DlgTrade/golden
// (VX_UPDATE_GOLDEN=1 rewrites them): wide, narrow, and wide with the mode
// running.
class KeyboardPicture : public KeyboardOrder, public ::testing::WithParamInterface<std::tuple<uint32_t, const char*>> {};

TEST_P(KeyboardPicture, MatchesTheReference) {
    const auto [dpi, variant] = GetParam();
    const std::string kind = variant;
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    MainThemes::release(theme);
    MainThemes::load(theme, "/nonexistent/Themes.json");
    Frame& f = kind == "narrow" ? show(600, 560) : show();
    if (kind == "running") clickSwitch(f);
    f.repaint();
    hp->dispatchPending();
    EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd->getHWND()), "keyboard-" + kind + "-" + std::to_string(dpi), 8));
}

// One instantiation a picture, each in a process of its own as its reference
// was made (the account combo's text depends on what earlier tests leave).
INSTANTIATE_TEST_SUITE_P(Wide96, KeyboardPicture, ::testing::Values(std::make_tuple(96u, "wide")));
INSTANTIATE_TEST_SUITE_P(Narrow96, KeyboardPicture, ::testing::Values(std::make_tuple(96u, "narrow")));
INSTANTIATE_TEST_SUITE_P(Running96, KeyboardPicture, ::testing::Values(std::make_tuple(96u, "running")));
INSTANTIATE_TEST_SUITE_P(Wide144, KeyboardPicture, ::testing::Values(std::make_tuple(144u, "wide")));
INSTANTIATE_TEST_SUITE_P(Narrow144, KeyboardPicture, ::testing::Values(std::make_tuple(144u, "narrow")));
INSTANTIATE_TEST_SUITE_P(Running144, KeyboardPicture, ::testing::Values(std::make_tuple(144u, "running")));

}  // namespace
}  // namespace keyboardorder
