// The on-screen password keyboard on a real X server, clicked with xdotool as a
// user does: its keys type into the password edit it was opened for (the login
// form's edit class), and its Caps key turns the X server's Caps Lock.

#include <functional>
#include <memory>
#include <string>

#include "Halvane/Controls/PasswordKeyboard.h"
#include "Halvane/Controls/Themes.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

// Last: the X headers' macros (None, Bool, Status) meet names of the others.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

class PasswordKeyboardScreen : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MainThemes::load(theme, "/nonexistent/Themes.json");
        owner = std::make_unique<VXWnd>(L"password keyboard", 0u, &root);
        edit = root.addNewChild<PasswordKeyboardEdit>(&root, nullptr);
        owner->show(nullptr, RECT{200, 200, 520, 300}, 0);
        root.setRect({0, 0, 320, 100});
        edit->setRect({10, 10, 210, 40});
        ASSERT_TRUE(pumpUntil([&] { return placed(owner->getHWND()); }));
        capsAtStart = xCapsLock();
    }
    void TearDown() override {
        // The X server's Caps Lock is the display's: it goes back as it was.
        if (!capsAtStart.empty() && xCapsLock() != capsAtStart) std::system("xdotool key Caps_Lock");
        PasswordKeyboard::getInstance().close();
        if (owner) owner->destroyWnd();
        owner.reset();
        if (theme) MainThemes::release(theme);
        GuiFixture::TearDown();
    }
    // "on" or "off" as the X server's keyboard reports it on a connection of
    // the test's own; "" when it cannot be read.
    static std::string xCapsLock() {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return "";
        XkbStateRec state{};
        const bool read = XkbGetState(d, XkbUseCoreKbd, &state) == Success;
        XCloseDisplay(d);
        if (!read) return "";
        return (state.locked_mods & LockMask) ? "on" : "off";
    }
    // Clicks the centre of a key of the open keyboard, while the queue runs,
    // until `done` holds.
    bool clickKey(int code, const std::function<bool()>& done) {
        PasswordKeyboard& kb = PasswordKeyboard::getInstance();
        HWND pop = kb.getWnd() ? kb.getWnd()->getHWND() : nullptr;
        if (!pop) return false;
        RECT screen{};
        UIPlatform::get().getWindowRect(pop, &screen);
        const RECT key = kb.keyRect(code);  // in the pop-up's client area
        const int x = screen.left + (key.left + key.right) / 2;
        const int y = screen.top + (key.top + key.bottom) / 2;
        const std::string cmd = "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                                " click 1";
        return runWhilePumping(cmd, done) == 0 && done();
    }

    std::unique_ptr<MainThemes> theme;
    VXUIBase root;
    std::unique_ptr<VXWnd> owner;
    PasswordKeyboardEdit* edit = nullptr;
    std::string capsAtStart;
};

TEST_F(PasswordKeyboardScreen, ClicksTypeIntoTheEditAndCapsTurnsTheServersCapsLock) {
    ASSERT_FALSE(capsAtStart.empty()) << "the X server's keyboard state cannot be read";
    PasswordKeyboard& kb = PasswordKeyboard::getInstance();
    RECT field{};
    UIPlatform::get().getWindowRect(owner->getHWND(), &field);
    field.bottom = field.top + 40;
    kb.showFor(field, owner.get(), edit);
    ASSERT_TRUE(kb.isOpen());
    ASSERT_TRUE(pumpUntil([&] { return kb.getWnd() && placed(kb.getWnd()->getHWND()); }));

    std::wstring expected;
    for (const wchar_t c : std::wstring(L"7a3")) {
        expected += c;
        ASSERT_TRUE(clickKey(c, [&] { return edit->getText() == expected; }))
            << "typed so far: " << edit->getText();
    }

    const std::string before = xCapsLock();
    ASSERT_TRUE(clickKey(PasswordKeyboard::kCapsLock, [&] { return xCapsLock() != before; }));
    // With the server's Caps Lock on, the letter keys show and type capitals.
    const bool on = xCapsLock() == "on";
    expected += on ? L'B' : L'b';
    ASSERT_TRUE(clickKey(on ? 'B' : 'b', [&] { return edit->getText() == expected; }));
    ASSERT_TRUE(clickKey(PasswordKeyboard::kCapsLock, [&] { return xCapsLock() == before; }));
}

}  // namespace
