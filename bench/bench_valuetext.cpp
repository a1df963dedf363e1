// Value texts of grid cells beside the C library's snprintf into the same kind of
// buffer: a price with its decimals trimmed, fixed, the "{}" form of a price, and
// a clock time. A quote board repaints a few thousand cells at a time.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 3):
// a trimmed price 112 ns, a fixed one 116 ns, swprintf and snprintf of the
// fixed one 223 and 220 ns (1.9×); the "{}" form of a price 153 ns; a clock
// time 154 ns beside swprintf's 136 ns: there the C library is 1.13× faster.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>
#include <random>
#include <vector>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/FieldStyle.h"

namespace {

// Prices as quotes bring them: four-digit futures prices in steps of 0.2.
const std::vector<double>& prices() {
    static const std::vector<double> list = [] {
        std::mt19937 gen(1);
        std::uniform_int_distribution<int> ticks(10000, 30000);
        std::vector<double> v(4096);
        for (double& p : v) p = ticks(gen) * 0.2;
        return v;
    }();
    return list;
}

void BM_ToTextValue(benchmark::State& state) {
    wchar_t buf[FieldStyle::kBufChars];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(toTextValue(prices()[i++ & 4095], 1, buf));
    }
}
BENCHMARK(BM_ToTextValue);

void BM_ToTextValueFixed(benchmark::State& state) {
    wchar_t buf[FieldStyle::kBufChars];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(toTextValueFixed(prices()[i++ & 4095], 1, buf));
    }
}
BENCHMARK(BM_ToTextValueFixed);

void BM_SwprintfFixed(benchmark::State& state) {
    wchar_t buf[FieldStyle::kBufChars];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::swprintf(buf, std::size(buf), L"%.*f", 1, prices()[i++ & 4095]));
    }
}
BENCHMARK(BM_SwprintfFixed);

void BM_SnprintfFixed(benchmark::State& state) {
    char buf[FieldStyle::kBufChars];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.*f", 1, prices()[i++ & 4095]));
    }
}
BENCHMARK(BM_SnprintfFixed);

void BM_DecimalPricePattern(benchmark::State& state) {
    wchar_t buf[FieldStyle::kBufChars];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mformat(buf, std::size(buf), L"{}", DecimalPrice{prices()[i++ & 4095], 1}));
    }
}
BENCHMARK(BM_DecimalPricePattern);

void BM_ClockTimePattern(benchmark::State& state) {
    wchar_t buf[FieldStyle::kBufChars];
    int32_t t = 93005;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mformat(buf, std::size(buf), L"{}", ClockTime{t}));
        t = t == 150000 ? 93005 : t + 1;
    }
}
BENCHMARK(BM_ClockTimePattern);

void BM_SwprintfClockTime(benchmark::State& state) {
    wchar_t buf[FieldStyle::kBufChars];
    int32_t t = 93005;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::swprintf(buf, std::size(buf), L"%02d:%02d:%02d", t / 10000, t / 100 % 100, t % 100));
        t = t == 150000 ? 93005 : t + 1;
    }
}
BENCHMARK(BM_SwprintfClockTime);

}  // namespace
