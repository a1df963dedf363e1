#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/HeadlessPlatform.h"

namespace {

// A window procedure that records what reaches it and answers like a plain window.
struct Recorder {
    std::vector<MSG> msgs;
    LRESULT closeAnswer = -1;  // -1: default processing
    POINT minTrack{0, 0};      // the answer to WM_GETMINMAXINFO
};
Recorder* g_rec = nullptr;

LRESULT recordingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (g_rec) g_rec->msgs.push_back({hwnd, msg, w, l});
    if (msg == WM_CLOSE && g_rec && g_rec->closeAnswer >= 0) return g_rec->closeAnswer;
    if (msg == WM_GETMINMAXINFO && g_rec && l) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = g_rec->minTrack;
    return UIPlatform::get().defWindowProc(hwnd, msg, w, l);
}

class HeadlessPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        g_rec = &rec;
        ASSERT_TRUE(hp->registerClass(L"Test", recordingProc, 0, nullptr));
    }
    void TearDown() override {
        g_rec = nullptr;
        for (HWND h : hp->zOrder()) hp->destroyWindow(h);
        UIPlatform::install(nullptr);
    }
    HWND make(DWORD style = WS_POPUP, RECT r = {100, 100, 300, 250}) {
        return hp->createWindowEx(0, L"Test", L"t", style, r.left, r.top, rectWidth(r),
                                  rectHeight(r), nullptr, nullptr);
    }
    std::vector<UINT> codes() const {
        std::vector<UINT> out;
        for (auto& m : rec.msgs) out.push_back(m.message);
        return out;
    }
    HeadlessPlatform* hp = nullptr;
    Recorder rec;
};

TEST_F(HeadlessPlatformTest, CreationShowAndFramedClientArea) {
    HWND h = make(WS_OVERLAPPEDWINDOW, {0, 0, 416, 348});
    ASSERT_NE(h, nullptr);
    std::vector<UINT> expected{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(codes(), expected);
    RECT client;
    hp->getClientRect(h, &client);
    // The frame of a caption window surrounds a client area 16 narrower and 48 lower.
    EXPECT_EQ(client, (RECT{0, 0, 400, 300}));

    rec.msgs.clear();
    hp->showWindow(h, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(hp->isZoomed(h));
    RECT wr, restored;
    hp->getWindowRect(h, &wr);
    hp->getRestoredRect(h, &restored);
    EXPECT_EQ(wr, hp->primaryMonitor().rcWork);
    EXPECT_EQ(restored, (RECT{0, 0, 416, 348}));
    EXPECT_EQ(codes().front(), WM_SHOWWINDOW);
    hp->showWindow(h, SW_SHOWNORMAL);
    hp->getWindowRect(h, &wr);
    EXPECT_EQ(wr, (RECT{0, 0, 416, 348}));
    EXPECT_EQ(hp->getFocus(), h);
}

TEST_F(HeadlessPlatformTest, InvalidationCollectsDirtyRectsAndPaintClipsToThem) {
    HWND h = make();
    hp->showWindow(h, SW_SHOWNORMAL);
    hp->dispatchPending();  // the first full paint (validated by the default procedure)
    EXPECT_TRUE(hp->dirtyRects(h).empty());

    RECT a{10, 10, 20, 20}, b{300, 0, 400, 10};  // b lies outside the 200 x 150 client
    hp->invalidateRect(h, &a, true);
    hp->invalidateRect(h, &b, true);
    ASSERT_EQ(hp->dirtyRects(h).size(), 1u);
    PAINTSTRUCT ps;
    HDC dc = hp->beginPaint(h, &ps);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ps.rcPaint, a);
    cairo_set_source_rgb(dc, 1, 0, 0);
    cairo_paint(dc);
    hp->endPaint(h, &ps);
    cairo_surface_t* s = hp->surface(h);
    auto px = [s](int x, int y) {
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                                y * cairo_image_surface_get_stride(s));
        return row[x];
    };
    EXPECT_EQ(px(15, 15), 0xFFFF0000u);
    EXPECT_EQ(px(25, 15), 0u);  // outside the invalid rect nothing was drawn
    EXPECT_TRUE(hp->dirtyRects(h).empty());
}

TEST_F(HeadlessPlatformTest, TimersFireOnTheInjectedClockOncePerPendingExpiry) {
    HWND h = make();
    EXPECT_EQ(hp->setTimer(h, 7, 100), 7u);
    MSG m;
    EXPECT_FALSE(hp->peekMessage(&m, true));
    hp->advanceClock(99);
    EXPECT_FALSE(hp->peekMessage(&m, true));
    hp->advanceClock(350);  // several periods pass: one WM_TIMER waits
    ASSERT_TRUE(hp->peekMessage(&m, true));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(hp->peekMessage(&m, true));
    hp->advanceClock(100);
    EXPECT_TRUE(hp->killTimer(h, 7));
    EXPECT_FALSE(hp->peekMessage(&m, true));  // a killed timer's pending expiry is gone
}

