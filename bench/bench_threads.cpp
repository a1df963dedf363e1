// Cost of handing work to the pool and of arming and cancelling a timer: both
// sit on hot paths (order time-outs are armed and stopped for every order).
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 3):
// a task added and run 2.1 µs; a timer armed and cancelled 1.07 µs, restarted
// 0.82 µs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "Include/Thread/ThreadPool.h"
#include "Include/Thread/Timer.h"

static void BM_PoolAddAndRun(benchmark::State& state) {
    VXThreadPool pool(std::thread::hardware_concurrency());
    std::atomic<int64_t> done{0};
    int64_t added = 0;
    for (auto _ : state) {
        pool.add([&done] { done.fetch_add(1, std::memory_order_relaxed); });
        ++added;
    }
    while (done.load() < added) std::this_thread::yield();
    pool.stop();
}
BENCHMARK(BM_PoolAddAndRun);

static void BM_TimerStartStop(benchmark::State& state) {
    Timer t;
    for (auto _ : state) {
        t.start(60000, 0, [] {});
        t.stop();
    }
}
BENCHMARK(BM_TimerStartStop);

static void BM_TimerRestart(benchmark::State& state) {
    Timer t;
    for (auto _ : state) t.start(60000, 0, [] {}, true);
    t.stop();
}
BENCHMARK(BM_TimerRestart);
