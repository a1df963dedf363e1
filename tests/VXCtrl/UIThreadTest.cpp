/*
 * Checks the UI thread's event queue, its message loop and the way native input becomes view and
 * window calls. Events go in through post, from any thread, and run inside run or processEvents;
 * window messages go through the platform to the window's handlers. run returns only after a quit
 * message, so each test that calls it arranges the quit from an event or a message hook
 * beforehand. Injected keys, buttons and wheel turns are pumped with dispatchPending before the
 * recorded calls are compared. Windows and views are locals that the queued lambdas refer to, so
 * the queue must be drained before a test returns.
 */
#include <thread>

#include "UITestSupport.h"
#include "support/TestSupport.h"

using namespace vxtest;

namespace {

class UIThreadTest : public UIFixture {};

// A window that notes application messages and can run a hook on one.
class HookWnd : public VXWnd {
public:
    using VXWnd::VXWnd;
    // May stay empty; messages are then ignored.
    std::function<void(UINT)> onUser;
    int destroyed = 0;
    void onUserMsg(UINT msg, WPARAM, LPARAM) override {
        if (onUser) onUser(msg);
    }
    // Counts first, then lets the base class do its own work, which an override without that call
    // would cut off.
    void onDestroy() override {
        ++destroyed;
        VXWnd::onDestroy();
    }
};

TEST_F(UIThreadTest, EventsFromEightThreadsRunOnTheUIThreadInPerThreadOrder) {
    constexpr int kThreads = 8, kPerThread = 500;
    UIThread& ui = app->uiThread();
    // The test's own thread runs the loop below, so its id is the one every event must see.
    const uint32_t uiId = ui.getThreadID();
    std::vector<std::pair<int, int>> ran;  // touched on the UI thread only
    int offThread = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Move-only payload: the queue must never copy an event.
                auto payload = std::make_unique<int>(i);
                // `t` is copied because the event may run after the worker, and the closure
                // holding its `t`, is gone. The references reach the test's locals, which outlive
                // the loop.
                ui.post([&, t, payload = std::move(payload)] {
                    if (UIPlatform::currentThreadId() != uiId) ++offThread;
                    ran.emplace_back(t, *payload);
                    // The total decides, not one thread's last event, since the threads may finish
                    // in any order. The event that brings it to 8 * 500 = 4000 ends the loop, and
                    // run returns the 7.
                    if (ran.size() == size_t(kThreads) * kPerThread) UIPlatform::get().postQuitMessage(7);
                });
            }
        });
    }
    // The loop runs before the joins, so events arrive while it is taking others out.
    EXPECT_EQ(ui.run(), 7);
    for (auto& w : workers) w.join();
    EXPECT_EQ(offThread, 0);
    ASSERT_EQ(ran.size(), size_t(kThreads) * kPerThread);
    // next[t] is the number expected next from thread t. Threads may interleave freely, but each
    // one's events must read 0, 1, 2 up to 499.
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : ran) {
        ASSERT_EQ(i, next[t]) << "thread " << t;
        ++next[t];
    }
}

TEST_F(UIThreadTest, LoopRunsEventsInPassesOf99WithAMessageCheckBetween) {
    UIThread& ui = app->uiThread();
    HookWnd wnd(L"w");
    ASSERT_TRUE(wnd.create());
    std::vector<int> ran;
    // Stays -1 if the message never arrives, which tells that apart from arriving before any
    // event.
    int ranBeforeMessage = -1;
    wnd.onUser = [&](UINT msg) {
        if (msg == WM_USER + 50) ranBeforeMessage = static_cast<int>(ran.size());
    };
    HWND hwnd = wnd.getHWND();
    std::thread worker([&] {
        for (int i = 0; i < 250; ++i)
            ui.post([&, i, hwnd] {
                ran.push_back(i);
                // Posted by the very first event, so the message waits while the rest of that pass
                // runs. Events 0 to 98 are done when the hook sees it, hence 99; the other 151
                // take two more passes, 99 and 52.
                if (i == 0) UIPlatform::get().postMessage(hwnd, WM_USER + 50, 0, 0);
                if (i == 249) UIPlatform::get().postQuitMessage(0);
            });
    });
    // All 250 events are queued before the loop starts; otherwise the size of the first pass would
    // depend on how fast the worker posts.
    worker.join();
    ui.run();
    EXPECT_EQ(ranBeforeMessage, 99);
    ASSERT_EQ(ran.size(), 250u);
    for (int i = 0; i < 250; ++i) EXPECT_EQ(ran[i], i);
}