TEST_F(HeadlessPlatformTest, PostedMessagesWakeABlockedGetMessageInOrder) {
    HWND h = make();
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) hp->postMessage(h, WM_USER + 10, static_cast<WPARAM>(i), 0);
        hp->postQuitMessage(3);
    });
    MSG m;
    int expected = 0;
    while (hp->getMessage(&m)) {
        ASSERT_EQ(m.message, static_cast<UINT>(WM_USER + 10));
        EXPECT_EQ(m.wParam, static_cast<WPARAM>(expected++));
    }
    poster.join();
    EXPECT_EQ(expected, 100);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(HeadlessPlatformTest, CaptureRedirectsButtonsAndNotifiesTheLoser) {
    HWND a = make(WS_POPUP, {0, 0, 100, 100});
    HWND b = make(WS_POPUP, {200, 0, 300, 100});
    hp->setCapture(a);
    rec.msgs.clear();
    hp->setCapture(b);
    ASSERT_FALSE(rec.msgs.empty());
    EXPECT_EQ(rec.msgs.back().hwnd, a);
    EXPECT_EQ(rec.msgs.back().message, WM_CAPTURECHANGED);
    EXPECT_EQ(reinterpret_cast<HWND>(rec.msgs.back().lParam), b);

    hp->dispatchPending();
    rec.msgs.clear();
    hp->injectButton(a, NativeButtonKind::Press, 1, {10, 20});
    hp->dispatchPending();
    auto down = std::find_if(rec.msgs.begin(), rec.msgs.end(),
                             [](const MSG& m) { return m.message == WM_LBUTTONDOWN; });
    ASSERT_NE(down, rec.msgs.end());
    EXPECT_EQ(down->hwnd, b);
    EXPECT_EQ(GET_X_LPARAM(down->lParam), -190);  // in b's client coordinates
}

TEST_F(HeadlessPlatformTest, CloseAndDestroy) {
    HWND h = make();
    rec.closeAnswer = 0;  // the window refuses
    hp->sendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(hp->isWindow(h));
    rec.closeAnswer = -1;
    hp->postMessage(h, WM_USER, 0, 0);
    rec.msgs.clear();
    hp->sendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(hp->isWindow(h));
    auto c = codes();
    EXPECT_NE(std::find(c.begin(), c.end(), WM_DESTROY), c.end());
    EXPECT_EQ(c.back(), WM_NCDESTROY);
    MSG m;
    EXPECT_FALSE(hp->peekMessage(&m, true));  // its posted message went with it
}

