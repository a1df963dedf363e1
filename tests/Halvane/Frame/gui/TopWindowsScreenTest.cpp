// Top-level windows of the frame on a real X server (Xvfb with openbox): the frame
// the window manager gives each of them, and their size and moves as the screen
// shows them.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Halvane/Frame/DlgAbout.h"
#include "Halvane/Login/DlgLogin.h"
#include "VXCtrl/VXWndUIBase.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Login/DialogDriver.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace {

class TopWindowsScreenTest : public vxgui::GuiFixture {
protected:
    static RECT windowRect(HWND h) {
        RECT r{};
        UIPlatform::get().getWindowRect(h, &r);
        return r;
    }
    static SIZE clientSize(HWND h) {
        RECT c{};
        UIPlatform::get().getClientRect(h, &c);
        return {rectWidth(c), rectHeight(c)};
    }
    // The window's _MOTIF_WM_HINTS as xprop prints them ("" without the property).
    static std::string motifHints(const std::string& title) {
        return commandOutput("xprop -id \"$(xdotool search --name '^" + title +
                             "$' | head -n 1)\" _MOTIF_WM_HINTS 2>/dev/null");
    }
};

// The window is placed by its outer rect, of which the manager's frame takes a share:
// the about box's client area still ends up 428 × 268.
TEST_F(TopWindowsScreenTest, TheAboutBoxsClientAreaIsItsOwnSize) {
    VXWndUIBase<DlgAbout> about([] { return std::wstring(L"1.0.0.1"); });
    about.wnd().setTitle(DlgAbout::kTitle);
    about.wnd().show(nullptr, RECT{300, 200, 300 + DlgAbout::kWidth, 200 + DlgAbout::kHeight}, 0);
    HWND h = about.wnd().getHWND();
    ASSERT_NE(h, nullptr);
    // The correction runs from the application's queue, as in the program's loop.
    const bool sized = pumpUntil([&] {
        app->uiThread().processEvents();
        const SIZE c = clientSize(h);
        return placed(h) && c.cx == DlgAbout::kWidth && c.cy == DlgAbout::kHeight;
    });
    const SIZE c = clientSize(h);
    EXPECT_TRUE(sized) << "client area " << c.cx << " x " << c.cy;
    // The frame is the manager's: the window rect holds more than the client area.
    EXPECT_GT(rectHeight(windowRect(h)), DlgAbout::kHeight);
}

// A fixed dialog's frame offers no maximise, minimise or sizing, and the program can
// still size it (a DPI change does).
TEST_F(TopWindowsScreenTest, AFixedDialogsFrameOffersOnlyMoveAndClose) {
    const std::wstring title = L"fixed dialog";
    VXWnd wnd(title, VXWndStyle::Framed | VXWndStyle::NoMaximize | VXWndStyle::NoMinimize | VXWndStyle::NoSizing,
              nullptr);
    wnd.show(nullptr, RECT{300, 200, 700, 500}, 0);
    HWND h = wnd.getHWND();
    ASSERT_TRUE(pumpUntil([&] { return placed(h); }));
    // Functions only (flag 1): move (4) and close (32).
    const std::string hints = motifHints("fixed dialog");
    EXPECT_NE(hints.find("= 0x1, 0x24,"), std::string::npos) << hints;

    const SIZE before = clientSize(h);
    const RECT r = windowRect(h);
    UIPlatform::get().setWindowPos(h, nullptr, 0, 0, rectWidth(r) + 50, rectHeight(r) + 30,
                                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(pumpUntil([&] {
        const SIZE c = clientSize(h);
        return placed(h) && c.cx == before.cx + 50 && c.cy == before.cy + 30;
    })) << "the program could not size a fixed dialog";
    wnd.destroyWnd();
}

// The login window has no frame of the window manager (no second close button, no
// maximise button): its own band holds its buttons, and a press on its background
// moves it.
TEST_F(TopWindowsScreenTest, TheLoginWindowHasNoManagerFrameAndMovesByItsBackground) {
    vxtest::TempDir tmp;
    logintest::useInstallation(tmp.path());
    std::shared_ptr<DlgLogin> dlg = DlgLogin::create();
    dlg->wnd().setTitle(L"login window");
    ASSERT_TRUE(dlg->wnd().show(0));
    HWND h = dlg->wnd().getHWND();
    ASSERT_TRUE(pumpUntil([&] { return placed(h); }));
    pumpFor(std::chrono::milliseconds(200));
    const RECT at = windowRect(h);
    const SIZE c = clientSize(h);
    EXPECT_EQ(rectWidth(at), c.cx);
    EXPECT_EQ(rectHeight(at), c.cy);

    // Pressed on the background picture at the left, dragged by (60, 40).
    const POINT from{at.left + 100, at.top + 200};
    auto move = [](POINT p) { return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " "; };
    const std::string cmd = "xdotool " + move({from.x - 5, from.y}) + "sleep 0.1 " + move(from) +
                            "sleep 0.2 mousedown 1 sleep 0.1 " + move({from.x + 20, from.y + 10}) + "sleep 0.1 " +
                            move({from.x + 40, from.y + 30}) + "sleep 0.1 " + move({from.x + 60, from.y + 40}) +
                            "sleep 0.2 mouseup 1";
    ASSERT_EQ(runWhilePumping(cmd, [&] {
                  const RECT now = windowRect(h);
                  return now.left == at.left + 60 && now.top == at.top + 40 && !UIPlatform::get().moveLoopWindow();
              }),
              0);
    const RECT moved = windowRect(h);
    EXPECT_EQ(moved.left, at.left + 60);
    EXPECT_EQ(moved.top, at.top + 40);
    dlg->wnd().closeWnd(4);
    dlg->wnd().destroyWnd();
    dlg.reset();
    pumpFor(std::chrono::milliseconds(100));
}

}  // namespace
