// The ordered event worker: one event at a time, in the order the adds took
// the lock; nothing runs after stop.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Halvane/QueueEvents.h"
#include "support/TestSupport.h"

namespace {

// Holds the worker inside an event until released.
class Gate {
public:
    void wait() {
        std::unique_lock lock(m_);
        entered_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
    }
    void waitEntered() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return entered_; });
    }
    void open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool entered_ = false, open_ = false;
};

TEST(QueueEventsTest, EventsOfThreeThreadsRunOneAtATimeInAddOrder) {
    QueueEvents events;
    std::mutex orderLock;
    std::vector<int> added, ran;
    std::atomic<int> inside{0}, overlaps{0};
    std::promise<void> done;
    constexpr int kPerThread = 200;
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const int tag = t * 1000 + i;
                // The order of adds is the order in which they took this lock.
                std::lock_guard lock(orderLock);
                added.push_back(tag);
                events.add([&, tag] {
                    if (inside.fetch_add(1) != 0) ++overlaps;
                    ran.push_back(tag);
                    inside.fetch_sub(1);
                    if (ran.size() == 3u * kPerThread) done.set_value();
                });
            }
        });
    }
    for (auto& p : producers) p.join();
    done.get_future().wait();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(ran, added);
}

TEST(QueueEventsTest, AnEventAddingAnEventRunsItAfterThoseQueuedBefore) {
    QueueEvents events;
    std::vector<char> order;
    std::promise<void> done;
    Gate gate;
    events.add([&] { gate.wait(); });
    events.add([&] {
        order.push_back('A');
        events.add([&] {
            order.push_back('C');
            done.set_value();
        });
    });
    events.add([&] { order.push_back('B'); });
    gate.open();
    done.get_future().wait();
    EXPECT_EQ(order, (std::vector<char>{'A', 'B', 'C'}));
}

TEST(QueueEventsTest, StopDropsQueuedEventsAndRefusesLaterOnesAtOnce) {
    auto events = std::make_unique<QueueEvents>();
    Gate gate;
    std::atomic<int> ran{0};
    events->add([&] { gate.wait(); });
    events->add([&] { ++ran; });
    gate.waitEntered();
    std::thread stopper([&] { events->stop(); });
    // Once adds are refused, stop has cleared the running flag; it still waits
    // for the running event only.
    vxtest::AssertCounter refused;
    while (refused.delta() == 0) events->add([] {});
    gate.open();
    stopper.join();
    EXPECT_EQ(ran.load(), 0);

    vxtest::AssertCounter asserts;
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    events->add([captured = std::move(captured), &ran] { ++ran; });
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(watch.expired());  // the refused event's captures are gone already

    // The event left queued at stop is freed (with a record) at the end.
    events.reset();
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(ran.load(), 0);
}

}  // namespace