// A window that had the keyboard hands it back to its owner when it goes (a box over
// the login window); an owner that is disabled, hidden or going itself takes nothing,
// and a window without the keyboard moves nobody's focus.
TEST_F(HeadlessPlatformTest, DestroyedFocusWindowGivesTheKeyboardBackToItsOwner) {
    struct Case {
        const char* name;
        bool ownerEnabled, ownerShown, boxFocused;
        bool ownerGetsFocus;
    };
    const Case cases[] = {
        {"focused box", true, true, true, true},
        {"owner disabled", false, true, true, false},
        {"owner hidden", true, false, true, false},
        {"box without the keyboard", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND owner = make(WS_OVERLAPPEDWINDOW);
        HWND other = make();
        if (c.ownerShown) hp->showWindow(owner, SW_SHOW);
        HWND box = hp->createWindowEx(0, L"Test", L"box", WS_POPUP, 150, 150, 100, 60, owner, nullptr);
        hp->showWindow(box, SW_SHOW);
        hp->enableWindow(owner, c.ownerEnabled);
        hp->setFocus(c.boxFocused ? box : other);
        rec.msgs.clear();
        hp->destroyWindow(box);
        EXPECT_EQ(hp->getFocus() == owner, c.ownerGetsFocus);
        const bool told = std::any_of(rec.msgs.begin(), rec.msgs.end(),
                                      [&](const MSG& m) { return m.hwnd == owner && m.message == WM_SETFOCUS; });
        EXPECT_EQ(told, c.ownerGetsFocus);
        if (!c.boxFocused) EXPECT_EQ(hp->getFocus(), other);
        hp->destroyWindow(other);
        hp->destroyWindow(owner);
    }
    // An owner going with its box takes nothing back.
    HWND owner = make(WS_OVERLAPPEDWINDOW);
    hp->showWindow(owner, SW_SHOW);
    HWND box = hp->createWindowEx(0, L"Test", L"box", WS_POPUP, 150, 150, 100, 60, owner, nullptr);
    hp->showWindow(box, SW_SHOW);
    hp->setFocus(box);
    hp->destroyWindow(owner);
    EXPECT_FALSE(hp->isWindow(owner));
    EXPECT_EQ(hp->getFocus(), nullptr);
}

// Keys typed right after a box closed, queued for it before it went, reach the owner
// that took the keyboard back, in order; the closing key's own character does not,
// and a box that had no keyboard hands nothing over.
TEST_F(HeadlessPlatformTest, KeysQueuedForAGoingBoxReachTheOwnerThatTookTheKeyboard) {
    auto key = [&](HWND h, uint32_t keyval, uint32_t unicode, bool press) {
        NativeKeyEvent e;
        e.keyval = keyval;
        e.unicode = unicode;
        e.press = press;
        hp->injectKey(h, e);
    };
    for (const bool boxFocused : {true, false}) {
        SCOPED_TRACE(boxFocused ? "box with the keyboard" : "box without it");
        HWND owner = make(WS_OVERLAPPEDWINDOW);
        HWND other = make();
        hp->showWindow(owner, SW_SHOW);
        HWND box = hp->createWindowEx(0, L"Test", L"box", WS_POPUP, 150, 150, 100, 60, owner, nullptr);
        hp->showWindow(box, SW_SHOW);
        hp->setFocus(boxFocused ? box : other);
        hp->dispatchPending();
        key(box, 0xff0d, '\r', true);
        MSG closing{};
        ASSERT_TRUE(hp->peekMessage(&closing, true));  // the box takes Enter's key-down and closes
        EXPECT_EQ(closing.message, UINT(WM_KEYDOWN));
        key(box, 0xff0d, '\r', false);
        key(box, 'a', 'a', true);
        key(box, 'a', 'a', false);
        rec.msgs.clear();
        hp->destroyWindow(box);
        hp->dispatchPending();
        std::vector<std::pair<UINT, WPARAM>> toOwner;
        for (const MSG& m : rec.msgs)
            if (m.hwnd == owner && m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR)
                toOwner.emplace_back(m.message, m.wParam);
        using Keys = std::vector<std::pair<UINT, WPARAM>>;
        const Keys typedAfter{{WM_KEYUP, 0x0D}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}};
        EXPECT_EQ(toOwner, boxFocused ? typedAfter : Keys{});
        hp->destroyWindow(other);
        hp->destroyWindow(owner);
    }
}

TEST_F(HeadlessPlatformTest, RefusedMoveIsReadBackNotAssumed) {
    HWND h = make(WS_OVERLAPPEDWINDOW, {100, 100, 516, 448});
    hp->showWindow(h, SW_SHOWNORMAL);
    hp->dispatchPending();
    hp->setRefuseMoves(true);
    hp->moveWindow(h, 300, 200, 600, 500, true);
    rec.msgs.clear();
    hp->dispatchPending();  // the window manager's answer arrives
    RECT r;
    hp->getWindowRect(h, &r);
    EXPECT_EQ(r, (RECT{100, 100, 516, 448}));
    hp->getClientRect(h, &r);
    EXPECT_EQ(r, (RECT{0, 0, 400, 300}));
    POINT p{0, 0};
    hp->clientToScreen(h, &p);
    EXPECT_EQ(p, (POINT{108, 140}));
    // The window hears where it really is.
    auto move = std::find_if(rec.msgs.begin(), rec.msgs.end(), [](const MSG& m) { return m.message == WM_MOVE; });
    ASSERT_NE(move, rec.msgs.end());
    EXPECT_EQ(GET_X_LPARAM(move->lParam), 108);
    auto size = std::find_if(rec.msgs.begin(), rec.msgs.end(), [](const MSG& m) { return m.message == WM_SIZE; });
    ASSERT_NE(size, rec.msgs.end());
    EXPECT_EQ(LOWORD(size->lParam), 400);
}

TEST_F(HeadlessPlatformTest, MonitorRemovedWhileWindowsAreOpen) {
    MonitorInfo left{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true};
    MonitorInfo right{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, 144, false};
    hp->setMonitors({left, right});
    struct Case {
        const char* name;
        RECT rect;
        int show;
        RECT after;  // window rect once the right monitor is gone
        RECT restored;
    } cases[] = {
        // Wholly on the removed monitor: onto the nearest work area, size kept.
        {"on removed", {2400, 300, 2800, 600}, SW_SHOWNORMAL, {1520, 300, 1920, 600}, {1520, 300, 1920, 600}},
        // Partly on the remaining one: stays.
        {"straddling", {1800, 100, 2100, 400}, SW_SHOWNORMAL, {1800, 100, 2100, 400}, {1800, 100, 2100, 400}},
        // Larger than the remaining work area: shrinks to it.
        {"too large", {2000, 0, 4100, 1200}, SW_SHOWNORMAL, {0, 0, 1920, 1040}, {0, 0, 1920, 1040}},
        // Maximised there: maximised on the remaining monitor, restoring onto it.
        {"maximised", {2400, 300, 2800, 600}, SW_SHOWMAXIMIZED, {0, 0, 1920, 1040}, {1520, 300, 1920, 600}},
    };
    std::vector<HWND> wnds;
    for (auto& c : cases) {
        HWND h = make(WS_POPUP, c.rect);
        hp->showWindow(h, c.show);
        wnds.push_back(h);
    }
    EXPECT_EQ(hp->getDpiForWindow(wnds[0]), 144u);
    hp->setMonitors({left});
    for (size_t i = 0; i < wnds.size(); ++i) {
        RECT r;
        hp->getWindowRect(wnds[i], &r);
        EXPECT_EQ(r, cases[i].after) << cases[i].name;
        hp->getRestoredRect(wnds[i], &r);
        EXPECT_EQ(r, cases[i].restored) << cases[i].name;
        EXPECT_EQ(hp->getDpiForWindow(wnds[i]), 96u) << cases[i].name;
    }
}

}  // namespace

