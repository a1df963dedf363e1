// Removing 10 % of a name table or watch list held in a VectorMap, at 2,000,
// 20,000 and 200,000 entries: the batch form beside removing the same keys
// one by one (each erase renumbers the index; not run at 200,000, where it
// takes a minute or more).
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 22):
// the batch at 2,000, 20,000 and 200,000 entries 0.048, 3.21 and 60.7 ms; one
// by one at 2,000 3.26 ms (68×), at 20,000 833 ms in one iteration (259×).
//
// BM_DetailRowsFiled, 17 Dec 2026 (gcc 12 -O3; this file built alone with
// DetailRows.cpp; two runs each, load average 16 to 30), CPU time of filing
// 25,000 / 100,000 / 400,000 / 1,600,000 rows: with each filing renumbering
// every block start after it, 6.0-7.9 / 18-21 / 221-230 / 2,250-2,350 ms
// (11-13× per 4× from 100,000 on); with the block sizes in a Fenwick tree,
// 2.2-2.8 / 20-24 / 93-95 / 485-542 ms (4-5× per 4×). At 400,000 rows, the
// details of a 200,000-order day, the renumbering was 130 ms of each list's
// 225 ms; the day books every opening fill into two lists.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Include/VXClass.h"
#include "Trade/VXTrade/Position/DetailRows.h"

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

// A day's opening fills filed into the detail list, each at its sorted place
// among 500 instruments' runs (two fills an order, the orders' instruments in
// turn, as bench_orderrouting books them): 100,000 and 400,000 rows are the
// details of 50,000 and 200,000 orders. The rows are plain numbers; the
// comparison reads their instrument from a table, as the list's reads a
// detail's.
void BM_DetailRowsFiled(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::vector<int> instrumentOf(n);
    for (size_t i = 0; i < n; ++i) instrumentOf[i] = static_cast<int>(i / 2 % 500);
    auto rowOf = [](size_t i) { return reinterpret_cast<DetailRows::Row>(uintptr_t(i + 1) * 16); };
    auto less = [&](DetailRows::Row a, DetailRows::Row b) {
        return instrumentOf[reinterpret_cast<uintptr_t>(a) / 16 - 1] < instrumentOf[reinterpret_cast<uintptr_t>(b) / 16 - 1];
    };
    for (auto _ : state) {
        DetailRows rows;
        for (size_t i = 0; i < n; ++i) rows.insert(rows.upperBound(rowOf(i), less), rowOf(i));
        benchmark::DoNotOptimize(rows.size());
        state.PauseTiming();
        rows.clear();  // not timed: freeing the list
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_DetailRowsFiled)->Arg(25000)->Arg(100000)->Arg(400000)->Arg(1600000)->Unit(benchmark::kMillisecond);

}  // namespace
