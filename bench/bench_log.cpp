// What one diagnostic record costs the thread that writes it, how many records
// reach the file and at what rate, at 1, 4 and 8 threads, beside spdlog's own
// asynchronous logger (a queue of 8,192 that blocks when full, as the program
// once set it up) writing the same records to a daily file: two loggers that
// keep every record. Each thread writes 100,000 order traces of about 160
// bytes a line without pause, far past either queue (a caller that finds it
// full waits for the writer). Per run: the median and the 99th percentile of
// the single calls (averaged over the threads), the records found in the file
// afterwards (kept_pct, of those written), and the records a second from the
// first call until the last is in the file (rec_per_s) with the time the file
// was still behind the callers when they were done (lag_ms).
//
// Release figures, 16 Dec 2026 (gcc 12 -O3; medians of the 5 runs it makes), on
// an 8-core machine shared with other builds (load average 10, falling to 7):
// at 1, 4 and 8 threads every record kept (100 %); a call's median / p99
// 401 ns / 0.95 µs, 761 ns / 3.4 µs and 729 ns / 4.4 µs; 1.95, 1.81 and 1.34
// million records a second into the file, which was 0.5, 0.8 and 0.7 ms
// behind the callers when they were done: the writer keeps up with the burst.
// spdlog's asynchronous logger, 100 % kept too: 751 ns / 27 µs, 50 µs /
// 0.66 ms and 103 µs / 0.78 ms; 302,000, 49,000 and 59,000 records a second,
// 12, 16 and 6 ms behind (its worker also asks the system for the process id
// on every line). Ours: the median 1.9×, 66× and 142× lower, the p99 29×,
// 195× and 177× lower, 6.5×, 37× and 23× the records a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include <spdlog/async.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/daily_file_sink.h>

#include "Include/QueuedLogger.h"
#include "Include/VXLog.h"
#include "bench/support/ScratchDir.h"

namespace {

constexpr int kBurst = 100000;
using Clock = std::chrono::steady_clock;

std::filesystem::path benchFolder(const char* name) { return vxbench::scratchDir(std::filesystem::path("log") / name); }

// Lines of the files in a folder, counted from where they ended at mark().
class LineCounter {
public:
    explicit LineCounter(std::filesystem::path folder) : folder_(std::move(folder)) {}
    void mark() {
        ends_.clear();
        for (const auto& e : std::filesystem::directory_iterator(folder_)) ends_[e.path()] = e.file_size();
    }
    uint64_t linesSinceMark() const {
        uint64_t lines = 0;
        std::vector<char> buf(size_t(1) << 20);
        for (const auto& e : std::filesystem::directory_iterator(folder_)) {
            std::ifstream in(e.path(), std::ios::binary);
            const auto it = ends_.find(e.path());
            in.seekg(it == ends_.end() ? 0 : std::streamoff(it->second));
            while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0)
                lines += uint64_t(std::count(buf.data(), buf.data() + in.gcount(), '\n'));
        }
        return lines;
    }

private:
    std::filesystem::path folder_;
    std::map<std::filesystem::path, uintmax_t> ends_;
};

// Counts the records spdlog's worker has handed to the file sink before it.
class CountingSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    std::atomic<uint64_t> count{0};

protected:
    void sink_it_(const spdlog::details::log_msg&) override { count.fetch_add(1, std::memory_order_release); }
    void flush_() override {}
};

// spdlog's asynchronous logger as the program would set it up: a daily file,
// the main line pattern, a queue of 8,192 that blocks when full, one worker.
struct SpdlogAsync {
    SpdlogAsync()
        : pool(std::make_shared<spdlog::details::thread_pool>(8192, 1)),
          file(std::make_shared<spdlog::sinks::daily_file_format_sink_mt>(
              (benchFolder("spdlog") / "Halvane_%Y%m%d.log").string(), 0, 0, false, 0)),
          counter(std::make_shared<CountingSink>()),
          logger(std::make_shared<spdlog::async_logger>("spdlog-bench", spdlog::sinks_init_list{file, counter}, pool,
                                                        spdlog::async_overflow_policy::block)) {
        logger->set_pattern("%L %m-%d %H:%M:%S.%e %P-%t %s:%#:%v");
        logger->set_level(spdlog::level::trace);
    }
    // Every record so far is in the file.
    void drain(uint64_t records) {
        while (counter->count.load(std::memory_order_acquire) < records) std::this_thread::yield();
        file->flush();
    }
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::sinks::daily_file_format_sink_mt> file;
    std::shared_ptr<CountingSink> counter;
    std::shared_ptr<spdlog::async_logger> logger;
};

