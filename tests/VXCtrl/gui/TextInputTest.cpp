// Text input from outside the process: xdotool types into an edit, Chinese arrives
// through GTK's input-method context (characters typed as keysyms and GTK's own
// Ctrl+Shift+U code entry), the caret rect handed to the context is where the caret
// is on the screen, and text crosses the X clipboard to and from another X client
// (xsel). Every wait is bounded: a lost key or click fails the test.

#include <atomic>
#include <cstdio>
#include <string>

#include "Include/VXFunctions.h"
#include "tests/VXCtrl/gui/GuiFixture.h"
#include "VXCtrl/Controls/VXEdit.h"

namespace {

using namespace std::chrono_literals;

bool hasCommand(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class TextInputTest : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        // GTK's own context: its code entry is the same on every machine.
        ::setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        GuiFixture::SetUp();
        if (IsSkipped()) return;
        wnd = std::make_unique<VXWnd>(L"text input", 0u, &root);
        first = root.addNewChild<VXUIBaseFrame<VXEdit>>(&root, nullptr);
        second = root.addNewChild<VXUIBaseFrame<VXEdit>>(&root, nullptr);
        wnd->show(nullptr, {300, 200, 700, 400}, 0x10);
        first->setRect({20, 20, 300, 48});
        second->setRect({20, 80, 300, 108});
        ASSERT_TRUE(pumpUntil([&] { return placed(h()); }, 10s)) << "the window never settled";
        pumpFor(200ms);
    }
    void TearDown() override {
        wnd.reset();
        GuiFixture::TearDown();
    }
    HWND h() const { return wnd ? wnd->getHWND() : nullptr; }

    POINT screenOf(POINT client) const {
        UIPlatform::get().clientToScreen(h(), &client);
        return client;
    }
    // A real click into the edit; true once it holds the focus and the window the keyboard.
    bool clickInto(VXEdit* edit) {
        const RECT r = edit->getRect();
        const POINT p = screenOf({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        const std::string cmd = "timeout 10 xdotool mousemove 0 0 mousemove --sync " + std::to_string(p.x) + " " +
                                std::to_string(p.y) + " click 1";
        auto ready = [&] { return edit->isFocus() && keyboardIsOn(h()); };
        return runWhilePumping(cmd, ready) == 0 && ready();
    }
    bool xdotool(const std::string& args, const std::function<bool()>& done) {
        return runWhilePumping("timeout 10 xdotool " + args, done) == 0 && done();
    }

    VXUIBase root;
    std::unique_ptr<VXWnd> wnd;
    VXEdit* first = nullptr;
    VXEdit* second = nullptr;
};

TEST_F(TextInputTest, TypedKeysReachTheFocusedEdit) {
    ASSERT_TRUE(clickInto(first)) << "the edit never got the keyboard";
    EXPECT_TRUE(xdotool("type --delay 20 'IF2506 3850.2'", [&] { return first->getText() == L"IF2506 3850.2"; }))
        << "typed: " << std::string(first->getText().begin(), first->getText().end());
    EXPECT_EQ(second->getText(), L"");
}

TEST_F(TextInputTest, ChineseArrivesThroughTheInputMethodContext) {
    ASSERT_TRUE(clickInto(first)) << "the edit never got the keyboard";
    // Characters without a key on the US map, bound to spare keycodes as a layout
    // that has them would: they arrive as keysyms and the context commits them.
    const std::vector<int> bound = bindKeysyms({gdk_unicode_to_keyval(0x4EF7), gdk_unicode_to_keyval(0x683C)});
    EXPECT_TRUE(xdotool("type --delay 50 '价格'", [&] { return first->getText() == L"价格"; }));
    unbindKeycodes(bound);
    // GTK's code entry: the keys compose, the space commits U+4E2D.
    EXPECT_TRUE(xdotool("key --delay 50 ctrl+shift+u 4 e 2 d space", [&] { return first->getText() == L"价格中"; }))
        << "no commit from the code entry";
    EXPECT_EQ(first->caret(), 3);

    // The context was told where the caret is, and the screen shows the caret there.
    std::optional<RECT> caret = gtk->imeCursorRect(h());
    ASSERT_TRUE(caret);
    const POINT top = screenOf({caret->left, caret->top}), bottom = screenOf({caret->left, caret->bottom - 1});
    const VXColor ink = first->editStyle()->text;
    auto inkAt = [&](POINT p) {
        GdkPixbuf* shot = screenshot(p.x, p.y, 1, 1);
        if (!shot) return false;
        const guchar* px = gdk_pixbuf_get_pixels(shot);
        const bool same = px[0] == ink.r && px[1] == ink.g && px[2] == ink.b;
        g_object_unref(shot);
        return same;
    };
    // The caret blinks: within a few periods it is drawn.
    EXPECT_TRUE(pumpUntil([&] { return inkAt(top) && inkAt(bottom); }, 3s))
        << "no caret on the screen at the rect handed to the input method";
}

TEST_F(TextInputTest, DisabledInputMethodLeavesTheCodeEntryKeysAlone) {
    wnd->disableIME();
    ASSERT_TRUE(clickInto(first));
    // Without the context Ctrl+Shift+U is a plain key and the digits type themselves.
    EXPECT_TRUE(xdotool("key --delay 50 ctrl+shift+u 4 e 2 d", [&] { return first->getText() == L"4e2d"; }));
}

TEST_F(TextInputTest, TextCrossesTheXClipboardBothWays) {
    if (!hasCommand("xsel")) GTEST_SKIP() << "xsel is not installed (scripts/install-deps.sh)";
    // Another X client owns the clipboard: its text pastes.
    ASSERT_EQ(std::system("printf 'rb2510' | timeout 10 xsel --clipboard --input"), 0);
    // xsel takes the clipboard in a child it forks after the command returned: paste
    // once the clipboard serves the text (a loaded machine pasted before, and got nothing).
    ASSERT_TRUE(pumpUntil([] { return commandOutput("timeout 2 xsel --clipboard --output") == "rb2510"; }, 10s))
        << "xsel never served the text";
    ASSERT_TRUE(clickInto(second));
    EXPECT_TRUE(xdotool("key --delay 30 ctrl+v", [&] { return second->getText() == L"rb2510"; }))
        << "the other client's text never arrived";

    // Copied here, it is on the X clipboard for others, and pastes in the other edit.
    ASSERT_TRUE(clickInto(first));
    first->setText(L"IF2506 买入 2 手");
    EXPECT_TRUE(xdotool("key --delay 30 ctrl+a", [&] { return first->hasSelection(); }));
    // Copied once this process owns the X clipboard.
    auto ours = [] { return gdk_selection_owner_get(gdk_atom_intern_static_string("CLIPBOARD")) != nullptr; };
    EXPECT_TRUE(xdotool("key --delay 30 ctrl+c", ours)) << "the copy never took the X clipboard";
    // The owner answers from our loop: read on another thread while it runs.
    std::string fromX;
    std::atomic<bool> answered{false};
    std::thread reader([&] {
        fromX = commandOutput("timeout 5 xsel --clipboard --output");
        answered = true;
    });
    pumpUntil([&] { return answered.load(); }, 10s);
    reader.join();
    EXPECT_EQ(fromX, "IF2506 买入 2 手");
    ASSERT_TRUE(clickInto(second));
    EXPECT_TRUE(xdotool("key --delay 30 ctrl+a ctrl+v", [&] { return second->getText() == L"IF2506 买入 2 手"; }))
        << "the edit holds: " << to_utf8String(second->getText());
}

}  // namespace
