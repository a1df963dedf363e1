// The GTK backend under a real X server (Xvfb with openbox): a window opens, paints,
// gets a synthetic click as WM_LBUTTONDOWN/UP, posted events wake the loop, and a pop-up
// hidden and shown again in one handler keeps the keyboard.

#include <algorithm>

#include "VXCtrl/VXNoneWnd.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

// Last: the X headers' macros (None, Bool) meet names of the others.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

class RedView : public VXUIBase {
public:
    RedView() { setStyle(&m_style); }
    ViewStyle m_style{VXColor(220, 30, 30), {}, {}};
};

// Notes the window messages and paints that reach it.
template <class Base>
class Probe : public Base {
public:
    using Base::Base;
    std::vector<UINT> msgs;
    int paints = 0;
    bool handleWndProc(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        msgs.push_back(msg);
        return Base::handleWndProc(msg, w, l, result);
    }
    void onPaint(HDC hdc, const RECT& paint) override {
        ++paints;
        Base::onPaint(hdc, paint);
    }
    bool got(UINT msg, size_t from = 0) const {
        return std::find(msgs.begin() + static_cast<std::ptrdiff_t>(std::min(from, msgs.size())), msgs.end(), msg) !=
               msgs.end();
    }
};
using ProbeWnd = Probe<VXWnd>;
// A pop-up that never takes the activation and is given the keyboard (a keyboard tip).
using ProbePopup = Probe<VXNoneWnd>;

class GtkWindowTest : public vxgui::GuiFixture {
protected:
    // Asked of the X server, not of GDK's record.
    bool viewableOnServer(HWND h) const {
        GtkWindow* w = gtk->gtkWindow(h);
        GdkWindow* gw = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
        XWindowAttributes a{};
        return gw && XGetWindowAttributes(GDK_WINDOW_XDISPLAY(gw), GDK_WINDOW_XID(gw), &a) != 0 &&
               a.map_state == IsViewable;
    }
};

TEST_F(GtkWindowTest, WindowPaintsAndReceivesATranslatedClick) {
    RedView root;
    ProbeWnd wnd(L"Halvane GUI test", 0u, &root);
    RECT r{200, 150, 520, 390};
    wnd.show(nullptr, r, 0x10);
    HWND h = wnd.getHWND();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return wnd.paints > 0; }));

    // The painted pixels are on the screen.
    POINT origin{0, 0};
    GdkPixbuf* shot = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        if (shot) g_object_unref(shot);
        origin = {0, 0};
        UIPlatform::get().clientToScreen(h, &origin);
        shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin.x, origin.y, 320, 240);
        if (!shot) return false;
        const guchar* px = gdk_pixbuf_get_pixels(shot) + 120 * gdk_pixbuf_get_rowstride(shot) +
                           160 * gdk_pixbuf_get_n_channels(shot);
        return px[0] == 220 && px[1] == 30 && px[2] == 30;
    }));
    vxtest::TempDir dir;
    EXPECT_TRUE(gdk_pixbuf_save(shot, (dir / "window.png").c_str(), "png", nullptr, nullptr));
    if (const char* keep = std::getenv("VX_GUI_SHOT")) gdk_pixbuf_save(shot, keep, "png", nullptr, nullptr);
    g_object_unref(shot);

    // A click from outside the process, through the X server.
    std::string cmd = "xdotool mousemove --sync " + std::to_string(origin.x + 40) + " " +
                      std::to_string(origin.y + 30) + " click 1";
    int rc = -1;
    std::thread clicker([&] { rc = std::system(cmd.c_str()); });
    bool clicked = pumpUntil([&] { return wnd.got(WM_LBUTTONUP); });
    clicker.join();
    ASSERT_EQ(rc, 0) << cmd;
    ASSERT_TRUE(clicked);
    auto down = std::find(wnd.msgs.begin(), wnd.msgs.end(), WM_LBUTTONDOWN);
    auto up = std::find(wnd.msgs.begin(), wnd.msgs.end(), WM_LBUTTONUP);
    ASSERT_NE(down, wnd.msgs.end());
    EXPECT_LT(down, up);
}

TEST_F(GtkWindowTest, EventPostedFromAnotherThreadWakesTheLoop) {
    UIThread& ui = app->uiThread();
    const uint32_t uiId = ui.getThreadID();
    uint32_t ranOn = 0;
    std::thread worker([&] {
        ui.post([&] {
            ranOn = UIPlatform::currentThreadId();
            UIPlatform::get().postQuitMessage(9);
        });
    });
    EXPECT_EQ(ui.run(), 9);
    worker.join();
    EXPECT_EQ(ranOn, uiId);
}

// The pop-up steps aside and comes back within one handler, taking the keyboard again
// (a keyboard tip around an order). Unmapped in between, it lost the server's focus: the
// focus-out, read after the take, arrived as WM_KILLFOCUS, the window manager moved the
// focus elsewhere, and the key typed next was lost.
TEST_F(GtkWindowTest, APopUpHiddenAndShownAgainKeepsTheKeyboardItTookBack) {
    RedView root;
    ProbePopup pop(L"", 0u, &root);
    const RECT r{300, 0, 680, 26};
    pop.show(r);
    const HWND h = pop.getHWND();
    ASSERT_NE(h, nullptr);
    UIPlatform& p = UIPlatform::get();
    ASSERT_TRUE(p.takeKeyboard(h));
    ASSERT_TRUE(pumpUntil([&] { return keyboardIsOn(h); })) << "the pop-up never got the keyboard";

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        p.showWindow(h, SW_HIDE);
        pop.show(r);
        ASSERT_TRUE(p.takeKeyboard(h));
        const size_t taken = pop.msgs.size();
        // The key is typed after the take: once it is read, so is every focus event before it.
        runWhilePumping("xdotool key a", [&] { return pop.got(WM_KEYDOWN, taken); });
        ASSERT_TRUE(pumpUntil([&] { return pop.got(WM_KEYDOWN, taken); })) << "the key never reached the pop-up";
        EXPECT_FALSE(pop.got(WM_KILLFOCUS, taken)) << "the pop-up heard it lost the keyboard it held";
        EXPECT_EQ(p.getFocus(), h);
    }
    // Hidden for good, it leaves the screen once the loop runs.
    p.showWindow(h, SW_HIDE);
    EXPECT_TRUE(pumpUntil([&] { return !viewableOnServer(h); })) << "the hidden pop-up stayed on the screen";
}

}  // namespace
