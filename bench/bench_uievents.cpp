// The UI event queue under load: 8 threads post 100,000 events a second in
// all (12,500 each, evenly spaced) to one window of the headless backend for
// a quarter of a second; the UI thread runs them. Reports the events lost
// (must be 0) and the time from post to run (median, 99th percentile).
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; medians of the 3 runs it makes), on an 8-core machine
// shared with other builds (load average 3):
// 25,000 events a run, none lost; post to run median 12.6 µs, p99 690 µs (one
// run's p99 2.9 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Platform/UI/HeadlessPlatform.h"
#include "Platform/UI/UIPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr UINT kEvent = WM_USER + 1;
constexpr UINT kDeadline = WM_USER + 2;
constexpr int kPosters = 8;
constexpr int kPerSecondEach = 12500;
constexpr auto kRun = std::chrono::milliseconds(250);

std::vector<int64_t>* g_latencies = nullptr;
bool g_deadline = false;

int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

LRESULT eventProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == kEvent) {
        g_latencies->push_back(nowNs() - int64_t(l));
        return 0;
    }
    if (msg == kDeadline) {
        g_deadline = true;
        return 0;
    }
    return UIPlatform::get().defWindowProc(hwnd, msg, w, l);
}

void BM_UIEventQueuePostToRun(benchmark::State& state) {
    UIPlatform::install(std::make_unique<HeadlessPlatform>());
    UIPlatform& ui = UIPlatform::get();
    ui.registerClass(L"BenchEvents", eventProc, 0, nullptr);
    HWND hwnd = ui.createWindowEx(0, L"BenchEvents", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    const int perThread = int(kPerSecondEach * kRun.count() / 1000);
    std::vector<int64_t> latencies;
    int64_t lost = 0;
    for (auto _ : state) {
        latencies.clear();
        latencies.reserve(size_t(kPosters) * perThread);
        g_latencies = &latencies;
        g_deadline = false;
        std::vector<std::thread> posters;
        const auto start = Clock::now();
        for (int t = 0; t < kPosters; ++t)
            posters.emplace_back([&, t] {
                const auto step = std::chrono::nanoseconds(1000000000 / kPerSecondEach);
                auto next = start + step * t / kPosters;
                for (int i = 0; i < perThread; ++i, next += step) {
                    std::this_thread::sleep_until(next);
                    ui.postMessage(hwnd, kEvent, 0, LPARAM(nowNs()));
                }
            });
        // Ends the loop even if events were lost.
        std::atomic<bool> finished{false};
        std::thread watchdog([&] {
            const auto deadline = Clock::now() + kRun * 4;
            while (!finished.load() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ui.postMessage(hwnd, kDeadline, 0, 0);
        });
        MSG m;
        while (latencies.size() < size_t(kPosters) * perThread && !g_deadline && ui.getMessage(&m))
            ui.dispatchMessage(m);
        for (auto& p : posters) p.join();
        finished = true;
        watchdog.join();
        ui.dispatchPending();  // the watchdog's event
        lost += int64_t(kPosters) * perThread - int64_t(latencies.size());
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_us"] = double(latencies[latencies.size() / 2]) / 1000;
        state.counters["p99_us"] = double(latencies[latencies.size() * 99 / 100]) / 1000;
    }
    state.counters["lost"] = double(lost);
    state.counters["events"] = double(latencies.size());
    ui.destroyWindow(hwnd);
    UIPlatform::install(nullptr);
}
BENCHMARK(BM_UIEventQueuePostToRun)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
