// Numeric and price edits and the in-place editors: the character filter, the
// decimals limit, stepping, range correction on focus loss, the invalid values that
// empty the text, the price input mode and the commit rules of the pop-up editors.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Include/VXLog.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "VXCtrl/Controls/VXEditPop.h"
#include "VXCtrl/Controls/VXEditPrice.h"
#include "VXCtrl/Controls/VXPopSpinEdit.h"

namespace {

struct Changes : VXEdit::INotify {
    int changed = 0;
    void onEditChanged(VXEdit*) override { ++changed; }
};

class NumericTest : public vxtest::UIFixture {
protected:
    NumericTest() : wnd(L"numbers", 0u, &root) {
        num = root.addNewChild<VXEditNumeric>(&root, &changes);
        price = root.addNewChild<VXEditPrice>(&root, &changes);
        other = root.addNewChild<VXEdit>(&root, nullptr);
        wnd.show(nullptr, RECT{0, 0, 400, 200}, 0);
        root.setRect({0, 0, 400, 200});
        num->setRect({10, 10, 210, 38});
        price->setRect({10, 50, 210, 78});
        other->setRect({10, 90, 210, 118});
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    static void type(VXEdit* e, const std::wstring& text) {
        for (wchar_t ch : text) e->onKeyboard(WndMsg::Char, static_cast<uint32_t>(ch), nullptr);
    }
    static void keyDown(VXEdit* e, uint32_t vk) { e->onKeyboard(WndMsg::KeyDown, vk, nullptr); }

    Changes changes;
    VXUIBase root;
    VXWnd wnd;
    VXEditNumeric* num = nullptr;
    VXEditPrice* price = nullptr;
    VXEdit* other = nullptr;
};

TEST_F(NumericTest, PasteSkipsLineBreaksAndStopsAtTheFirstRefusedCharacter) {
    struct {
        std::wstring paste, text;
    } cases[] = {{L"12\r\n34", L"1234"}, {L"12x34", L"12"}};
    for (auto& c : cases) {
        num->setText(L"");
        changes.changed = 0;
        num->pasteText(c.paste);
        EXPECT_EQ(num->getText(), c.text);
        EXPECT_EQ(changes.changed, 1);
    }
}

TEST_F(NumericTest, StepOfOneHundredthRefusesAThirdDecimalButNotBeforeThePoint) {
    num->setStep(0.01);
    EXPECT_EQ(num->decimals(), 2);
    num->setText(L"1.23");
    type(num, L"4");
    EXPECT_EQ(num->getText(), L"1.23");
    num->onKeyboard(WndMsg::KeyDown, VK_HOME, nullptr);
    type(num, L"4");
    EXPECT_EQ(num->getText(), L"41.23");
}

TEST_F(NumericTest, MinusOnlyWhereTheMinimumAllowsAndOnlyAtTheStart) {
    num->setRange(0, 100);
    type(num, L"-");
    EXPECT_EQ(num->getText(), L"");
    num->setRange(-10, 100);
    type(num, L"5-");  // not after a digit
    EXPECT_EQ(num->getText(), L"5");
    num->onKeyboard(WndMsg::KeyDown, VK_HOME, nullptr);
    type(num, L"--");  // once only
    EXPECT_EQ(num->getText(), L"-5");
    num->selAll();
    type(num, L"-");  // replacing the old one is fine
    EXPECT_EQ(num->getText(), L"-");
}

TEST_F(NumericTest, PointOnlyWithDecimalsAndOnlyOnceUnlessItIsReplaced) {
    type(num, L"1.");  // step 1: no decimals
    EXPECT_EQ(num->getText(), L"1");
    num->setStep(0.01);  // more decimals rewrite the value
    EXPECT_EQ(num->getText(), L"1.00");
    num->setText(L"");
    type(num, L"1.5.");
    EXPECT_EQ(num->getText(), L"1.5");
    num->selAll();
    type(num, L".");  // the old point lies in the replaced selection
    EXPECT_EQ(num->getText(), L".");
}

TEST_F(NumericTest, StepDecimalsAndTheBadSteps) {
    struct {
        double step;
        int32_t decimals;
        int asserts;
    } cases[] = {{1, 0, 0},  {0.01, 2, 0},  {0.5, 1, 0}, {0.25, 1, 0},  {0.05, 2, 0},
                 {-0.01, 2, 0}, {0, 0, 1}, {NAN, 0, 1}, {1e-300, 10, 0}};
    for (auto& c : cases) {
        const uint64_t before = vx::log::assertCount();
        num->setStep(c.step);
        EXPECT_EQ(num->decimals(), c.decimals) << c.step;
        EXPECT_GT(num->step(), 0) << c.step;
        EXPECT_EQ(vx::log::assertCount() - before, static_cast<uint64_t>(c.asserts)) << c.step;
    }
    num->setStep(-0.5);
    num->setText(L"1.0");
    EXPECT_TRUE(num->inc(1));
    EXPECT_EQ(num->getText(), L"1.5");  // a negative step steps by its size
}

TEST_F(NumericTest, IncGoesToTheNearestMultipleInItsDirection) {
    num->setText(L"10.3");
    EXPECT_TRUE(num->inc(1));
    EXPECT_EQ(num->getText(), L"11");
    num->setText(L"10.3");
    EXPECT_TRUE(num->inc(-1));
    EXPECT_EQ(num->getText(), L"10");
    num->setRange(0, 11);
    num->setText(L"11");
    EXPECT_FALSE(num->inc(1));  // at the bound: no change
    keyDown(num, VK_DOWN);
    EXPECT_EQ(num->getText(), L"10");
}

TEST_F(NumericTest, EmptyEditTakesTheNearestBoundWhenTheFocusLeaves) {
    struct {
        double lo, hi;
        std::wstring text;
    } cases[] = {{5, 9, L"5"}, {-9, -5, L"-5"}};
    for (auto& c : cases) {
        num->setRange(c.lo, c.hi);
        num->setText(L"");
        ASSERT_TRUE(num->setFocus());
        ASSERT_TRUE(other->setFocus());
        EXPECT_EQ(num->getText(), c.text);
    }
}

TEST_F(NumericTest, InvalidValuesEmptyTheTextWithoutANotice) {
    const double bad[] = {std::numeric_limits<double>::max(), NAN, 1e19, -1e19, INFINITY,
                          std::numeric_limits<double>::min()};
    for (double x : bad) {
        num->setText(L"7");
        changes.changed = 0;
        num->setValue(x);
        EXPECT_EQ(num->getText(), L"") << x;
        EXPECT_EQ(changes.changed, 0) << x;
    }
    num->setValue(1e18);  // the edge itself is a value
    EXPECT_EQ(num->getText(), L"1000000000000000000");
    EXPECT_EQ(changes.changed, 1);
}

TEST_F(NumericTest, PriceHoldsWithinPlusMinusOneE18WhateverTheBounds) {
    double v = 5e18;
    EXPECT_TRUE(price->clampValue(v));
    EXPECT_EQ(v, 1e18);
    v = -5e18;
    EXPECT_TRUE(price->clampValue(v));
    EXPECT_EQ(v, -1e18);
    price->setRange(0, 100);
    v = 1e18;
    EXPECT_TRUE(price->clampValue(v));
    EXPECT_EQ(v, 100);
}

// With one decimal, typed digits push in from the right and the point stays put.
TEST_F(NumericTest, PriceInputModeTypesFromTheRight) {
    price->setStep(0.1);
    price->setText(L"3850.0");
    ASSERT_TRUE(price->setFocus());
    EXPECT_TRUE(price->inputMode());
    EXPECT_EQ(price->anchor(), 5);
    EXPECT_EQ(price->caret(), 6);
    const std::pair<wchar_t, std::wstring> steps[] = {{L'7', L"3850.7"}, {L'5', L"3857.5"}, {L'1', L"3875.1"}};
    for (auto& [ch, text] : steps) {
        type(price, std::wstring(1, ch));
        EXPECT_EQ(price->getText(), text);
    }
    EXPECT_TRUE(price->inputMode());
    EXPECT_EQ(price->typedCount(), 4);
    // An editing key ends the mode.
    keyDown(price, VK_LEFT);
    EXPECT_FALSE(price->inputMode());
}

TEST_F(NumericTest, PriceInputModeDotKeepsTheTypedDigitsAsTheWholePart) {
    price->setStep(0.1);
    price->setText(L"3850.0");
    ASSERT_TRUE(price->setFocus());
    type(price, L"12.");
    EXPECT_FALSE(price->inputMode());
    type(price, L"5");
    EXPECT_EQ(price->getText(), L"12.5");
}

// The in-place editors.
struct PopOwner : VXEditPopBase<VXEditNumeric>::INotify {
    int modified = 0;
    bool accept = true;
    std::vector<double> offered;
    void onEditPopModified(VXEditPopBase<VXEditNumeric>*) override { ++modified; }
    bool onPopModifiedPrice(VXEditNumeric* e) {
        offered.push_back(e->getValue());
        return accept;
    }
    bool onPopModifiedSpin(VXSpinEditPopPartT<VXEditNumeric>* e) {
        offered.push_back(e->getValue());
        return accept;
    }
};

TEST_F(NumericTest, PopEditEscapeAndUnchangedEnterReportNothing) {
    PopOwner owner;
    auto* pop = root.addNewChild<VXEditPop<VXEditNumeric>>(&root, &owner);
    pop->setRect({10, 130, 210, 158});
    struct {
        std::wstring typed;
        uint32_t key;
        int modified;
    } cases[] = {{L"", VK_ESCAPE, 0}, {L"5", VK_ESCAPE, 0}, {L"", VK_RETURN, 0}, {L"5", VK_RETURN, 1}};
    for (auto& c : cases) {
        owner.modified = 0;
        pop->setText(L"42");
        pop->setInitialText(L"42");
        pop->show();
        ASSERT_TRUE(pop->setFocus());
        type(pop, c.typed);
        keyDown(pop, c.key);
        EXPECT_TRUE(pop->isHidden());
        ASSERT_TRUE(other->setFocus());  // focus loss after hiding reports nothing more
        EXPECT_EQ(owner.modified, c.modified) << c.key << " typed " << c.typed.size();
    }
}

TEST_F(NumericTest, RefusedInPlaceCommitKeepsTheFocus) {
    PopOwner owner;
    using Editor = VXPopFocusT<VXEditNumeric, PopOwner, &PopOwner::onPopModifiedPrice>;
    auto* ed = root.addNewChild<Editor>(&root, &owner);
    ed->setRect({10, 130, 210, 158});
    ed->setText(L"3850");
    ed->setInitialValue(3850);
    ASSERT_TRUE(ed->setFocus());
    EXPECT_TRUE(ed->commit());  // unchanged: accepted without asking
    EXPECT_TRUE(owner.offered.empty());
    ed->setText(L"3851");
    owner.accept = false;
    keyDown(ed, VK_RETURN);
    EXPECT_FALSE(ed->isHidden());
    EXPECT_FALSE(other->setFocus());
    EXPECT_TRUE(ed->isFocus());
    owner.accept = true;
    EXPECT_TRUE(other->setFocus());
    EXPECT_TRUE(ed->isHidden());
    EXPECT_EQ(owner.offered, (std::vector<double>{3851, 3851, 3851}));
}

// The spin edit as an in-place editor: its keys arrive in the edit part, yet
// Enter commits, Escape closes unchanged, a refused value keeps the focus, a
// press on its own buttons steps without committing and a press elsewhere
// commits.
TEST_F(NumericTest, SpinInPlaceEditorCommitsThroughItsEditPart) {
    PopOwner owner;
    using Editor = VXPopFocusSpinT<VXEditNumeric, PopOwner, &PopOwner::onPopModifiedSpin>;
    auto* ed = root.addNewChild<Editor>(&root, &owner);
    ed->setRect({10, 130, 260, 158});
    hp->dispatchPending();
    auto open = [&](double value) {
        ed->setInitialValue(value);
        ed->show();
        ed->setValue(value);
        ASSERT_TRUE(ed->setFocus());
        EXPECT_TRUE(ed->edit().isFocus());
        ed->selAll();
    };
    struct {
        const wchar_t* typed;
        uint32_t key;
        std::vector<double> offered;
    } cases[] = {
        {L"", VK_RETURN, {}},          // unchanged
        {L"7", VK_RETURN, {7}},
        {L"7", VK_ESCAPE, {}},
    };
    for (auto& c : cases) {
        owner.offered.clear();
        open(42);
        type(&ed->edit(), c.typed);
        keyDown(&ed->edit(), c.key);
        EXPECT_TRUE(ed->isHidden());
        EXPECT_EQ(owner.offered, c.offered) << c.key;
    }

    // A refused value keeps the editor open and the focus in it.
    owner.offered.clear();
    open(5);
    type(&ed->edit(), L"1");
    owner.accept = false;
    keyDown(&ed->edit(), VK_RETURN);
    EXPECT_FALSE(ed->isHidden());
    EXPECT_FALSE(other->setFocus());
    EXPECT_TRUE(ed->edit().isFocus());
    owner.accept = true;
    keyDown(&ed->edit(), VK_ESCAPE);
    EXPECT_TRUE(ed->isHidden());
    EXPECT_EQ(owner.offered, (std::vector<double>{1, 1}));  // Enter, then the refused focus move

    // Its own plus button steps and keeps the focus; a press elsewhere commits.
    owner.offered.clear();
    open(5);
    const RECT plus = ed->plusButton().getRect();
    const POINT at{(plus.left + plus.right) / 2, (plus.top + plus.bottom) / 2};
    hp->setForegroundWindow(wnd.getHWND());
    hp->injectMotion(wnd.getHWND(), at);
    hp->injectButton(wnd.getHWND(), NativeButtonKind::Press, 1, at);
    hp->injectButton(wnd.getHWND(), NativeButtonKind::Release, 1, at);
    hp->dispatchPending();
    EXPECT_EQ(ed->edit().getText(), L"6");
    EXPECT_FALSE(ed->isHidden());
    EXPECT_TRUE(owner.offered.empty());
    EXPECT_TRUE(other->setFocus());
    EXPECT_TRUE(ed->isHidden());
    EXPECT_EQ(owner.offered, std::vector<double>{6});
}

}  // namespace
