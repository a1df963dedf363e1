#pragma once
// Fixture for toolkit tests on a real X server (Xvfb with openbox from scripts/test.sh):
// the GTK platform and an application per test, a pump that runs the message queue
// until a condition holds, and screenshots of the root window.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include "Platform/UI/GtkPlatform.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

namespace vxgui {

class TestApp : public VXAppBase {};

class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        VX_NEED_DISPLAY();
        auto p = std::make_unique<GtkPlatform>();
        ASSERT_TRUE(p->ready()) << "DISPLAY is set but GTK cannot open it";
        gtk = p.get();
        // The test script starts the window manager just before the tests.
        for (int i = 0; i < 100 && !GtkPlatform::windowManagerRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        UIPlatform::install(std::move(p));
        app = std::make_unique<TestApp>();
        ASSERT_EQ(app->init(), 0);
    }
    void TearDown() override {
        app.reset();
        UIPlatform::install(nullptr);
    }
    // Runs the message queue until the condition holds; false on time-out.
    static bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit =
                                                                  std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        UIPlatform& p = UIPlatform::get();
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (p.dispatchPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Runs the message queue for a while (events the window manager still sends).
    static void pumpFor(std::chrono::milliseconds span) {
        pumpUntil([] { return false; }, span);
    }
    // Runs an X client command (xdotool) while the queue keeps running; its exit code.
    static int runWhilePumping(const std::string& cmd, const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        int rc = -1;
        std::thread t([&] { rc = std::system(cmd.c_str()); });
        pumpUntil(done, limit);
        t.join();
        return rc;
    }
    // What an X client command (xsel, xdotool) prints, without the final line break.
    static std::string commandOutput(const std::string& cmd) {
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p)) out += buf;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // True once a key sent now reaches the window: the toolkit has given it the
    // focus and the X server's input focus is a window of this process. The toolkit's
    // focus alone is not enough: it also follows the pointer while the server's focus
    // is the pointer root, before the window manager has handled the click and moved
    // the server's focus, and a key sent in that gap goes elsewhere. On the UI thread.
    static bool keyboardIsOn(HWND h);
    // Gives the window titled `title` the keyboard as a user does, by a click at the
    // screen point `at`; when the window manager lost the click under load, through it
    // by activating the window. True once keyboardIsOn(h).
    static bool giveKeyboard(HWND h, POINT at, const std::string& title);
    // True once the window manager has framed the window and the X server's frame
    // of the window and the window's record agree.
    bool placed(HWND h) const { return placedOn(*gtk, h); }
    // placed() for a fixture that keeps no pointer to its platform.
    static bool placedOn(const GtkPlatform& gtk, HWND h) {
        if (!gtk.frameKnown(h)) return false;
        std::optional<RECT> frame = gtk.nativeFrame(h);
        RECT rec{};
        UIPlatform::get().getWindowRect(h, &rec);
        return frame && *frame == rec;
    }

public:
    // Pixels of the screen as the frame buffer holds them; null when the server refuses.
    static GdkPixbuf* screenshot(int x, int y, int w, int h) {
        return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h);
    }
    // The top-left 1024x768 of the screen written as a PNG; false when it could not be.
    static bool saveScreen(const std::string& path) {
        GdkPixbuf* shot = screenshot(0, 0, 1024, 768);
        if (!shot) return false;
        const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
        return saved;
    }
    // pumpUntil for tests whose events also come through the application's UI
    // thread queue (the message hub, a simulated broker's answers).
    static bool pumpAppUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        UIThread& thread = VXAppBase::getApp()->uiThread();
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (thread.hasPendingEvents()) thread.processEvents();
            if (UIPlatform::get().dispatchPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Binds each of these keysyms (Unicode keysyms too) that the keyboard map lacks
    // to a spare keycode and waits until the toolkit's keymap shows it: xdotool then
    // types it as an ordinary key. Without a binding xdotool maps a scratch keycode
    // for each key and takes it back at once, and a client that reads the key after
    // that (a loaded machine) finds no symbol and loses it. The keycodes bound.
    static std::vector<int> bindKeysyms(const std::vector<unsigned long>& keysyms);
    // Takes back what bindKeysyms bound.
    static void unbindKeycodes(const std::vector<int>& codes);
    // True when the X window of the GTK window has the root window's visual: screen
    // grabbers that rebuild the picture visual by visual (xwd) show it as it is.
    static bool hasRootVisual(GtkWindow* window);

protected:
    GtkPlatform* gtk = nullptr;
    std::unique_ptr<TestApp> app;
};

}  // namespace vxgui