TEST_F(UIThreadTest, AnEventPostedByAnEventRunsAfterThoseQueuedBefore) {
    UIThread& ui = app->uiThread();
    std::vector<char> order;
    ui.post([&] {
        order.push_back('A');
        ui.post([&] { order.push_back('C'); });
    });
    ui.post([&] { order.push_back('B'); });
    // A single call also runs C, which joins the queue behind B while A is running.
    ui.processEvents();
    EXPECT_EQ(order, (std::vector<char>{'A', 'B', 'C'}));
    EXPECT_FALSE(ui.hasPendingEvents());
}

TEST_F(UIThreadTest, LoopEndDestroysOpenWindowsThenRunsQueuedEvents) {
    UIThread& ui = app->uiThread();
    HookWnd a(L"a"), b(L"b"), c(L"c");
    for (HookWnd* w : {&a, &b, &c}) ASSERT_TRUE(w->create());
    int destroyedWhenRun = -1;
    a.onUser = [&](UINT msg) {
        if (msg != WM_USER + 60) return;
        // Queued after the quit: the loop ends before running it.
        ui.post([&] { destroyedWhenRun = a.destroyed + b.destroyed + c.destroyed; });
        UIPlatform::get().postQuitMessage(4);
    };
    UIPlatform::get().postMessage(a.getHWND(), WM_USER + 60, 0, 0);
    AssertCounter asserts;
    EXPECT_EQ(ui.run(), 4);
    // Other threads may post up to the quit: events left then are no fault,
    // they run once the windows are gone.
    EXPECT_EQ(asserts.delta(), 0u);
    // Three means each window was destroyed exactly once before the leftover event ran; -1 would
    // mean it never ran.
    EXPECT_EQ(destroyedWhenRun, 3);
    EXPECT_EQ(ui.wndCount(), 0u);
    EXPECT_EQ(a.getHWND(), nullptr);
}

TEST_F(UIThreadTest, KeysReachTheViewTranslated) {
    RecView root(&log, "root");
    VXWnd wnd(L"w", &root);
    ASSERT_TRUE(wnd.show(0));
    HWND h = wnd.getHWND();
    // Pumps after each key, so that one is handled before the next changes the key state.
    auto key = [&](uint32_t keyval, bool press, uint32_t ch = 0) {
        NativeKeyEvent e;
        e.keyval = keyval;
        e.press = press;
        e.unicode = ch;
        hp->injectKey(h, e);
        hp->dispatchPending();
    };
    key(0xffe2, true);   // right Shift
    key(0xffe2, false);
    key(0xffe3, true);   // left Ctrl, then C: no character arrives
    key('c', true, 'c');
    key('c', false);
    key(0xffe3, false);
    key('a', true, 'a');  // held: the second press repeats
    key('a', true, 'a');
    struct Expect {
        uint32_t code, key;
        uint8_t repeat;
    };
    // Releases carry repeat 1, first presses 0. C is injected with a character, but with Ctrl down
    // only KeyDown and KeyUp arrive. The key code is the capital 'A' while Char carries the typed
    // 'a'.
    const std::vector<Expect> expected = {
        {WndMsg::KeyDown, VK_RSHIFT, 0}, {WndMsg::KeyUp, VK_RSHIFT, 1},
        {WndMsg::KeyDown, VK_LCONTROL, 0}, {WndMsg::KeyDown, 'C', 0},
        {WndMsg::KeyUp, 'C', 1}, {WndMsg::KeyUp, VK_LCONTROL, 1},
        {WndMsg::KeyDown, 'A', 0}, {WndMsg::Char, 'a', 0},
        {WndMsg::KeyDown, 'A', 1}, {WndMsg::Char, 'a', 1},
    };
    // Fatal on a mismatch, since the loop below indexes both lists by the same count.
    ASSERT_EQ(root.keys.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(root.keys[i].code, expected[i].code) << i;
        EXPECT_EQ(root.keys[i].key, expected[i].key) << i;
        EXPECT_EQ(root.keys[i].repeat, expected[i].repeat) << i;
    }
}

