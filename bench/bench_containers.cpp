// Removing 10 % of a name table or watch list held in a VectorMap, at 2,000,
// 20,000 and 200,000 entries: the batch form beside removing the same keys
// one by one (each erase renumbers the index; not run at 200,000, where it
// takes a minute or more).
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 22):
// the batch at 2,000, 20,000 and 200,000 entries 0.048, 3.21 and 60.7 ms; one
// by one at 2,000 3.26 ms (68×), at 20,000 833 ms in one iteration (259×).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "Include/VXClass.h"

namespace {

struct Table {
    VectorMap<std::string> map;
    std::vector<std::string> removed;  // every tenth key
};

Table makeTable(size_t n) {
    Table t;
    t.map.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        std::string key = fmt::format("SHFE.rb{:06}", (i * 7919) % 1000003);
        if (i % 10 == 3) t.removed.push_back(key);
        t.map.add(key);
    }
    return t;
}

void BM_VectorMapEraseTenPercentBatch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Table t = makeTable(size_t(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(t.map.eraseAll(t.removed));
        state.PauseTiming();
        t = Table();  // not timed: freeing the table
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VectorMapEraseTenPercentBatch)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_VectorMapEraseTenPercentOneByOne(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Table t = makeTable(size_t(state.range(0)));
        state.ResumeTiming();
        for (const std::string& k : t.removed) t.map.erase(k);
        state.PauseTiming();
        t = Table();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VectorMapEraseTenPercentOneByOne)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
