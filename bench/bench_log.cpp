// Cost of queueing one diagnostic record: callers never wait on the disk.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Include/VXLog.h"

static void BM_LogEnqueue(benchmark::State& state) {
    static bool ready = [] {
        auto dir = std::filesystem::temp_directory_path() / "vxbench-log";
        std::filesystem::create_directories(dir);
        return vx::log::createLogger(vx::log::mainHolder(), "Halvane", dir.string(), true);
    }();
    if (!ready) {
        state.SkipWithError("logger creation failed");
        return;
    }
    int i = 0;
    for (auto _ : state) VXLOG_INFO("order {} sent price {:.2f}", ++i, 3512.0);
}
BENCHMARK(BM_LogEnqueue)->Threads(1)->Threads(8);
