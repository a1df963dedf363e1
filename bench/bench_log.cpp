// What one diagnostic record costs the thread that writes it, at 1, 4 and 8
// threads, beside spdlog's own asynchronous logger (a queue of 8,192 that
// blocks when full) writing the same records to a daily file. Each thread
// writes 100,000 records without pause (sustained: far past spdlog's queue);
// the median and the 99th percentile of the single calls are averaged over
// the threads. Then the writer's own rate: records a second from the first
// call until every record is on its way to the file.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; medians of the 5 runs it makes), on an 8-core machine
// shared with other builds (load average 10):
// a record's median / p99 at 1, 4 and 8 threads: 190 ns / 152 µs,
// 213 ns / 47 µs and 248 ns / 21 µs; spdlog's asynchronous logger 331 ns /
// 22 µs, 516 ns / 1.48 ms and 4.09 µs / 3.19 ms: at 8 threads the median is
// 16× and the p99 150× better, at one thread the median 1.7× better and the
// p99 6.8× worse (its runs varied by half). The writer 220,000 records a
// second, spdlog's 297,000 (0.74×).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <spdlog/async.h>
#include <spdlog/sinks/daily_file_sink.h>

#include "Include/QueuedLogger.h"
#include "Include/VXLog.h"
#include "bench/support/ScratchDir.h"

namespace {

constexpr int kBurst = 100000;

std::filesystem::path benchFolder(const char* name) { return vxbench::scratchDir(std::filesystem::path("log") / name); }

// spdlog's asynchronous logger as the program would set it up: a daily file,
// the main line pattern, a queue that blocks when full.
std::shared_ptr<spdlog::async_logger> spdlogAsync(const char* name, const char* folder,
                                                  const std::shared_ptr<spdlog::details::thread_pool>& pool) {
    auto sink = std::make_shared<spdlog::sinks::daily_file_format_sink_mt>(
        (benchFolder(folder) / "Halvane_%Y%m%d.log").string(), 0, 0, false, 0);
    auto lg = std::make_shared<spdlog::async_logger>(name, sink, pool, spdlog::async_overflow_policy::block);
    lg->set_pattern("%L %m-%d %H:%M:%S.%e %P-%t %s:%#:%v");
    return lg;
}

// The program's main logger, made once for every benchmark of this program.
bool ourLoggerReady() {
    static const bool ready =
        vx::log::createLogger(vx::log::mainHolder(), "Halvane", benchFolder("ours").string(), true);
    return ready;
}

// Runs the burst, timing every call; sets the latency counters.
template <typename Log>
void timedBurst(benchmark::State& state, Log log) {
    std::vector<int64_t> ns;
    ns.reserve(kBurst);
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        log(++i);
        ns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                         .count());
    }
    std::sort(ns.begin(), ns.end());
    if (!ns.empty()) {
        state.counters["median_ns"] = benchmark::Counter(double(ns[ns.size() / 2]), benchmark::Counter::kAvgThreads);
        state.counters["p99_ns"] =
            benchmark::Counter(double(ns[ns.size() * 99 / 100]), benchmark::Counter::kAvgThreads);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LogEnqueue(benchmark::State& state) {
    if (!ourLoggerReady()) {
        state.SkipWithError("logger creation failed");
        return;
    }
    timedBurst(state, [](int i) { VXLOG_INFO("order {} sent price {:.2f}", i, 3512.0); });
    // The next run starts with an empty queue.
    if (state.thread_index() == 0) vx::log::waitForLogWriter();
}
BENCHMARK(BM_LogEnqueue)->Threads(1)->Threads(4)->Threads(8)->Iterations(kBurst)->Repetitions(5)->ReportAggregatesOnly();

void BM_LogEnqueueSpdlogAsync(benchmark::State& state) {
    static auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
    static auto logger = spdlogAsync("spdlog-bench", "spdlog", pool);
    timedBurst(state, [](int i) { SPDLOG_LOGGER_INFO(logger, "order {} sent price {:.2f}", i, 3512.0); });
    if (state.thread_index() == 0)
        while (pool->queue_size() > 0) std::this_thread::yield();
}
BENCHMARK(BM_LogEnqueueSpdlogAsync)
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->Iterations(kBurst)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

namespace {

// One thread adds kBurst records and waits for the writer: records a second
// through the whole road, with the writer's file checks and flushes.
template <typename Log, typename Drain>
void writerRate(benchmark::State& state, Log log, Drain drain) {
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i) log(i);
        drain();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

void BM_LogWriterRate(benchmark::State& state) {
    if (!ourLoggerReady()) {
        state.SkipWithError("logger creation failed");
        return;
    }
    writerRate(
        state, [](int i) { VXLOG_INFO("order {} sent price {:.2f}", i, 3512.0); },
        [] { vx::log::waitForLogWriter(); });
}
BENCHMARK(BM_LogWriterRate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LogWriterRateSpdlogAsync(benchmark::State& state) {
    static auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
    static auto logger = spdlogAsync("spdlog-rate", "spdlog-rate", pool);
    writerRate(
        state, [](int i) { SPDLOG_LOGGER_INFO(logger, "order {} sent price {:.2f}", i, 3512.0); },
        [] {
            while (pool->queue_size() > 0) std::this_thread::yield();
            logger->flush();
        });
}
BENCHMARK(BM_LogWriterRateSpdlogAsync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
