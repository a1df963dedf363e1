// Latency of the trader request queue: a request added to an idle queue until
// the library's request function is entered (queue insert, worker wake-up, the
// send through the v6.7.7 adapter, the time-out timer armed), with a library
// linked into the program. Beside it the floor of any queue with a worker: one
// condition-variable hand-off to a waiting thread.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 4):
// median / p99: the idle queue's add to the library's entry 3.6 / 53.5 µs, the
// condition-variable hand-off 1.26 / 15.8 µs: 2.8× and 3.4× the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/support/TradeQueueBench.h"

using namespace vxbench;

static void BM_TradeQueueIdleAddToLibraryEntry(benchmark::State& state) { runQueuedQuery(state); }
BENCHMARK(BM_TradeQueueIdleAddToLibraryEntry)->Iterations(20000)->UseRealTime();

static void BM_CondVarHandoffFloor(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    bool pending = false;
    bool stop = false;
    std::atomic<int64_t> wokeNs{0};
    std::thread worker([&] {
        std::unique_lock lock(m);
        while (true) {
            cv.wait(lock, [&] { return pending || stop; });
            if (stop) return;
            pending = false;
            wokeNs.store(nowNs(), std::memory_order_release);
        }
    });
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        wokeNs.store(0, std::memory_order_relaxed);
        const int64_t start = nowNs();
        {
            std::lock_guard lock(m);
            pending = true;
        }
        cv.notify_one();
        int64_t woke;
        while ((woke = wokeNs.load(std::memory_order_acquire)) == 0) {
        }
        us.push_back(static_cast<double>(woke - start) / 1000.0);
    }
    {
        std::lock_guard lock(m);
        stop = true;
    }
    cv.notify_one();
    worker.join();
    report(state, us);
}
BENCHMARK(BM_CondVarHandoffFloor)->Iterations(20000)->UseRealTime();
