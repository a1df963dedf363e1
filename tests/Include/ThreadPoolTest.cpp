#include "Include/Thread/ThreadPool.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ThreadTestSupport.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

TEST(ThreadPool, TasksAddedFromSeveralThreadsRunExactlyOnce) {
    constexpr int kProducers = 4, kPerProducer = 250, kTasks = kProducers * kPerProducer;
    VXThreadPool pool(4);
    std::vector<std::atomic<int>> runs(kTasks);
    vxtest::HitCounter done;

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                const int id = p * kPerProducer + i;
                pool.add([&, id] {
                    runs[id].fetch_add(1);
                    done.hit();
                });
            }
        });
    }
    for (auto& t : producers) t.join();
    ASSERT_TRUE(done.waitFor(kTasks));
    pool.stop();

    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
}

TEST(ThreadPool, ZeroHardwareThreadsStillGetsOneWorker) {
    VXThreadPool pool(0);
    EXPECT_EQ(pool.workerCount(), 1u);
    vxtest::HitCounter ran;
    pool.add([&] { ran.hit(); });
    pool.add({});  // an empty task is allowed and does nothing
    pool.add([&] { ran.hit(); });
    EXPECT_TRUE(ran.waitFor(2));
    pool.stop();
}

TEST(ThreadPool, AddAfterStopDropsTaskWithOneAssertAndSecondStopIsNoOp) {
    VXThreadPool pool(2);
    pool.stop();
    EXPECT_EQ(pool.workerCount(), 0u);

    vxtest::AssertCounter asserts;
    auto state = std::make_shared<int>(0);
    std::atomic<bool> ran{false};
    pool.add([state, &ran] { ran = true; });
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(state.use_count(), 1) << "the dropped task's captured state is released";

    pool.stop();
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_FALSE(ran.load());
}

TEST(ThreadPool, TasksStillQueuedAtStopDoNotRunAndRunningOneCompletes) {
    VXThreadPool pool(1);
    vxtest::Gate gate;
    vxtest::HitCounter started;
    std::atomic<bool> firstFinished{false};
    std::atomic<int> laterRuns{0};

    pool.add([&] {
        started.hit();
        gate.pass();
        firstFinished = true;
    });
    ASSERT_TRUE(started.waitFor(1));
    for (int i = 0; i < 10; ++i) pool.add([&] { laterRuns.fetch_add(1); });

    std::atomic<bool> stopReturned{false};
    bool finishedWhenStopReturned = false;
    std::thread stopper([&] {
        pool.stop();
        finishedWhenStopReturned = firstFinished.load();
        stopReturned = true;
    });
    // stop hands its workers over before joining them: then running is clear.
    for (int i = 0; i < 20000 && pool.workerCount() != 0; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(stopReturned.load());
    gate.open();
    stopper.join();

    EXPECT_TRUE(finishedWhenStopReturned);
    EXPECT_EQ(laterRuns.load(), 0);
}

TEST(ThreadPool, TaskAddedByRunningTaskRunsLater) {
    VXThreadPool pool(2);
    vxtest::HitCounter ran;
    pool.add([&] {
        pool.add([&] { ran.hit(); });
        ran.hit();
    });
    EXPECT_TRUE(ran.waitFor(2));
    pool.stop();
}

TEST(ThreadPool, StopFromOwnWorkerAssertsInsteadOfJoiningItself) {
    // Outlives the test: the worker that stopped the pool leaves its loop on
    // its own after the test body has ended.
    static auto* pool = new VXThreadPool(2);
    static vxtest::HitCounter stopped;
    vxtest::AssertCounter asserts;
    pool->add([&] {
        pool->stop();
        stopped.hit();
    });
    ASSERT_TRUE(stopped.waitFor(1));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(pool->workerCount(), 0u);
}

// The process-wide pool as a program uses it. The tests' main stops it at the
// end as the shell does at shutdown: the process then ends without the "assert"
// record of a pool left running (the ctest entry below the suite checks that).
TEST(ThreadPool, ProcessPoolRunsTasksAndIsStoppedAtTheEnd) {
    vxtest::HitCounter ran;
    VXThreadPool::getInstance().add([&] { ran.hit(); });
    EXPECT_TRUE(ran.waitFor(1));
}
