/*
 * Runs VXWnd against the headless platform and checks painting, timers, saved layouts, show flags,
 * DPI, closing and the clipboard. Tests act on a window or on the platform behind it, call
 * dispatchPending() where the effect comes through the queue, and read back pixels, native window
 * state or the views' records. An AssertCounter is made just before the step it measures, so its
 * delta covers that step alone.
 */
#include "UITestSupport.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXSizeBoxWnd.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

using namespace vxtest;

namespace {

class WndTest : public UIFixture {};

TEST_F(WndTest, InvalidationAndPaintReachTheWindowPixels) {
    const ViewStyle red{VXColor(255, 0, 0), {}, {}}, blue{VXColor(0, 0, 255), {}, {}};
    RecView root(&log, "root");
    RecView child(&log, "child", &root);
    root.setStyle(&red);
    child.setStyle(&blue);
    child.setRect(rect(20, 20, 60, 50));
    VXWnd wnd(L"paint", 0u, &root);  // frameless: client = window
    RECT r{0, 0, 120, 80};
    wnd.show(nullptr, r, 0);
    HWND h = wnd.getHWND();
    ASSERT_NE(h, nullptr);
    hp->dispatchPending();
    cairo_surface_t* screen = hp->surface(h);
    ASSERT_NE(screen, nullptr);
    // (5,5) shows only the root, while (30,30) lies in the child at (20,20)-(60,50). Pixels read
    // as alpha, red, green, blue, so opaque red is 0xFFFF0000.
    EXPECT_EQ(pixel(screen, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(screen, 30, 30), 0xFF0000FFu);

    child.hide();
    const std::vector<RECT> dirty{rect(20, 20, 60, 50)};
    EXPECT_EQ(hp->dirtyRects(h), dirty);
    hp->dispatchPending();
    EXPECT_EQ(pixel(screen, 30, 30), 0xFFFF0000u);

    TempDir dir;
    ASSERT_TRUE(hp->writePng(h, dir / "window.png"));
    cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "window.png").c_str());
    // Cairo returns an error surface, not null, for a file it cannot read, so only the status
    // tells.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 120);
    EXPECT_EQ(pixel(png, 30, 30), 0xFFFF0000u);
    cairo_surface_destroy(png);
}

TEST_F(WndTest, TimerIdsAndExpiries) {
    RecView root(&log, "root");
    RecView a(&log, "a", &root), b(&log, "b", &root), c(&log, "c", &root), d(&log, "d", &root);
    VXWnd unbound(L"no handle");
    EXPECT_EQ(unbound.setTimer(&a, 1, 10), 100);  // registered, never started

    VXWnd wnd(L"w", &root);
    ASSERT_TRUE(wnd.create());
    EXPECT_EQ(wnd.setTimer(&a, 1, 50), 100);
    // The same view and id keep their number, 100; another view using id 1 gets its own, 101.
    EXPECT_EQ(wnd.setTimer(&a, 1, 50), 100);
    EXPECT_EQ(wnd.setTimer(&b, 1, 50), 101);
    EXPECT_EQ(wnd.setTimer(&c, 7, 50), 102);
    wnd.killTimer(&b, 1);
    // Numbers are not reused: 101 was killed, yet d gets 103.
    EXPECT_EQ(wnd.setTimer(&d, 1, 50), 103);

    root.removeChild(&c, true);  // a removed view loses its timers
    // A step of 50 equals the period, so each live timer expires once, even the one a set twice.
    // Views hear the id they chose, 1, not the window's 100 or 103.
    hp->advanceClock(50);
    hp->dispatchPending();
    EXPECT_EQ(a.timers, std::vector<int>{1});
    EXPECT_TRUE(b.timers.empty());
    EXPECT_TRUE(c.timers.empty());
    EXPECT_EQ(d.timers, std::vector<int>{1});
    root.addChild(&c);
}

TEST_F(WndTest, LayoutOfAMaximisedWindowKeepsItsRestoredRect) {
    const std::string text =
        R"({"Pos.x": 100, "Pos.y": 50, "Size.w": 640, "Size.h": 480, "isMax": true, "Title": "主窗口"})";
    JDoc doc(text.data(), text.size());
    ASSERT_TRUE(doc.isValid());
    VXSizeBoxWnd wnd{JObj(doc.root())};
    ASSERT_NE(wnd.getHWND(), nullptr);
    ASSERT_TRUE(wnd.show(1));
    EXPECT_TRUE(UIPlatform::get().isZoomed(wnd.getHWND()));

    JDocMut out;
    out.create();
    wnd.saveLayout(out);
    JDoc back;
    back = out;
    EXPECT_TRUE(back["isMax"].toBool());
    EXPECT_FALSE(back["isMin"].toBool(true));
    // Though the window is zoomed, the saved values are still the 100, 50, 640 and 480 it would
    // restore to.
    EXPECT_EQ(back["Pos.x"].toInt(), 100);
    EXPECT_EQ(back["Pos.y"].toInt(), 50);
    EXPECT_EQ(back["Size.w"].toInt(), 640);
    EXPECT_EQ(back["Size.h"].toInt(), 480);
    EXPECT_EQ(back["Title"].toStrW(), L"主窗口");
}