TEST_F(UIThreadTest, DoubleClickReleaseAndWheelNotches) {
    RecView root(&log, "root");
    VXWnd wnd(L"w", &root);
    ASSERT_TRUE(wnd.show(0));
    HWND h = wnd.getHWND();
    // Both clicks fall on the same point with no wait between, so the second press arrives as
    // LButtonDblClk in place of LButtonDown, and the release after it carries 1.
    for (int i = 0; i < 2; ++i) {
        hp->injectButton(h, NativeButtonKind::Press, 1, {30, 30});
        hp->injectButton(h, NativeButtonKind::Release, 1, {30, 30});
    }
    NativeScrollEvent wheel;
    wheel.notches = -2;
    RECT wr;
    hp->getWindowRect(h, &wr);
    // Wheel events take screen coordinates, so the point is offset by the window's corner; button
    // events take window coordinates.
    wheel.rootX = wr.left + 40;
    wheel.rootY = wr.top + 50;
    hp->injectScroll(h, wheel);
    hp->dispatchPending();
    std::vector<std::pair<uint32_t, int32_t>> got;
    for (auto& m : root.mouse)
        if (m.code != WndMsg::MouseMove && m.code != WndMsg::MouseEnter && m.code != WndMsg::CaptureChanged)
            got.emplace_back(m.code, m.value);
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {WndMsg::LButtonDown, 0}, {WndMsg::LButtonUp, 0}, {WndMsg::LButtonDblClk, 0},
        {WndMsg::LButtonUp, 1}, {WndMsg::MouseWheel, -2}};
    EXPECT_EQ(got, expected);
}

class PopWnd : public VXWnd {
public:
    using VXWnd::VXWnd;
    int closes = 0;
    int getWndType() const override { return 2; }
    // Counts close requests, not destruction: the window itself goes later, when the posted
    // message is handled.
    void postClose() override {
        ++closes;
        VXWnd::postClose();
    }
};

TEST_F(UIThreadTest, PressElsewhereOrDeactivationClosesThePopUpButPressInsideDoesNot) {
    RecView mainRoot(&log, "main"), popRoot(&log, "pop");
    VXWnd main(L"main", &mainRoot);
    PopWnd pop(L"pop", &popRoot);
    ASSERT_TRUE(main.show(0));
    ASSERT_TRUE(pop.show(0));
    VXAppBase::setPopWnd(&pop);
    hp->injectButton(pop.getHWND(), NativeButtonKind::Press, 1, {5, 5});
    hp->injectButton(pop.getHWND(), NativeButtonKind::Release, 1, {5, 5});
    hp->dispatchPending();
    EXPECT_EQ(pop.closes, 0);
    EXPECT_EQ(VXAppBase::getPopWnd(), &pop);

    hp->injectButton(main.getHWND(), NativeButtonKind::Press, 1, {5, 5});
    hp->dispatchPending();
    EXPECT_EQ(pop.closes, 1);
    EXPECT_EQ(VXAppBase::getPopWnd(), nullptr);
    EXPECT_EQ(pop.getHWND(), nullptr);  // message 1028 destroyed it

    // The same object can be shown again once its handle is gone. It must also be registered
    // again, because closing cleared the pop-up pointer.
    ASSERT_TRUE(pop.show(0));
    VXAppBase::setPopWnd(&pop);
    hp->injectAppActivation(false);
    // No pump comes before this check: deactivation requests the close and clears the pointer
    // within the call. The count runs on from the first close, so 2 is one more.
    EXPECT_EQ(pop.closes, 2);
    EXPECT_EQ(VXAppBase::getPopWnd(), nullptr);
}

class StubbornWnd : public VXWnd {
public:
    using VXWnd::VXWnd;
    bool allow = false;
    // Returning false vetoes WM_CLOSE and leaves the handle alive.
    bool onClose() override { return allow; }
};

TEST_F(UIThreadTest, CloseRefusedByTheWindowLeavesItOpen) {
    StubbornWnd wnd(L"w");
    ASSERT_TRUE(wnd.create());
    // sendMessage handles the message before it returns, so the result can be checked without
    // pumping.
    UIPlatform::get().sendMessage(wnd.getHWND(), WM_CLOSE, 0, 0);
    EXPECT_NE(wnd.getHWND(), nullptr);
    wnd.allow = true;
    UIPlatform::get().sendMessage(wnd.getHWND(), WM_CLOSE, 0, 0);
    EXPECT_EQ(wnd.getHWND(), nullptr);
    EXPECT_EQ(app->uiThread().wndCount(), 0u);
}

TEST_F(UIThreadTest, ViewWithoutWindowCannotPost) {
    RecView loose(&log, "loose");
    bool ran = false;
    AssertCounter asserts;
    loose.post([&] { ran = true; });
    // Draining the queue shows that the event was dropped, not just left waiting; the refused post
    // raises one assert.
    app->uiThread().processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
