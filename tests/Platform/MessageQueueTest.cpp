/*
 * Runs a MessageQueue against a native side that only records what it is asked to do. Posted
 * messages and the quit request come out through takePosted, expired timers through takeTimer. The
 * tests call timerFired themselves in place of a real timer, so none of them waits on a clock. The
 * last test posts from several threads and empties the queue once they have ended.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/MessageQueue.h"

namespace {

// Records what the queue asks of the native side.
class FakeNative : public MessageQueue::Native {
public:
    void startTimer(HWND hwnd, UINT_PTR id, UINT ms) override { started.push_back({hwnd, id, ms}); }
    // A stop has no interval, so ms is recorded as 0.
    void stopTimer(HWND hwnd, UINT_PTR id) override { stopped.push_back({hwnd, id, 0}); }
    void wake() override { ++wakes; }
    struct Call {
        HWND hwnd;
        UINT_PTR id;
        UINT ms;
    };
    std::vector<Call> started, stopped;
    // Atomic because posting threads can ask for a wake at the same time; the vectors are touched
    // by timer calls, which these tests make from one thread.
    std::atomic<int> wakes{0};
};

// Only a distinct value to compare; no window stands behind it.
HWND wnd(uintptr_t n) { return reinterpret_cast<HWND>(n); }

class MessageQueueTest : public ::testing::Test {
protected:
    // Declared before the queue, which holds on to it: members are built in this order and
    // destroyed in reverse.
    FakeNative native;
    MessageQueue queue{native};
};

TEST_F(MessageQueueTest, PostedMessagesComeFirstInOrderThenQuit) {
    // Asked for first but delivered last: quit waits until the posted messages are gone, and is
    // then given once.
    queue.postQuit(7);
    queue.post({wnd(0x10), WM_USER, 1, 0});
    queue.post({wnd(0x20), WM_USER, 2, 0});
    MSG m;
    ASSERT_TRUE(queue.takePosted(&m, false));
    EXPECT_EQ(m.wParam, 1u);  // peeking leaves it
    ASSERT_TRUE(queue.takePosted(&m, true));
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(queue.takePosted(&m, true));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(queue.takePosted(&m, true));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(queue.takePosted(&m, true));
    // One wake for the quit and one for each of the two posts; taking messages adds none.
    EXPECT_EQ(native.wakes, 3);
}

TEST_F(MessageQueueTest, InputBurstWakesOnlyWhenAsked) {
    queue.post({wnd(0x10), WM_MOUSEMOVE, 0, 0}, false);
    queue.post({wnd(0x10), WM_LBUTTONDOWN, 0, 0}, false);
    EXPECT_EQ(native.wakes, 0);
    queue.wake();
    EXPECT_EQ(native.wakes, 1);
    EXPECT_EQ(queue.postedCount(), 2u);
}

TEST_F(MessageQueueTest, TimersWaitOncePerExpiryInFiringOrder) {
    // A null window or a zero id is refused with 0, and neither reaches the native side: only two
    // starts are recorded below.
    EXPECT_EQ(queue.setTimer(nullptr, 1, 10), 0u);
    EXPECT_EQ(queue.setTimer(wnd(0x10), 0, 10), 0u);
    EXPECT_EQ(queue.setTimer(wnd(0x10), 5, 0), 5u);  // a zero interval runs as 1 ms
    EXPECT_EQ(queue.setTimer(wnd(0x20), 6, 50), 6u);
    ASSERT_EQ(native.started.size(), 2u);
    EXPECT_EQ(native.started[0].ms, 1u);
    queue.timerFired(wnd(0x20), 6);
    queue.timerFired(wnd(0x10), 5);
    queue.timerFired(wnd(0x20), 6);  // already waiting: still one
    queue.timerFired(wnd(0x30), 9);  // not a timer
    MSG m;
    ASSERT_TRUE(queue.takeTimer(&m, true));
    // Window 0x20 fired first and so comes first, although its timer was set later. Its second
    // expiry neither adds an entry nor moves it back.
    EXPECT_EQ(m.hwnd, wnd(0x20));
    ASSERT_TRUE(queue.takeTimer(&m, true));
    EXPECT_EQ(m.hwnd, wnd(0x10));
    EXPECT_FALSE(queue.takeTimer(&m, true));
    // Restarting stops the old source first.
    queue.setTimer(wnd(0x10), 5, 20);
    ASSERT_EQ(native.stopped.size(), 1u);
    EXPECT_TRUE(queue.killTimer(wnd(0x10), 5));
    EXPECT_FALSE(queue.killTimer(wnd(0x10), 5));
}

TEST_F(MessageQueueTest, ForgettingAWindowDropsItsMessagesAndTimers) {
    queue.post({wnd(0x10), WM_USER, 1, 0});
    queue.post({wnd(0x20), WM_USER, 2, 0});
    queue.post({wnd(0x10), WM_USER, 3, 0});
    queue.setTimer(wnd(0x10), 1, 10);
    queue.setTimer(wnd(0x10), 2, 10);
    queue.setTimer(wnd(0x20), 1, 10);
    queue.timerFired(wnd(0x10), 1);
    // Must also drop the expiry already waiting for timer 1. Window 0x20 has a timer with the same
    // id, which has to stay, so timers are told apart by window and id together.
    queue.forget(wnd(0x10));
    EXPECT_EQ(native.stopped.size(), 2u);
    EXPECT_EQ(queue.timerCount(), 1u);
    MSG m;
    ASSERT_TRUE(queue.takePosted(&m, true));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(queue.takePosted(&m, true));
    EXPECT_FALSE(queue.takeTimer(&m, true));
}

TEST_F(MessageQueueTest, PostsFromManyThreadsAllArrive) {
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) queue.post({nullptr, WM_USER, WPARAM(t), LPARAM(i)});
        });
    for (auto& t : posters) t.join();
    // Starts at -1 so that each thread's first message, with lParam 0, already counts as greater.
    std::vector<LPARAM> last(kThreads, -1);
    MSG m;
    int n = 0;
    // All posters have been joined, so an empty queue here means the end and not a pause between
    // posts.
    while (queue.takePosted(&m, true)) {
        // Each poster's messages keep their order.
        EXPECT_GT(m.lParam, last[m.wParam]);
        last[m.wParam] = m.lParam;
        ++n;
    }
    EXPECT_EQ(n, kThreads * kEach);
}

}  // namespace