namespace {

// A press on a sizing border (a frameless window's own hit code) starts the size
// loop: the named edges follow the pointer, the others stay, and the window never
// gets smaller than its minimum; the release ends the loop. A press handled after
// later motion was delivered (a loaded machine) drags from the press point its
// message names, not from where the pointer is by then: those first steps were
// lost before (a 40 px drag moved the edge 30); without a point, from the pointer.
TEST_F(HeadlessPlatformTest, BorderDragSizesTheNamedEdges) {
    enum Handled { kAtOnce, kLateNamed, kLateUnnamed };
    struct Case {
        const char* name;
        LRESULT hit;
        POINT drag;
        RECT after;
        Handled handled = kAtOnce;
    } cases[] = {
        {"top", HTTOP, {-15, -20}, {100, 80, 400, 300}},
        {"top left", HTTOPLEFT, {-15, -20}, {85, 80, 400, 300}},
        {"top right", HTTOPRIGHT, {25, 10}, {100, 110, 425, 300}},
        {"bottom right", HTBOTTOMRIGHT, {25, 10}, {100, 100, 425, 310}},
        {"left", HTLEFT, {30, 30}, {130, 100, 400, 300}},
        {"top past the minimum", HTTOP, {0, 500}, {100, 250, 400, 300}},
        {"left past the minimum", HTLEFT, {500, 0}, {280, 100, 400, 300}},
        {"top, handled late", HTTOP, {0, -40}, {100, 60, 400, 300}, kLateNamed},
        {"caption, handled late", HTCAPTION, {0, -40}, {100, 60, 400, 260}, kLateNamed},
        {"caption, no point: from the pointer then", HTCAPTION, {0, -40}, {100, 70, 400, 270}, kLateUnnamed},
    };
    rec.minTrack = {120, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = make(WS_POPUP, {100, 100, 400, 300});
        hp->showWindow(h, SW_SHOWNORMAL);
        hp->dispatchPending();
        const POINT press{50, 5};
        hp->injectMotion(h, press);
        hp->injectButton(h, NativeButtonKind::Press, 1, press);
        // Motion delivered before the press is handled: 10 px of the drag.
        if (c.handled != kAtOnce) hp->injectMotion(h, {press.x, press.y - 10});
        hp->dispatchPending();
        hp->sendMessage(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(c.hit),
                        c.handled == kLateNamed ? hp->pressParam(h, press) : 0);
        ASSERT_EQ(hp->moveLoopWindow(), h);
        POINT to{press.x + c.drag.x, press.y + c.drag.y};
        POINT screen = to;
        hp->clientToScreen(h, &screen);
        hp->injectMotion(h, to);
        hp->dispatchPending();
        // The release where the pointer is, in the window's new client coordinates.
        to = screen;
        hp->screenToClient(h, &to);
        hp->injectButton(h, NativeButtonKind::Release, 1, to);
        hp->dispatchPending();
        EXPECT_EQ(hp->moveLoopWindow(), nullptr);
        RECT r{};
        hp->getWindowRect(h, &r);
        EXPECT_EQ(r, c.after);
        hp->destroyWindow(h);
    }
}

// A maximised window has no borders: the press starts nothing.
TEST_F(HeadlessPlatformTest, MaximisedWindowIgnoresBorderPresses) {
    HWND h = make(WS_POPUP, {100, 100, 400, 300});
    hp->showWindow(h, SW_SHOWMAXIMIZED);
    hp->dispatchPending();
    hp->injectButton(h, NativeButtonKind::Press, 1, {50, 2});
    hp->dispatchPending();
    hp->sendMessage(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTTOP), 0);
    EXPECT_EQ(hp->moveLoopWindow(), nullptr);
    hp->injectButton(h, NativeButtonKind::Release, 1, {50, 2});
    hp->dispatchPending();
}

}  // namespace
