// The GTK backend under a real X server (Xvfb with openbox): a window opens, paints,
// gets a synthetic click as WM_LBUTTONDOWN/UP, and posted events wake the loop.

#include <algorithm>

#include "support/TestSupport.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace {

class RedView : public VXUIBase {
public:
    RedView() { setStyle(&m_style); }
    ViewStyle m_style{VXColor(220, 30, 30), {}, {}};
};

// Notes the window messages and paints that reach it.
class ProbeWnd : public VXWnd {
public:
    using VXWnd::VXWnd;
    std::vector<UINT> msgs;
    int paints = 0;
    bool handleWndProc(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        msgs.push_back(msg);
        return VXWnd::handleWndProc(msg, w, l, result);
    }
    void onPaint(HDC hdc, const RECT& paint) override {
        ++paints;
        VXWnd::onPaint(hdc, paint);
    }
    bool got(UINT msg) const { return std::find(msgs.begin(), msgs.end(), msg) != msgs.end(); }
};

class GtkWindowTest : public vxgui::GuiFixture {};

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

}  // namespace
