// Text edits driven through the headless platform: the key table, focus and selection,
// mouse drags, the password mask and the clipboard, whose text arrives asynchronously.

#include <string>
#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "VXCtrl/Controls/VXEdit.h"

namespace {

// Drives a plain edit and a password edit in one headless window with injected key and mouse
// events, then checks text, caret, anchor and change notices. Input enters through the platform hp
// and takes effect when dispatchPending handles the queued messages, so results are read only
// after that. Both edits report to one shared counter, which a test resets before it counts. Key
// tests need the focus on the target edit first. Paste completes in a later message than its
// request, and the last test relies on that gap.
struct Changes : VXEdit::INotify {
    int changed = 0;
    void onEditChanged(VXEdit*) override { ++changed; }
};

// X keysyms of the keys used here.
constexpr uint32_t kHome = 0xff50, kLeft = 0xff51, kRight = 0xff53, kEnd = 0xff57, kBack = 0xff08,
                   kDelete = 0xffff;

class EditTest : public vxtest::UIFixture {
protected:
    EditTest() : wnd(L"edits", 0u, &root) {
        edit = root.addNewChild<VXUIBaseFrame<VXEdit>>(&root, &changes);
        password = root.addNewChild<VXUIBaseFrame<VXEditPassword>>(&root, &changes);
        RECT r{0, 0, 400, 200};
        wnd.show(nullptr, r, 0);
        root.setRect({0, 0, 400, 200});
        edit->setRect({10, 10, 210, 38});
        password->setRect({10, 50, 210, 78});
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    HWND h() { return wnd.getHWND(); }
    // A key with its modifier keys held around it, as a keyboard sends them.
    void key(uint32_t keyval, uint32_t mods = 0, uint32_t unicode = 0) {
        // Each modifier mask is paired with the keysym of its own key, because the handlers look
        // at key states and not just at the mask carried by the event.
        const std::pair<uint32_t, uint32_t> modKeys[] = {{NativeMod::Shift, 0xffe1}, {NativeMod::Control, 0xffe3}};
        auto send = [&](uint32_t sym, bool press, uint32_t state, uint32_t ch) {
            NativeKeyEvent e;
            e.keyval = sym;
            e.press = press;
            e.modifiers = state;
            e.unicode = ch;
            hp->injectKey(h(), e);
            hp->dispatchPending();  // key states are read when the message is handled
        };
        uint32_t held = 0;
        // A modifier's press carries the state from before it, so the mask joins held only after
        // the send. Shift+Left goes out as Shift with state 0, then Left with state Shift.
        for (auto [mask, sym] : modKeys)
            if (mods & mask) send(sym, true, held, 0), held |= mask;
        send(keyval, true, held, unicode);
        send(keyval, false, held, 0);
        // The release reports its own modifier as still down, hence held | mask, although held has
        // already dropped it for the events that follow.
        for (auto [mask, sym] : modKeys)
            if (mods & mask) held &= ~mask, send(sym, false, held | mask, 0);
        hp->dispatchPending();
    }
    // The character code serves as keysym and as text at once. The two agree for the Latin
    // characters typed here, but not for characters in general.
    void type(const std::wstring& text) {
        for (wchar_t ch : text) key(static_cast<uint32_t>(ch), 0, static_cast<uint32_t>(ch));
    }
    void click(POINT pt) {
        hp->injectMotion(h(), pt);
        hp->injectButton(h(), NativeButtonKind::Press, 1, pt);
        hp->injectButton(h(), NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);  // no double click with the next one
        hp->dispatchPending();
    }

    // Members are destroyed in reverse order: wnd before the root it shows, and root before
    // changes, whose address both edits hold. Keep this order.
    Changes changes;
    VXUIBase root;
    VXWnd wnd;
    VXEdit* edit = nullptr;
    VXEdit* password = nullptr;
};

TEST_F(EditTest, KeyTable) {
    using M = uint32_t;
    const M shift = NativeMod::Shift, ctrl = NativeMod::Control;
    struct Case {
        const char* how;
        // An anchor of -1 means no selection, here and in wantAnchor. Otherwise the selection runs
        // between anchor and caret, and the caret may be on either side.
        int32_t caret, anchor;  // before: text "abcdef"
        uint32_t keyval;
        M mods;
        std::wstring text;
        int32_t wantCaret, wantAnchor;
    } cases[] = {
        {"Home", 3, -1, kHome, 0, L"abcdef", 0, -1},
        {"End", 3, -1, kEnd, 0, L"abcdef", 6, -1},
        {"Shift+Left selects", 3, -1, kLeft, shift, L"abcdef", 2, 3},
        {"Shift+Right grows", 3, 2, kRight, shift, L"abcdef", 4, 2},
        {"Left ends a selection at its start", 4, 1, kLeft, 0, L"abcdef", 1, -1},
        {"Right ends a selection at its end", 1, 4, kRight, 0, L"abcdef", 4, -1},
        {"Shift+Home", 3, -1, kHome, shift, L"abcdef", 0, 3},
        {"Shift+End", 3, -1, kEnd, shift, L"abcdef", 6, 3},
        {"Home drops a selection", 4, 1, kHome, 0, L"abcdef", 0, -1},
        {"Ctrl+A", 2, -1, 'a', ctrl, L"abcdef", 6, 0},
        {"Backspace", 3, -1, kBack, 0, L"abdef", 2, -1},
        {"Backspace at 0", 0, -1, kBack, 0, L"abcdef", 0, -1},
        {"Backspace over a selection", 1, 4, kBack, 0, L"aef", 1, -1},
        {"Delete", 3, -1, kDelete, 0, L"abcef", 3, -1},
        {"Delete at the end", 6, -1, kDelete, 0, L"abcdef", 6, -1},
        {"Delete over a selection", 4, 1, kDelete, 0, L"aef", 1, -1},
        {"a character replaces a selection", 4, 1, 'x', 0, L"axef", 2, -1},
    };
    ASSERT_TRUE(edit->setFocus());
    for (const Case& c : cases) {
        edit->setText(L"abcdef");
        // Place caret and anchor with the keys themselves.
        key(kHome);
        // Home without Shift starts from 0 whatever the previous case left. Plain Rights then go
        // to the anchor, or to the caret if there is no selection, and Shift+arrows cover the
        // rest. For caret 1 and anchor 4 that is four Rights and three Shift+Lefts.
        for (int i = 0; i < (c.anchor == -1 ? c.caret : c.anchor); ++i) key(kRight);
        if (c.anchor != -1) {
            const bool back = c.caret < c.anchor;
            for (int i = 0; i < std::abs(c.caret - c.anchor); ++i) key(back ? kLeft : kRight, shift);
        }
        // Stops the test when the placing itself failed, so that the result is not blamed on the
        // key under test.
        ASSERT_EQ(edit->caret(), c.caret) << c.how;
        // Only plain characters carry text: 'x' sends 0x78, while Ctrl combinations and keysyms
        // above 0xff00 send 0.
        key(c.keyval, c.mods, (c.mods & ctrl) || c.keyval > 0xff00 ? 0 : c.keyval);
        EXPECT_EQ(edit->getText(), c.text) << c.how;
        EXPECT_EQ(edit->caret(), c.wantCaret) << c.how;
        // Without a selection the value of anchor() is not compared; -1 takes its place to match
        // the table.
        EXPECT_EQ(edit->hasSelection() ? edit->anchor() : -1, c.wantAnchor) << c.how;
    }
}

TEST_F(EditTest, OwnersSelectionSurvivesTheFocusingClickOnly) {
    edit->setText(L"3850.2");
    edit->selAll();
    click({100, 24});  // gives the focus
    EXPECT_TRUE(edit->isFocus());
    EXPECT_TRUE(edit->hasSelection());
    click({100, 24});
    EXPECT_FALSE(edit->hasSelection());
    // Losing the focus always drops it.
    edit->selAll();
    // This point lies in the password edit, whose rows run from 50 to 78, so the click moves the
    // focus there.
    click({100, 64});
    EXPECT_FALSE(edit->hasSelection());
}

TEST_F(EditTest, DragEndingWhereItBeganSelectsNothing) {
    edit->setText(L"abcdef");
    // Takes the focus beforehand, since a focusing click treats selections differently and would
    // blur what the drag does.
    click({100, 24});
    const POINT at{30, 24};
    hp->injectMotion(h(), at);
    hp->injectButton(h(), NativeButtonKind::Press, 1, at);
    hp->injectMotion(h(), {120, 24});
    hp->injectMotion(h(), at);
    hp->injectButton(h(), NativeButtonKind::Release, 1, at);
    hp->dispatchPending();
    EXPECT_FALSE(edit->hasSelection());
    const int32_t caret = edit->caret();
    // An empty selection left behind could make Left merely collapse it. A step of exactly one
    // shows that none remains, and it needs a caret of at least 1, so the drag starts 20 pixels
    // inside the edit.
    key(kLeft);
    EXPECT_EQ(edit->caret(), caret - 1);
    EXPECT_FALSE(edit->hasSelection());
}

TEST_F(EditTest, CtrlCInAPasswordCopiesAsterisks) {
    ASSERT_TRUE(password->setFocus());
    type(L"s3cr");
    // The mask affects only what is shown and copied; getText still returns the typed characters.
    EXPECT_EQ(password->getText(), L"s3cr");
    EXPECT_EQ(password->getShowText(), L"****");
    key('a', NativeMod::Control);
    key('c', NativeMod::Control);
    ASSERT_TRUE(edit->setFocus());
    key('v', NativeMod::Control);
    hp->dispatchPending();
    EXPECT_EQ(edit->getText(), L"****");
}

TEST_F(EditTest, PasteDropsLineBreaksAndNotifiesOnce) {
    // Notices do not follow from the final text alone: the escape character and the lone line
    // breaks both leave an empty edit, yet give 1 and 0. The escape literal is split because a, b
    // and c would otherwise be read as further hex digits.
    struct Case {
        std::wstring clip;
        std::wstring text;
        int notices;
    } cases[] = {
        {L"IF2506\r\n3850", L"IF25063850", 1},
        {L"\x1b" L"abc", L"", 1},       // refused at its first character: still one notice
        {std::wstring(L"ab\0cd", 5), L"ab", 1},  // stops at the NUL
        {std::wstring(L"a") + wchar_t(0xD800) + L"b", L"a", 1},  // a lone surrogate
        {L"", L"", 0},                  // empty clipboard: nothing
        {L"\r\n\t", L"", 0},
    };
    ASSERT_TRUE(edit->setFocus());
    for (const Case& c : cases) {
        edit->setText(L"");
        // Reset after setText, so that only notices from the paste are counted.
        changes.changed = 0;
        VXWnd::setClipboardText(edit, c.clip);
        key('v', NativeMod::Control);
        EXPECT_EQ(edit->getText(), c.text);
        EXPECT_EQ(changes.changed, c.notices);
    }
}

TEST_F(EditTest, LockedClipboardLeavesTheTextAndAHugePasteLands) {
    ASSERT_TRUE(edit->setFocus());
    edit->setText(L"keep");
    hp->setClipboardLocked(true);
    // Created before the key, so its delta covers the failed paste: exactly one assert, and no
    // change to the text.
    vxtest::AssertCounter asserts;
    key('v', NativeMod::Control);
    EXPECT_EQ(edit->getText(), L"keep");
    EXPECT_EQ(asserts.delta(), 1u);
    hp->setClipboardLocked(false);
    // 1 << 20 is 1,048,576 characters; with the four of "keep" the edit must hold 1,048,580, so
    // nothing may be cut off.
    VXWnd::setClipboardText(edit, std::wstring(1 << 20, L'8'));
    key('v', NativeMod::Control);
    EXPECT_EQ(edit->getText().size(), 4u + (1u << 20));
}

TEST_F(EditTest, PasteReplyAfterTheEditIsGoneDoesNothing) {
    ASSERT_TRUE(edit->setFocus());
    VXWnd::setClipboardText(edit, L"late");
    // The request is made; the edit goes before the reply arrives.
    edit->onKeyPaste();
    // releaseLife is still called through the pointer after the removal, so it has to come second;
    // edit is then cleared against later use.
    root.removeChild(edit, true);
    edit->releaseLife();
    edit = nullptr;
    hp->dispatchPending();
    EXPECT_EQ(root.firstChild(), password);  // the reply found no edit to paste into
}

}  // namespace
