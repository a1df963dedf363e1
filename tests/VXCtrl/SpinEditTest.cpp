// Spin edits on the headless platform: layout, stepping by buttons, keys and the
// wheel at the range's edges (also bounds off the step's grid), typed keys shown as
// typed, what is reported, and the caret kept in the edit.

#include <string>

#include "Include/VXFunctions.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/TypingSupport.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "VXCtrl/Controls/VXSpinEdit.h"

namespace {

// Checks a spin edit by the text its inner edit shows and by how many changes it reports to a
// counting listener. Input takes two routes: type and key call the edit's handlers directly, while
// clickAt and vxtest::typeKeys go through the headless platform and the window. The stepping tests
// first set the bounds and enter a text, then zero the count and act, so the count covers the step
// alone.
struct Changes : VXSpinEditBase::INotify {
    int count = 0;
    void onSpinChanged(VXSpinEditBase*) override { ++count; }
};

class SpinEditTest : public vxtest::UIFixture {
protected:
    SpinEditTest() : wnd(L"spin", &root) {
        spin = root.addNewChild<VXSpinEdit>(&root, &changes);
        EXPECT_TRUE(wnd.show(0));
        root.setRect({0, 0, 300, 100});
        spin->setRect({0, 0, 100, 24});
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    void type(const std::wstring& text) {
        // Focus is taken only when the edit lacks it, so a second call goes on typing in the same
        // session. A failed ASSERT leaves this helper, not the test that called it.
        if (!spin->isFocus()) ASSERT_TRUE(spin->setFocus());
        for (wchar_t c : text) spin->edit().onValidChar(c);
    }
    void key(uint32_t vk) {
        KeyInfo info;
        spin->edit().onKeyboard(WndMsg::KeyDown, vk, &info);
    }
    void clickAt(POINT pt) {
        // Press and release are dispatched separately, so the button has handled the press before
        // the release arrives.
        hp->injectButton(wnd.getHWND(), NativeButtonKind::Press, 1, pt), hp->dispatchPending();
        hp->injectButton(wnd.getHWND(), NativeButtonKind::Release, 1, pt), hp->dispatchPending();
    }
    POINT centreOf(const VXUIBase& v) {
        const RECT r = v.getRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    std::wstring text() { return spin->edit().getText(); }

    Changes changes;
    VXUIBase root;
    VXWnd wnd;
    VXSpinEdit* spin = nullptr;
};

TEST_F(SpinEditTest, LayoutOfA100By24SpinEdit) {
    // Both buttons are 22 pixels square inside a 1-pixel margin, with 1 pixel between them: 77 to
    // 99 and 54 to 76. The edit takes the rest, up to 53.
    EXPECT_EQ(spin->plusButton().getRect(), (RECT{77, 1, 99, 23}));
    EXPECT_EQ(spin->minusButton().getRect(), (RECT{54, 1, 76, 23}));
    EXPECT_EQ(spin->edit().getRect(), (RECT{5, 1, 53, 23}));
}

TEST_F(SpinEditTest, StepsByButtonsKeysAndWheelWithinTheRange) {
    enum How { Plus, Minus, Up, Down, WheelUp };
    // From a value off the grid a step goes to the next whole number in its direction and does not
    // add 1: 10.3 becomes 11 or 10, not 11.3 or 9.3. A step that the maximum stops reports
    // nothing.
    struct Case {
        const char* what;
        std::wstring typed;
        double maximum;
        How how;
        std::wstring text;
        int reports;
    } cases[] = {
        {"plus from off the grid", L"10.3", 1e9, Plus, L"11", 1},
        {"minus from off the grid", L"10.3", 1e9, Minus, L"10", 1},
        {"Up arrow", L"7", 1e9, Up, L"8", 1},
        {"Down arrow", L"7", 1e9, Down, L"6", 1},
        {"wheel up", L"7", 1e9, WheelUp, L"8", 1},
        {"plus at the maximum", L"5", 5, Plus, L"5", 0},
        {"Up at the maximum", L"5", 5, Up, L"5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The edit is emptied first, or the typed text would join what the last case left.
        spin->edit().setEmpty();
        spin->setMaxValue(c.maximum);
        type(c.typed);
        // The count is cleared after the set-up, so that only the step below is measured.
        changes.count = 0;
        switch (c.how) {
            case Plus: clickAt(centreOf(spin->plusButton())); break;
            case Minus: clickAt(centreOf(spin->minusButton())); break;
            case Up: key(VK_UP); break;
            case Down: key(VK_DOWN); break;
            case WheelUp: {
                MouseInfo info;
                info.value = 1;
                spin->edit().onMouse(WndMsg::MouseWheel, centreOf(spin->edit()), &info);
                break;
            }
        }
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(changes.count, c.reports);
    }
}

// Keys typed through the key path into the whole-number spin: "2.7" shows as
// typed and is refused when the value is taken, never joined into 27. Its
// buttons step on the step's grid and never past a bound: at a bound off the
// grid "+" and "−" leave the value where it is.
TEST_F(SpinEditTest, TypedKeysShowAsTypedAndButtonsHoldAtBoundsOffTheGrid) {
    spin->edit().setFieldName(L"数量");
    // With bounds of 0.5 and 10.5, the value 2.7 lies in range, so its refusal can only come from
    // not being a whole number.
    spin->setMinValue(0.5);
    spin->setMaxValue(10.5);
    ASSERT_TRUE(spin->setFocus());
    vxtest::typeKeys(*hp, wnd.getHWND(), L"2.7");
    EXPECT_EQ(text(), L"2.7");
    EXPECT_EQ(spin->edit().refusal(), L"数量：须为整数，“2.7”不是整数");
    // Above 10.5 the next grid value would be 11, past the maximum, so "+" stays; "-" goes to 10.
    // At 0.5 the same holds the other way round: "-" stays and "+" goes to 1.
    struct Case {
        const wchar_t* typed;
        bool plus;
        const wchar_t* text;
    } cases[] = {
        {L"10.5", true, L"10.5"},
        {L"0.5", false, L"0.5"},
        {L"10.5", false, L"10"},
        {L"0.5", true, L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8String(c.typed) + (c.plus ? " +" : " -"));
        // With everything selected, the typed keys replace the old text.
        spin->edit().selAll();
        vxtest::typeKeys(*hp, wnd.getHWND(), c.typed);
        ASSERT_EQ(text(), c.typed);
        changes.count = 0;
        clickAt(centreOf(c.plus ? spin->plusButton() : spin->minusButton()));
        EXPECT_EQ(text(), c.text);
        // A report is expected exactly when the text changed.
        EXPECT_EQ(changes.count, std::wstring(c.text) == c.typed ? 0 : 1);
    }
}

TEST_F(SpinEditTest, AClickOnPlusWhileTypingKeepsTheCaretInTheEdit) {
    type(L"12");
    clickAt(centreOf(spin->plusButton()));
    EXPECT_EQ(text(), L"13");
    EXPECT_EQ(wnd.getFocusView(), &spin->edit());
    // A further digit shows where the caret is: 134 means that it stayed behind the stepped 13 and
    // that nothing was left selected.
    spin->edit().onValidChar(L'4');
    EXPECT_EQ(text(), L"134");
}

TEST_F(SpinEditTest, ZeroStepsAndAnUpsideDownRangeAreRecorded) {
    type(L"3");
    vxtest::AssertCounter asserts;
    // A step of 0 is refused: it returns false, leaves the text alone and writes one record.
    EXPECT_FALSE(static_cast<VXEditNumeric&>(spin->edit()).inc(0));
    EXPECT_EQ(text(), L"3");
    EXPECT_EQ(asserts.delta(), 1u);
    spin->setMaxValue(5);
    // Setting the maximum to 5 was in order and wrote nothing; the minimum of 10 then writes the
    // second record and pulls the maximum up to 10 as well.
    spin->setMinValue(10);  // above the maximum: the bound set last wins
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(spin->edit().minimum(), 10);
    EXPECT_EQ(spin->edit().maximum(), 10);
}

}  // namespace
