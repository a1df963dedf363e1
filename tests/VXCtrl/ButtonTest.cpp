// Buttons, radio groups, labels and the captcha, driven through the headless platform.

#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "VXCtrl/Controls/ButtonKinds.h"
#include "VXCtrl/Controls/VXCaptcha.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

struct Clicks : VXButtonView::INotify {
    std::vector<VXButtonView*> got;
    void onButtonClicked(VXButtonView* b) override { got.push_back(b); }
};

using TextButton = VXButtonText<ButtonBorderRadiusView>;

class ButtonTest : public vxtest::UIFixture {
protected:
    ButtonTest() : wnd(L"buttons", &root) {
        button = root.addNewChild<TextButton>(&root, &clicks);
        button->setText(L"下单");
        other = root.addNewChild<vxtest::RecView>(&log, "other");
        EXPECT_TRUE(wnd.show(0));
        root.setRect({0, 0, 300, 200});
        button->setRect({10, 10, 90, 36});
        other->setRect({150, 10, 250, 36});
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    // Dispatching straight after the injected event lets a test look at the button's state between
    // two steps.
    void press(POINT pt) { hp->injectButton(h(), NativeButtonKind::Press, 1, pt), hp->dispatchPending(); }
    void release(POINT pt) { hp->injectButton(h(), NativeButtonKind::Release, 1, pt), hp->dispatchPending(); }
    void move(POINT pt) { hp->injectMotion(h(), pt), hp->dispatchPending(); }
    HWND h() { return wnd.getHWND(); }

    // The order of these members matters: buttons are given the address of clicks and the window
    // that of root, so both must be built earlier and destroyed later than what refers to them.
    Clicks clicks;
    VXUIBase root;
    VXWnd wnd;
    TextButton* button = nullptr;
    vxtest::RecView* other = nullptr;
};

TEST_F(ButtonTest, ReleasingInsideClicksButLeavingCancels) {
    struct Case {
        const char* how;
        // The button covers 10 to 90 across and 10 to 36 down, so (200, 100) is outside. The third
        // path ends inside yet expects no click: leaving gives up the press, and coming back
        // doesn't revive it.
        std::vector<POINT> path;  // moves between press (first) and release (last)
        size_t clicks;
    } cases[] = {
        {"press and release inside", {{20, 20}, {22, 22}}, 1},
        {"press, leave, release outside", {{20, 20}, {200, 100}, {200, 100}}, 0},
        {"press, leave, come back, release inside", {{20, 20}, {200, 100}, {30, 20}, {30, 20}}, 0},
    };
    for (const Case& c : cases) {
        clicks.got.clear();
        move(c.path.front());
        press(c.path.front());
        EXPECT_TRUE(button->isPressed()) << c.how;
        // Moves through the points between first and last; with two points the loop is empty.
        // Writing i + 1 on the left avoids subtracting from an unsigned size.
        for (size_t i = 1; i + 1 < c.path.size(); ++i) move(c.path[i]);
        move(c.path.back());
        release(c.path.back());
        EXPECT_EQ(clicks.got.size(), c.clicks) << c.how;
        EXPECT_FALSE(button->isPressed()) << c.how;
    }
}

TEST_F(ButtonTest, ReturnClicksTheFocusedButtonAndDropsTheFocus) {
    ASSERT_TRUE(button->setFocus());
    NativeKeyEvent e;
    e.keyval = 0xff0d;
    // A key press without its release is enough for the click, unlike the mouse, where the release
    // decides.
    hp->injectKey(h(), e);
    hp->dispatchPending();
    EXPECT_EQ(clicks.got, std::vector<VXButtonView*>{button});
    EXPECT_EQ(wnd.getFocusView(), nullptr);
}

TEST_F(ButtonTest, StateChoosesColoursFallingBackToNormal) {
    ButtonStyle s;
    s.background = VXColor(1, 1, 1);
    s.text = VXColor(2, 2, 2);
    s.bkPressed = VXColor(3, 3, 3);
    button->setButtonStyle(&s);
    // The getters take the style as an argument, so a colour set in s later, such as bkDisabled,
    // counts at the next call.
    EXPECT_EQ(button->getBkColor(s), s.background);
    button->disable();  // no disabled background: the normal one
    EXPECT_EQ(button->getBkColor(s), s.background);
    button->enable();
    move({20, 20});  // under the mouse without a hot text colour: the normal text
    EXPECT_TRUE(button->isHot());
    EXPECT_EQ(button->getTextColor(s), s.text);
    press({20, 20});
    EXPECT_EQ(button->getBkColor(s), s.bkPressed);
    s.bkDisabled = VXColor(4, 4, 4);
    // The mouse button is still down from the press above, so both states compete for the
    // background here.
    button->disable();  // disabled wins over pressed
    EXPECT_EQ(button->getBkColor(s), s.bkDisabled);
}

TEST_F(ButtonTest, BorderedButtonFramesItselfEvenWhenItsStyleHasNoFrameColour) {
    ButtonStyle framed = getCurrentTheme()->button;
    framed.frame = VXColor(200, 0, 0);
    ButtonStyle plain = getCurrentTheme()->button;  // no frame colours, as most buttons keep
    plain.border = VXColor(0, 0, 200);
    plain.disabledBorder = VXColor(0, 200, 0);
    struct Case {
        const char* how;
        const ButtonStyle* style;
        bool disabled;
        // The expected pixel is opaque ARGB, where 200 is 0xC8: (200, 0, 0) becomes 0xFFC80000. It
        // is read at (10, 23), the button's left column, halfway between its top at 10 and its
        // bottom at 36.
        uint32_t edge;
    } cases[] = {
        {"its own frame colour", &framed, false, 0xFFC80000u},
        {"no frame colour: the theme's stroke", &plain, false, 0xFF0000C8u},
        {"no frame colour, disabled: the disabled stroke", &plain, true, 0xFF00C800u},
    };
    for (const Case& c : cases) {
        button->setButtonStyle(c.style);
        // The same button serves all cases, so its state is set both ways instead of being left
        // over from the case before.
        c.disabled ? button->disable() : button->enable();
        root.repaint();
        hp->dispatchPending();
        // The middle of the left edge, away from the rounded corners.
        EXPECT_EQ(vxtest::pixel(hp->surface(h()), 10, 23), c.edge) << c.how;
    }
}

TEST_F(ButtonTest, CheckedRadioLooksPressedAndSelectingTwiceDoesNothing) {
    VXRadioGroup group;
    auto* a = root.addNewChild<VXButtonText<VXButtonRadioView>>(&root, &clicks, &group);
    auto* b = root.addNewChild<VXButtonText<VXButtonRadioView>>(&root, &clicks, &group);
    a->setRect({10, 50, 90, 76});
    b->setRect({100, 50, 180, 76});
    const ButtonStyle& s = getCurrentTheme()->radio;
    a->setButtonStyle(&s);
    EXPECT_EQ(a->getTextColor(s), s.text);
    EXPECT_TRUE(group.select(a));
    EXPECT_TRUE(a->isChecked());
    // Checked and pressed are separate states. A checked radio borrows the pressed text and frame
    // colours while isPressed stays false.
    EXPECT_FALSE(a->isPressed());
    EXPECT_EQ(a->getTextColor(s), s.textPressed);
    EXPECT_EQ(a->getFrameColor(s), s.framePressed);
    // Works off the repaint caused by the first selection; otherwise its dirty area would still be
    // there and hide whether the second one added any.
    hp->dispatchPending();
    EXPECT_FALSE(group.select(a));
    EXPECT_TRUE(hp->dirtyRects(h()).empty());  // nothing repainted
    // A click selects and then tells the listener.
    move({120, 60});
    press({120, 60});
    release({120, 60});
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(clicks.got.back(), b);
    // The group is local and ends before the fixture's root, which still holds the two radios, so
    // it is cleared while they all exist.
    group.clear();
}

TEST_F(ButtonTest, CheckBoxFlipsBeforeTheListenerHears) {
    auto* box = root.addNewChild<VXButtonText<VXCheckBoxView>>(&root, &clicks);
    box->setRect({10, 100, 120, 126});
    move({15, 110});
    press({15, 110});
    release({15, 110});
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(clicks.got.back(), box);
    // Its size makes room for the box: the text, then as wide again as it is high.
    TextButton* plain = root.addNewChild<TextButton>(&root, nullptr);
    // A plain button with the same text is the yardstick: if it measures 30 × 16, the check box
    // must be 46 wide.
    plain->setText(L"下单");
    box->setText(L"下单");
    const SIZE text = plain->getSize(0, 0);
    // With a width of zero, the comparison below could hold without any text being measured.
    ASSERT_GT(text.cx, 0);
    EXPECT_EQ(box->getSize(0, 0).cx, text.cx + text.cy);
}

TEST_F(ButtonTest, CaptchaShowsFourDigitsAndAPressAsksForANewCode) {
    struct Case {
        uint32_t code;
        const wchar_t* text;
    } cases[] = {{7, L"0007"}, {0, L"0000"}, {4821, L"4821"}, {12345, L"2345"}};
    // Short codes are padded with zeros on the left, and of longer ones the last four digits
    // remain: 12345 shows as 2345.
    for (const Case& c : cases) EXPECT_EQ(VXCaptcha::format(c.code), c.text);
    auto* captcha = root.addNewChild<VXCaptcha>(&root);
    captcha->setRect({10, 150, 90, 176});
    int asked = 0;
    captcha->setOnNewCode([&] { ++asked; });
    move({20, 160});
    press({20, 160});
    // The press alone asks for the code; no release has been sent.
    EXPECT_EQ(asked, 1);
    captcha->newCode();
    // The code itself can't be foreseen, so its range is checked: below 10000 it fits the four
    // digits shown.
    EXPECT_LT(captcha->getCode(), 10000u);
}

TEST_F(ButtonTest, LabelSizeIsItsTextInItsFont) {
    auto* label = root.addNewChild<VXLabelText<0x824>>(&root);
    label->setText(L"合约代码");
    // The expected size is measured directly with the label's own font at 96 DPI, so the test
    // holds whatever font is installed.
    const SIZE want = label->labelStyle()->font.getFont(96)->getTextSize(L"合约代码");
    EXPECT_EQ(label->getSize(0, 0), want);
    // A height of 0 asks for the measured one, while a given height of 30 is returned as it is.
    EXPECT_EQ(label->getSize(0, 30).cy, 30);
}

}  // namespace