SpdlogAsync& spdlogAsync() {
    static SpdlogAsync* s = new SpdlogAsync;  // its worker outlives the benchmarks
    return *s;
}

// The program's main logger, made once for every benchmark of this program.
bool ourLoggerReady() {
    static const bool ready =
        vx::log::createLogger(vx::log::mainHolder(), "Halvane", benchFolder("ours").string(), true);
    return ready;
}

// An order trace as the trade threads write them: the arguments of a log call.
#define ORDER_TRACE(i)                                                                                             \
    "OnRtnOrder account 8101 rb2410 buy open 2@{:.2f} status {} ref {:012d} front 1 session -1234567 sysid " \
    "20261215A{:06d}",                                                                                             \
        3512.0 + (i) % 7, (i) % 4, (i), (i)

// The run's shared measures, set by thread 0 around the burst.
struct Run {
    Clock::time_point start;
    LineCounter* lines = nullptr;
};

// Runs the burst, timing every call; thread 0 then waits until the file holds
// every record (`drain`) and sets the run's counters.
template <typename Log, typename Drain>
void timedBurst(benchmark::State& state, LineCounter& lines, Log log, Drain drain) {
    static Run run;
    std::vector<int64_t> ns;
    ns.reserve(kBurst);
    if (state.thread_index() == 0) {
        lines.mark();
        run.start = Clock::now();  // before any thread passes the loop's start
    }
    int i = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        log(++i);
        ns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    }
    std::sort(ns.begin(), ns.end());
    if (!ns.empty()) {
        state.counters["median_ns"] = benchmark::Counter(double(ns[ns.size() / 2]), benchmark::Counter::kAvgThreads);
        state.counters["p99_ns"] =
            benchmark::Counter(double(ns[ns.size() * 99 / 100]), benchmark::Counter::kAvgThreads);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() != 0) return;
    // Every thread's loop has ended here.
    const uint64_t written = uint64_t(state.threads()) * uint64_t(state.iterations());
    const auto callersDone = Clock::now();
    drain(written);
    const auto onFile = Clock::now();
    const double seconds = std::chrono::duration<double>(onFile - run.start).count();
    state.counters["rec_per_s"] = double(written) / seconds;
    state.counters["lag_ms"] = std::chrono::duration<double, std::milli>(onFile - callersDone).count();
    state.counters["kept_pct"] = 100.0 * double(lines.linesSinceMark()) / double(written);
}

void BM_Log(benchmark::State& state) {
    if (!ourLoggerReady()) {
        state.SkipWithError("logger creation failed");
        return;
    }
    static LineCounter lines(benchFolder("ours"));
    timedBurst(
        state, lines, [](int i) { VXLOG_INFO(ORDER_TRACE(i)); }, [](uint64_t) { vx::log::waitForLogWriter(); });
}
BENCHMARK(BM_Log)->Threads(1)->Threads(4)->Threads(8)->Iterations(kBurst)->Repetitions(5)->ReportAggregatesOnly();

void BM_LogSpdlogAsync(benchmark::State& state) {
    SpdlogAsync& s = spdlogAsync();
    static LineCounter lines(benchFolder("spdlog"));
    static uint64_t total = 0;  // records its counting sink has seen in earlier runs
    auto* logger = s.logger.get();
    timedBurst(
        state, lines, [logger](int i) { SPDLOG_LOGGER_INFO(logger, ORDER_TRACE(i)); },
        [&s](uint64_t written) {
            total += written;
            s.drain(total);
        });
}
BENCHMARK(BM_LogSpdlogAsync)
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->Iterations(kBurst)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
