// The input method between keys and edits, through the headless fake: commits become
// characters in the focused edit, composing keys stay with the method, the caret rect
// reaches the window's context, and a window that disabled it gets its keys untouched.

#include <string>
#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

constexpr uint32_t kHome = 0xff50, kEnd = 0xff57, kBack = 0xff08, kSpace = 0x20;

class ImeTest : public vxtest::UIFixture {
protected:
    ImeTest() : wnd(L"ime", 0u, &root) {
        edit = root.addNewChild<VXUIBaseFrame<VXEdit>>(&root, nullptr);
        other = root.addNewChild<VXUIBaseFrame<VXEdit>>(&root, nullptr);
        wnd.show(nullptr, {0, 0, 400, 200}, 0);
        root.setRect({0, 0, 400, 200});
        edit->setRect({10, 10, 210, 38});
        other->setRect({10, 50, 210, 78});
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    HWND h() { return wnd.getHWND(); }
    void key(uint32_t keyval, uint32_t unicode = 0) {
        for (bool press : {true, false}) {
            NativeKeyEvent e;
            e.keyval = keyval;
            e.press = press;
            e.unicode = press ? unicode : 0;
            hp->injectKey(h(), e);
            hp->dispatchPending();
        }
    }
    void type(const std::wstring& text) {
        for (wchar_t ch : text) key(static_cast<uint32_t>(ch), static_cast<uint32_t>(ch));
    }

    VXUIBase root;
    VXWnd wnd;
    VXEdit* edit = nullptr;
    VXEdit* other = nullptr;
};

// A pinyin-like method: letters compose, space commits the candidate.
UIPlatform::ImeFilter pinyin(std::wstring* composing, int* seen, const NativeKeyEvent& e) {
    ++*seen;
    if (!e.press) return {};
    if (e.unicode >= 'a' && e.unicode <= 'z') {
        *composing += static_cast<wchar_t>(e.unicode);
        return {true, L""};
    }
    if (e.keyval == kSpace && !composing->empty()) {
        const std::wstring out = *composing == L"zhong" ? L"中" : L"?";
        composing->clear();
        return {true, out};
    }
    return {};
}

TEST_F(ImeTest, CommitLandsInTheFocusedEditAsCharacters) {
    ASSERT_TRUE(other->setFocus());
    hp->injectCommit(h(), L"价格");
    hp->dispatchPending();
    EXPECT_EQ(other->getText(), L"价格");
    EXPECT_EQ(edit->getText(), L"");
    EXPECT_EQ(other->caret(), 2);
}

TEST_F(ImeTest, ComposingKeysStayWithTheMethodAndTheCommitArrives) {
    std::wstring composing;
    int seen = 0;
    hp->setImeFilter([&](HWND, const NativeKeyEvent& e) { return pinyin(&composing, &seen, e); });
    ASSERT_TRUE(edit->setFocus());
    type(L"zhong");
    EXPECT_EQ(edit->getText(), L"");  // nothing typed while composing
    key(kSpace, ' ');
    EXPECT_EQ(edit->getText(), L"中");  // not "中 ": the space was the method's
    // Keys the method passes on still edit.
    key(kBack);
    EXPECT_EQ(edit->getText(), L"");
    EXPECT_GT(seen, 0);
}

TEST_F(ImeTest, DisabledWindowBypassesTheMethod) {
    std::wstring composing;
    int seen = 0;
    hp->setImeFilter([&](HWND, const NativeKeyEvent& e) { return pinyin(&composing, &seen, e); });
    wnd.disableIME();
    EXPECT_FALSE(hp->isImeEnabled(h()));
    ASSERT_TRUE(edit->setFocus());
    type(L"ab");
    EXPECT_EQ(edit->getText(), L"ab");
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(hp->imeCursorRect(h()).has_value());  // nobody asks where to compose
}

TEST_F(ImeTest, CursorLocationIsTheCaretRect) {
    EXPECT_FALSE(hp->imeCursorRect(h()).has_value());
    edit->setText(L"3850.2");
    EXPECT_FALSE(hp->imeCursorRect(h()).has_value());  // not focused: nothing handed over
    ASSERT_TRUE(edit->setFocus());
    const RECT c = edit->getContentRect();
    key(kHome);
    const std::optional<RECT> home = hp->imeCursorRect(h());
    ASSERT_TRUE(home);
    EXPECT_EQ(home->left, c.left);
    EXPECT_EQ(home->right, c.left + 1);
    // The text line, centred in the content rect.
    EXPECT_GT(home->top, c.top);
    EXPECT_LT(home->bottom, c.bottom);
    EXPECT_NEAR(home->top - c.top, c.bottom - home->bottom, 1);
    key(kEnd);
    const std::optional<RECT> atEnd = hp->imeCursorRect(h());
    ASSERT_TRUE(atEnd);
    EXPECT_GT(atEnd->left, c.left);

    // The edit paints its caret exactly there (blink on after the key).
    ASSERT_TRUE(edit->caretOn());
    hp->dispatchPending();
    const VXColor text = edit->editStyle()->text;
    const uint32_t want = 0xFF000000u | uint32_t(text.r) << 16 | uint32_t(text.g) << 8 | text.b;
    cairo_surface_t* s = hp->surface(h());
    EXPECT_EQ(vxtest::pixel(s, atEnd->left, atEnd->top), want);
    EXPECT_EQ(vxtest::pixel(s, atEnd->left, atEnd->bottom - 1), want);

    // A long text scrolls: the rect stays inside the content, 3 pixels off its right.
    edit->setText(std::wstring(80, L'8'));
    key(kEnd);
    const std::optional<RECT> scrolled = hp->imeCursorRect(h());
    ASSERT_TRUE(scrolled);
    EXPECT_EQ(scrolled->left, c.right - 3);

    // Focus moves to the other edit: the rect follows it.
    ASSERT_TRUE(other->setFocus());
    const std::optional<RECT> moved = hp->imeCursorRect(h());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->left, other->getContentRect().left);
    EXPECT_EQ(moved->top - home->top, other->getRect().top - edit->getRect().top);
}

TEST_F(ImeTest, CommitWithoutAFocusedEditIsDropped) {
    hp->injectCommit(h(), L"价格");
    hp->dispatchPending();
    EXPECT_EQ(edit->getText(), L"");
    EXPECT_EQ(other->getText(), L"");
}

TEST_F(ImeTest, NulAndLoneSurrogatesInACommitAreDropped) {
    ASSERT_TRUE(edit->setFocus());
    std::wstring text = L"a";
    text += L'\0';
    text += L"b";
    text += static_cast<wchar_t>(0xD800);
    text += L"c";
    hp->injectCommit(h(), text);
    hp->dispatchPending();
    EXPECT_EQ(edit->getText(), L"abc");
}

}  // namespace
