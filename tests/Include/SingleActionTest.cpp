#include "Include/Thread/SingleAction.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ThreadTestSupport.h"
#include "support/TestSupport.h"

namespace {

class CountingAction : public SingleActionAsync {
public:
    explicit CountingAction(uint32_t delayMs, vxtest::Gate* gate = nullptr)
        : SingleActionAsync(delayMs), gate_(gate) {}
    ~CountingAction() override { cancel(); }

    vxtest::HitCounter entered, runs;

protected:
    bool action() override {
        entered.hit();
        if (gate_ && runs.count() == 0) gate_->pass();
        runs.hit();
        return true;
    }

private:
    vxtest::Gate* gate_;
};

// Returns after a one-shot of `ms` has fired.
void fence(uint32_t ms) {
    vxtest::HitCounter fired;
    Timer t;
    ASSERT_TRUE(t.start(ms, 0, [&] { fired.hit(); }));
    ASSERT_TRUE(fired.waitFor(1));
}

}  // namespace

namespace {

// Requests from several threads; returns how many of them scheduled a run.
int requestFromThreads(SingleActionAsync& a, int threads, int perThread) {
    std::atomic<int> scheduledBy{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < perThread; ++i)
                if (a.lock()) scheduledBy.fetch_add(1);
        });
    }
    for (auto& t : workers) t.join();
    return scheduledBy.load();
}

}  // namespace

TEST(SingleActionAsync, RequestsWhileScheduledAreAbsorbedByOneRun) {
    // A delay no test run reaches: every request after the first is absorbed.
    CountingAction a(60000);
    EXPECT_EQ(requestFromThreads(a, 4, 50), 1);
    EXPECT_EQ(a.runs.count(), 0);
}

TEST(SingleActionAsync, EveryScheduledRunHappensExactlyOnce) {
    CountingAction a(3);
    const int scheduled = requestFromThreads(a, 4, 200);
    ASSERT_GE(scheduled, 1);
    ASSERT_TRUE(a.runs.waitFor(scheduled));
    fence(30);
    EXPECT_EQ(a.runs.count(), scheduled);
}

TEST(SingleActionAsync, RequestWhileActionRunsSchedulesAnotherRun) {
    vxtest::Gate gate;
    CountingAction a(2, &gate);
    ASSERT_TRUE(a.lock());
    ASSERT_TRUE(a.entered.waitFor(1));
    // The flags were cleared before the action began: this change is not lost.
    EXPECT_TRUE(a.lock());
    EXPECT_FALSE(a.lock());
    gate.open();
    ASSERT_TRUE(a.runs.waitFor(2));
    fence(20);
    EXPECT_EQ(a.runs.count(), 2);
}

TEST(SingleActionAsyncDeathTest, FailedTimerStartDoesNotBlockLaterRequests) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child process: the process timer service is shut down there.
    EXPECT_EXIT(
        {
            CountingAction a(1);
            Timers::getInstance().stop();
            vxtest::AssertCounter asserts;
            const bool first = a.lock();
            const bool second = a.lock();
            // Both requests tried to arm a timer (one "assert" each) instead of
            // the second being absorbed by a run that was never scheduled.
            std::exit(!first && !second && asserts.delta() == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
