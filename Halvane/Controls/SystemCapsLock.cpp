/*
 * Reads and switches Caps Lock over an X connection of its own. makeSystemCapsLock opens the
 * display and builds an XCapsLock only once XTest is known to be there; the object then owns the
 * connection and closes it.
 */
#include "Halvane/Controls/SystemCapsLock.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "Include/VXLog.h"

namespace {

// Its own connection to the display the windows are on; closed with it.
class XCapsLock : public PasswordKeyboard::CapsLock {
public:
    explicit XCapsLock(Display* display) : m_display(display) {}
    ~XCapsLock() override { XCloseDisplay(m_display); }

    bool isOn() override {
        XkbStateRec state{};
        if (XkbGetState(m_display, XkbUseCoreKbd, &state) != Success) return false;
        // Locked modifiers are those left switched on, so the lock shows even when no key is held.
        return (state.locked_mods & LockMask) != 0;
    }

    void toggle() override {
        const KeyCode key = XKeysymToKeycode(m_display, XK_Caps_Lock);
        if (key == 0) {
            VXLOG_WARN("the keyboard has no Caps Lock key");
            return;
        }
        XTestFakeKeyEvent(m_display, key, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, False, CurrentTime);
        // Sends both events and waits until the server has handled them, so that the repaint after
        // a toggle can read the new state.
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

}  // namespace

std::unique_ptr<PasswordKeyboard::CapsLock> makeSystemCapsLock() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        VXLOG_WARN("on-screen keyboard: no X display for Caps Lock");
        return nullptr;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        VXLOG_WARN("on-screen keyboard: the X server has no XTest; Caps Lock stays the keyboard's own");
        // No XCapsLock owns the connection yet, so it is closed here.
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<XCapsLock>(display);
}
