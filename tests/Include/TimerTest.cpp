#include "Include/Thread/Timer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ThreadTestSupport.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// Lets other timers run for a while: returns after a one-shot of `ms` has fired.
// Whatever was due well before it has had its chance to fire too.
void fence(uint32_t ms) {
    vxtest::HitCounter fired;
    Timer t;
    ASSERT_TRUE(t.start(ms, 0, [&] { fired.hit(); }));
    ASSERT_TRUE(fired.waitFor(1));
}

}  // namespace

TEST(Timer, OneShotFiresOnceAndIsUnregisteredBeforeItRuns) {
    Timer pending;
    ASSERT_TRUE(pending.start(60000, 0, [] {}));
    EXPECT_NE(pending.handle(), nullptr);

    Timer t;
    vxtest::HitCounter fired;
    bool handleInside = true;
    ASSERT_TRUE(t.start(3, 0, [&] {
        handleInside = t.handle() != nullptr;
        fired.hit();
    }));
    ASSERT_TRUE(fired.waitFor(1));
    fence(20);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_FALSE(handleInside);
    EXPECT_EQ(t.handle(), nullptr);

    vxtest::AssertCounter asserts;
    t.stop();  // already fired: nothing happens
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST(Timer, PeriodicFiresRepeatedlyAndNeverAfterStop) {
    Timer t;
    vxtest::HitCounter fired;
    ASSERT_TRUE(t.start(1, 2, [&] { fired.hit(); }));
    ASSERT_TRUE(fired.waitFor(5));
    t.stop();
    const int atStop = fired.count();
    fence(30);
    EXPECT_EQ(fired.count(), atStop);
    EXPECT_EQ(t.handle(), nullptr);
}

TEST(Timer, RestartFlagDecidesWhichFunctionRuns) {
    struct Case {
        bool restart;
        bool firstRuns;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.restart ? "restart" : "keep");
        Timer t;
        vxtest::HitCounter first, second;
        EXPECT_TRUE(t.start(30, 0, [&] { first.hit(); }, c.restart));
        EXPECT_TRUE(t.start(3, 0, [&] { second.hit(); }, c.restart));
        ASSERT_TRUE((c.firstRuns ? first : second).waitFor(1));
        fence(60);
        EXPECT_EQ(first.count(), c.firstRuns ? 1 : 0);
        EXPECT_EQ(second.count(), c.firstRuns ? 0 : 1);
    }
}

TEST(Timer, OneShotThatRestartsItsOwnTimerFiresAgain) {
    Timer t;
    vxtest::HitCounter fired;
    std::function<void()> fn = [&] {
        fired.hit();
        if (fired.count() < 3) {
            EXPECT_TRUE(t.start(2, 0, fn));
        }
    };
    ASSERT_TRUE(t.start(2, 0, fn));
    ASSERT_TRUE(fired.waitFor(3));
    fence(20);
    EXPECT_EQ(fired.count(), 3);
}

TEST(Timer, NoCallStartsAfterStopReturned) {
    // Many short periodic timers stopped at random points of their cycle: a
    // call that was already handed to a callback thread must not run either.
    std::atomic<int> lateCalls{0};
    for (int i = 0; i < 200; ++i) {
        Timer t;
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        vxtest::HitCounter fired;
        ASSERT_TRUE(t.start(0, 1, [&, stopped] {
            if (stopped->load()) lateCalls.fetch_add(1);
            fired.hit();
        }));
        if (i % 2) {
            ASSERT_TRUE(fired.waitFor(1));
        }
        t.stop();
        stopped->store(true);
    }
    fence(10);
    EXPECT_EQ(lateCalls.load(), 0);
}

TEST(Timer, StopWaitsForRunningCall) {
    // period 0: the one-shot is already unregistered while it runs; 1: periodic.
    // replaced: the running timer was replaced by a restart before the stop.
    struct Case {
        uint32_t period;
        bool replaced;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " replaced " << c.replaced);
        Timer t;
        vxtest::Gate gate;
        vxtest::HitCounter entered;
        std::atomic<bool> finished{false};
        ASSERT_TRUE(t.start(1, c.period, [&] {
            if (entered.count() > 0) return;  // only the first call blocks
            entered.hit();
            gate.pass();
            finished = true;
        }));
        ASSERT_TRUE(entered.waitFor(1));
        if (c.replaced) {
            ASSERT_TRUE(t.start(60000, 0, [] {}, true));
        }

        std::atomic<bool> stopReturned{false};
        bool finishedAtReturn = false;
        std::thread stopper([&] {
            t.stop();
            finishedAtReturn = finished.load();
            stopReturned = true;
        });
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(stopReturned.load());
        gate.open();
        stopper.join();
        EXPECT_TRUE(finishedAtReturn);
    }
}

