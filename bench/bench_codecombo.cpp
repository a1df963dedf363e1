// The code combo's search over the trade-front list of about 20,000
// instruments (tests/support/TradeCatalogue), as the user types rb2509 one
// key at a time: the first keystroke searches the whole list (aim: at most
// 20 ms), each further keystroke narrows the previous result in place (aim:
// at most 5 ms). The search keys of every record are made once before the
// figures (a running program makes them at the first search). Beside each,
// the fresh search the combo would run without refinement, so the ratio shows.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 3):
// the first keystroke 2.65 ms (aim met, 7.5× under it); keystrokes 2 to 6
// narrowed in 0.36, 0.057, 0.071, 0.044 and 0.079 ms (aim met), searched
// afresh 2.30, 2.33, 2.15, 2.00 and 1.81 ms: refinement is 6× to 46× faster.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Halvane/Controls/ComboCodeList.h"
#include "VXQuotation/CodeInfos.h"
#include "tests/support/TradeCatalogue.h"

namespace {

const wchar_t* const kTyped[] = {L"R", L"RB", L"RB2", L"RB25", L"RB250", L"RB2509"};

// The list installed once for the program, its search keys made.
void installOnce() {
    static const bool done = [] {
        vxtest::setCatalogueTradingDay();
        auto codes = vxtest::buildTradeCatalogue();
        vxtest::installTradeCatalogue(codes);
        (void)CodeInfos::getInstance().filterTradeCodes(L"A");
        return true;
    }();
    (void)done;
}

// The first keystroke: a fresh search of the whole list.
void BM_CodeComboFirstKeystroke(benchmark::State& state) {
    installOnce();
    ComboCodeList list(nullptr, nullptr);
    for (auto _ : state) {
        list.reset();
        list.setFilter(kTyped[0]);
        benchmark::DoNotOptimize(list.filterResult().data());
    }
    state.counters["rows"] = static_cast<double>(list.filterResult().size());
}
BENCHMARK(BM_CodeComboFirstKeystroke)->Unit(benchmark::kMillisecond);

// Keystroke n narrows the result of keystroke n - 1.
void BM_CodeComboRefinement(benchmark::State& state) {
    installOnce();
    const auto at = static_cast<size_t>(state.range(0));
    ComboCodeList list(nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        list.reset();
        for (size_t i = 0; i < at; ++i) list.setFilter(kTyped[i]);
        state.ResumeTiming();
        list.setFilter(kTyped[at]);
        benchmark::DoNotOptimize(list.filterResult().data());
    }
    state.counters["rows"] = static_cast<double>(list.filterResult().size());
    state.SetLabel("typed " + std::to_string(at + 1) + " keys");
}
BENCHMARK(BM_CodeComboRefinement)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

// The same keystroke searched afresh, as without refinement.
void BM_CodeComboFreshSearch(benchmark::State& state) {
    installOnce();
    const auto at = static_cast<size_t>(state.range(0));
    ComboCodeList list(nullptr, nullptr);
    for (auto _ : state) {
        list.reset();
        list.setFilter(kTyped[at]);
        benchmark::DoNotOptimize(list.filterResult().data());
    }
    state.SetLabel("typed " + std::to_string(at + 1) + " keys");
}
BENCHMARK(BM_CodeComboFreshSearch)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace
