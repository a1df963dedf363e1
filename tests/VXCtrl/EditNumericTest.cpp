// Numeric and price edits and the in-place editors, typed into through the key path:
// what typed keys and pastes show, what the field refuses and when (taken by its
// owner, focus leaving), stepping on the step's grid within the range, the invalid
// values that empty the text, the price input mode and the commit rules of the
// pop-up editors.

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "tests/VXCtrl/TypingSupport.h"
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
    vxtest::BoxTexts boxes{*hp};
    VXUIBase root;
    VXWnd wnd;
    VXEditNumeric* num = nullptr;
    VXEditPrice* price = nullptr;
    VXEdit* other = nullptr;
};

// Keys typed into the edit show as typed, and the field refuses, naming itself,
// what is no value of it: a '.' in a whole-number field is kept (never dropped so
// that "2.7" joins into 27), so are digits beyond the field's decimals and a sign
// where the minimum allows none.
TEST_F(NumericTest, TypedKeysShowAsTypedAndWhatTheFieldCannotTakeIsRefused) {
    struct Case {
        double step, lo, hi;
        std::wstring typed, shown, refusal;  // refusal empty: taken
        double value;
    } cases[] = {
        {1, 1, 1e9, L"2.7", L"2.7", L"数量：须为整数，“2.7”不是整数", 0},
        {1, 1, 1e9, L"2.0", L"2.0", L"", 2},
        {1, 1, 1e9, L"2.7.", L"2.7", L"数量：须为整数，“2.7”不是整数", 0},  // a number has one point
        {0.01, 0, 1e9, L"1.234", L"1.234", L"数量：最多2位小数，“1.234”有3位", 0},
        {0.01, 0, 1e9, L"1.230", L"1.230", L"", 1.23},
        {1, 1, 1e9, L"-5", L"-5", L"数量：不能为负数", 0},
        {1, -9, 9, L"5-", L"5", L"", 5},  // a sign only where the text starts
        {1, -9, 9, L"-", L"-", L"数量：“-”不是有效的数字", 0},
        {1, 1, 1e9, L"0", L"0", L"数量：不能小于1", 0},
        {1, 1, 2147483647, L"99999999999", L"99999999999", L"数量：不能大于2147483647", 0},
        {1, 1, 1e9, L"", L"", L"请输入数量", 0},
    };
    num->setFieldName(L"数量");
    ASSERT_TRUE(num->setFocus());
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8String(c.typed));
        num->setEmpty();
        num->setStep(c.step);
        num->setRange(c.lo, c.hi);
        vxtest::typeKeys(*hp, wnd.getHWND(), c.typed);
        EXPECT_EQ(num->getText(), c.shown);
        EXPECT_EQ(num->refusal(), c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(num->takeValue(), std::optional<double>(c.value));
        } else {
            EXPECT_EQ(num->takeValue(), std::nullopt);
            EXPECT_EQ(boxes.take(), std::vector<std::wstring>{c.refusal});
        }
    }
}

// A price edit with a whole-number tick keeps a '.' typed in its input mode too.
TEST_F(NumericTest, PriceInputModeKeepsAPointInAWholeNumberPrice) {
    price->setStep(1);
    price->setText(L"3850");
    ASSERT_TRUE(price->setFocus());
    vxtest::typeKeys(*hp, wnd.getHWND(), L"12.5");
    EXPECT_EQ(price->getText(), L"12.5");
    EXPECT_EQ(price->refusal(), L"须为整数，“12.5”不是整数");
}

// Focus leaving takes the value: a refused text stays as typed (not joined, not
// pulled to a bound) and its box says why once the focus has moved; a text the
// field takes, or the same refusal again, shows no box.
TEST_F(NumericTest, FocusLeavingRefusesWithoutBendingTheText) {
    num->setFieldName(L"倍数");
    num->setStep(1);
    num->setRange(1, 100);
    struct Case {
        std::wstring typed, refusal;
    } cases[] = {
        {L"2.7", L"倍数：须为整数，“2.7”不是整数"},
        {L"0", L"倍数：不能小于1"},
        {L"250", L"倍数：不能大于100"},
        {L"25", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8String(c.typed));
        ASSERT_TRUE(num->setFocus());
        num->selAll();
        vxtest::typeKeys(*hp, wnd.getHWND(), c.typed);
        ASSERT_TRUE(other->setFocus());
        app->uiThread().processEvents();
        EXPECT_EQ(num->getText(), c.typed);
        EXPECT_EQ(boxes.take(), c.refusal.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.refusal});
    }
    // Taken by the owner first: the focus leaving does not say it again.
    ASSERT_TRUE(num->setFocus());
    num->selAll();
    vxtest::typeKeys(*hp, wnd.getHWND(), L"0");
    EXPECT_FALSE(num->takeValue());
    ASSERT_TRUE(other->setFocus());
    app->uiThread().processEvents();
    EXPECT_EQ(boxes.take(), std::vector<std::wstring>{L"倍数：不能小于1"});
}

// A paste lands whole or not at all, never bent: blanks and a line end around it
// are no part of the number; separators, full-width digits, hexadecimal and a sign
// the field allows none of refuse it with a box, and the text stays.
TEST_F(NumericTest, PasteLandsWholeOrIsRefused) {
    struct Case {
        const char* what;
        double lo;  // 0: no sign; -1e9: signed
        std::wstring clip, text, box;
    } cases[] = {
        {"thousands separator", 0, L"1,000", L"7", L"数量：粘贴的“1,000”不是数字"},
        {"blanks around", 0, L" 12 ", L"712", L""},
        {"a spreadsheet cell's line end", 0, L"12\r\n", L"712", L""},
        {"full-width digits", 0, L"１２", L"7", L"数量：粘贴的“１２”不是数字"},
        {"minus zero where no sign is allowed", 0, L"-0", L"7", L"数量：不能为负数"},
        {"hexadecimal", 0, L"0x10", L"7", L"数量：粘贴的“0x10”不是数字"},
        {"a break inside", 0, L"1\r\n2", L"7", L"数量：粘贴的“1??2”不是数字"},
        {"a fraction", 0, L"2.5", L"72.5", L""},
        {"minus zero at the start of a signed field", -1e9, L"-0", L"-07", L""},
        {"minus inside the text", -1e9, L"-1", L"7", L"数量：粘贴后“7-1”不是数字"},
    };
    num->setFieldName(L"数量");
    num->setStep(0.1);
    ASSERT_TRUE(num->setFocus());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        num->setRange(c.lo, 1e9);
        num->setText(L"7");
        // At the end, or at the start for a leading sign.
        if (c.clip[0] == L'-' && c.lo < 0 && c.text[0] == L'-')
            vxtest::typeKey(*hp, wnd.getHWND(), 0xff50 /* Home */);
        changes.changed = 0;
        vxtest::pasteKeys(*hp, wnd, c.clip);
        EXPECT_EQ(num->getText(), c.text);
        EXPECT_EQ(changes.changed, c.box.empty() ? 1 : 0);
        EXPECT_EQ(boxes.take(), c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box});
    }
    num->setText(L"-0");
    EXPECT_EQ(num->takeValue(), std::optional<double>(0.0));  // -0 is 0 exactly
}

// A sign or a point typed over a selection that holds the old one replaces it.
TEST_F(NumericTest, SignAndPointReplaceTheSelectedOnes) {
    num->setRange(-10, 100);
    num->setStep(0.1);
    ASSERT_TRUE(num->setFocus());
    vxtest::typeKeys(*hp, wnd.getHWND(), L"-5.5");
    num->selAll();
    vxtest::typeKeys(*hp, wnd.getHWND(), L"-");
    EXPECT_EQ(num->getText(), L"-");
    num->setText(L"1.5");
    num->selAll();
    vxtest::typeKeys(*hp, wnd.getHWND(), L".");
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

// Up and Down step to the next value of the step's grid in their direction and
// never past a bound: at a bound off the grid nothing moves, and a value beyond the
// range only moves back into it.
TEST_F(NumericTest, StepsGoToTheNextGridValueInTheirDirectionWithinTheRange) {
    struct Case {
        double step, lo, hi;
        std::wstring typed;
        uint32_t keysym;
        std::wstring text;
    } cases[] = {
        {1, 0.5, 10.5, L"10.5", vxtest::kKeysymUp, L"10.5"},
        {1, 0.5, 10.5, L"0.5", vxtest::kKeysymDown, L"0.5"},
        {1, 0.5, 10.5, L"10.2", vxtest::kKeysymUp, L"10.2"},  // 11 lies past the bound
        {1, 0.5, 10.5, L"10.2", vxtest::kKeysymDown, L"10"},
        {1, 0.5, 10.5, L"0.8", vxtest::kKeysymDown, L"0.8"},
        {1, 0.5, 10.5, L"0.8", vxtest::kKeysymUp, L"1"},
        {1, 0.5, 10.5, L"20", vxtest::kKeysymUp, L"20"},  // beyond the range: never further
        {1, 0.5, 10.5, L"20", vxtest::kKeysymDown, L"10"},
        {1, 0, 1e9, L"10.3", vxtest::kKeysymUp, L"11"},
        {1, 0, 1e9, L"10.3", vxtest::kKeysymDown, L"10"},
        {0.2, 0, 1, L"0.9", vxtest::kKeysymUp, L"1.0"},
        {0.2, 0, 1, L"1.0", vxtest::kKeysymUp, L"1.0"},
        {0.1, 0, 0.3, L"0.2", vxtest::kKeysymUp, L"0.3"},  // 0.3 / 0.1 is 2.9999…
    };
    ASSERT_TRUE(num->setFocus());
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8String(c.typed) + (c.keysym == vxtest::kKeysymUp ? " up" : " down"));
        num->setEmpty();
        num->setStep(c.step);
        num->setRange(c.lo, c.hi);
        vxtest::typeKeys(*hp, wnd.getHWND(), c.typed);
        changes.changed = 0;
        vxtest::typeKey(*hp, wnd.getHWND(), c.keysym);
        EXPECT_EQ(num->getText(), c.text);
        EXPECT_EQ(changes.changed, c.text == c.typed ? 0 : 1);
    }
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

// Over a whole-number field (a group member's multiple), Enter on "2.7" is refused
// with the field's box before the owner is asked; the value the owner gets is one
// the field takes.
TEST_F(NumericTest, InPlaceEditorRefusesAFractionBeforeItsOwner) {
    PopOwner owner;
    using Editor = VXPopFocusT<VXEditNumeric, PopOwner, &PopOwner::onPopModifiedPrice>;
    auto* ed = root.addNewChild<Editor>(&root, &owner);
    ed->setRect({10, 130, 210, 158});
    ed->setStep(1);
    ed->setRange(1, 1e9);
    ed->setFieldName(L"倍数");
    ed->setText(L"2");
    ed->setInitialValue(2);
    ASSERT_TRUE(ed->setFocus());
    ed->selAll();
    vxtest::typeKeys(*hp, wnd.getHWND(), L"2.7");
    EXPECT_EQ(ed->getText(), L"2.7");
    vxtest::typeKey(*hp, wnd.getHWND(), vxtest::kKeysymReturn);
    EXPECT_TRUE(owner.offered.empty());
    EXPECT_EQ(boxes.take(), std::vector<std::wstring>{L"倍数：须为整数，“2.7”不是整数"});
    EXPECT_EQ(ed->getText(), L"2.7");
    ed->show();
    ASSERT_TRUE(ed->setFocus());
    ed->selAll();
    vxtest::typeKeys(*hp, wnd.getHWND(), L"3");
    vxtest::typeKey(*hp, wnd.getHWND(), vxtest::kKeysymReturn);
    EXPECT_TRUE(ed->isHidden());
    EXPECT_EQ(owner.offered, std::vector<double>{3});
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