// A layout without a size (a fresh or a maximised-only one) takes the default
// quietly; a size given but empty is damage and is recorded.
TEST_F(WndTest, LayoutWithoutASizeGivesTheDefaultRect) {
    // The number is how many asserts the constructor records. A lone Size.w counts as damage like
    // a zero size, and the whole rectangle falls back, so Pos.x 10 is dropped and the left edge is
    // 0.
    const std::pair<std::string, uint64_t> cases[] = {
        {"{}", 0},
        {R"({"isMax":true})", 0},
        {R"({"Pos.x":10,"Size.w":0,"Size.h":0})", 1},
        {R"({"Size.w":640})", 1},
    };
    for (const auto& [text, recorded] : cases) {
        SCOPED_TRACE(text);
        JDoc doc(text.data(), text.size());
        AssertCounter asserts;
        VXWnd wnd{JObj(doc.root())};
        EXPECT_EQ(asserts.delta(), recorded);
        EXPECT_EQ(wnd.getRestoredRect(), (RECT{0, 0, 800, 600}));
    }
}

TEST_F(WndTest, ShowWithFlags0x31CreatesMaximisedForegroundTopmost) {
    RecView root(&log, "root");
    VXWnd other(L"other");
    // Shown first, so that finding wnd at the front of the z-order proves it was placed above
    // another window.
    ASSERT_TRUE(other.show(0));
    VXWnd wnd(L"w", &root);
    ASSERT_TRUE(wnd.show(0x31));
    HWND h = wnd.getHWND();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(hp->isZoomed(h));
    EXPECT_TRUE(hp->isTopmost(h));
    EXPECT_EQ(hp->zOrder().front(), h);
    EXPECT_EQ(hp->getFocus(), h);
    // The root fills the client area of the maximised window.
    RECT client;
    hp->getClientRect(h, &client);
    EXPECT_EQ(root.getRect(), client);
}

TEST_F(WndTest, MonitorDpiThatDiffersFromTheSystemIsKeptWithOneAssert) {
    // The monitor is set before create(), where the window takes its DPI; the scale is 144 / 96 =
    // 1.5.
    hp->setMonitors({{{0, 0, 2880, 1620}, {0, 0, 2880, 1580}, 144, true}});
    VXWnd wnd(L"w");
    AssertCounter asserts;
    ASSERT_TRUE(wnd.create());
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(wnd.getDpiX(), 144u);
    EXPECT_FLOAT_EQ(wnd.getScaleX(), 1.5f);
}

TEST_F(WndTest, PostCloseDestroysOnlyWhenTheMessageIsHandled) {
    RecView root(&log, "root");
    VXWnd wnd(L"w", &root);
    ASSERT_TRUE(wnd.show(0));
    wnd.postClose();
    EXPECT_NE(wnd.getHWND(), nullptr);
    hp->dispatchPending();
    EXPECT_EQ(wnd.getHWND(), nullptr);
    // With the native window gone, the DPI reads 96 again.
    EXPECT_EQ(wnd.getDpiX(), 96u);
    // The root survives the native window and can be shown again.
    EXPECT_EQ(wnd.getRoot(), &root);
    ASSERT_TRUE(wnd.show(0));
}

TEST_F(WndTest, ClipboardRoundTripAndFailure) {
    RecView root(&log, "root");
    VXWnd wnd(L"w", &root);
    ASSERT_TRUE(wnd.create());
    VXWnd::setClipboardText(&root, L"IF2506 3850.2");
    std::vector<std::wstring> pasted;
    auto paste = [&](std::wstring text) { pasted.push_back(std::move(text)); };
    VXWnd::requestClipboardText(paste);
    EXPECT_TRUE(pasted.empty());  // the reply comes from the loop, never inside the request
    hp->dispatchPending();
    EXPECT_EQ(pasted, std::vector<std::wstring>{L"IF2506 3850.2"});
    // With the clipboard locked the callback is not called at all, so the count stays at 1 and the
    // failure shows as one assert.
    hp->setClipboardLocked(true);
    AssertCounter asserts;
    VXWnd::requestClipboardText(paste);
    hp->dispatchPending();
    EXPECT_EQ(pasted.size(), 1u);
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