TEST(Timer, StopFromInsideOwnCallDoesNotDeadlock) {
    for (uint32_t period : {0u, 1u}) {
        SCOPED_TRACE(period);
        auto t = std::make_unique<Timer>();
        vxtest::HitCounter stopped;
        ASSERT_TRUE(t->start(1, period, [&] {
            t->stop();
            stopped.hit();
        }));
        ASSERT_TRUE(stopped.waitFor(1));
        EXPECT_EQ(t->handle(), nullptr);
        // Calls of a periodic timer may overlap; one that began before the stop
        // may still be finishing. A stop from outside waits for those.
        t->stop();
        const int atStop = stopped.count();
        fence(20);
        EXPECT_EQ(stopped.count(), atStop);
    }
}

TEST(Timer, SlowCallDoesNotHoldUpOtherTimers) {
    Timer slow, quick;
    vxtest::Gate gate;
    vxtest::HitCounter slowEntered, quickFired;
    ASSERT_TRUE(slow.start(1, 0, [&] {
        slowEntered.hit();
        gate.pass();
    }));
    ASSERT_TRUE(slowEntered.waitFor(1));
    ASSERT_TRUE(quick.start(2, 2, [&] { quickFired.hit(); }));
    EXPECT_TRUE(quickFired.waitFor(3));
    quick.stop();
    gate.open();
    slow.stop();
}

// The scheduler is woken only when a new timer is due before every pending
// one: a timer behind others must still fire once they have, and one ahead of
// a distant timer must not wait for it.
TEST(Timer, EveryTimerFiresWhateverTheOrderTheyWereStartedIn) {
    const std::vector<std::vector<uint32_t>> cases = {
        {5, 10, 15},    // each behind the last: no wake after the first
        {15, 10, 5},    // each ahead of the last: a wake each time
        {10, 30, 5, 20},
    };
    for (const auto& dues : cases) {
        Timer distant;
        ASSERT_TRUE(distant.start(60000, 0, [] {}));
        std::vector<std::unique_ptr<Timer>> timers;
        vxtest::HitCounter fired;
        for (uint32_t due : dues) {
            timers.push_back(std::make_unique<Timer>());
            ASSERT_TRUE(timers.back()->start(due, 0, [&] { fired.hit(); }));
        }
        EXPECT_TRUE(fired.waitFor(static_cast<int>(dues.size()))) << dues.front();
    }
}

TEST(Timers, RestartWithoutFlagKeepsRegisteredHandleAndDropsNewFunction) {
    Timers timers;
    auto kept = std::make_shared<int>(0);
    auto dropped = std::make_shared<int>(0);
    auto h = timers.startTimer(60000, 0, [kept] {}, false, nullptr);
    ASSERT_NE(h, nullptr);
    auto again = timers.startTimer(5, 0, [dropped] {}, false, h);
    EXPECT_EQ(again, h);
    EXPECT_EQ(h->dueTime(), 60000u);
    EXPECT_EQ(dropped.use_count(), 1);

    timers.stopTimer(h);
    EXPECT_FALSE(h->registered());
    EXPECT_EQ(kept.use_count(), 1) << "a stopped timer releases its function";
    EXPECT_EQ(timers.count(), 0u);
    timers.stop();
}

TEST(Timers, StopEndsEveryTimerAndLaterStartsFail) {
    Timers timers;
    vxtest::HitCounter fired;
    auto periodic = timers.startTimer(1, 1, [&] { fired.hit(); }, false, nullptr);
    auto pending = timers.startTimer(60000, [] {});
    ASSERT_NE(periodic, nullptr);
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(fired.waitFor(2));

    vxtest::AssertCounter asserts;
    timers.stop();
    const int atStop = fired.count();
    EXPECT_EQ(timers.count(), 0u);
    EXPECT_FALSE(periodic->registered());
    EXPECT_EQ(asserts.delta(), 0u) << "handles are released without assertions at shutdown";

    EXPECT_EQ(timers.startTimer(1, [&] { fired.hit(); }), nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
    timers.stop();  // second stop: nothing left, nothing to report
    EXPECT_EQ(asserts.delta(), 1u);

    fence(20);
    EXPECT_EQ(fired.count(), atStop);
}
