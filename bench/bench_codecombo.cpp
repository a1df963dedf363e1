// The code combo's search over the trade-front list of about 20,000
// instruments (tests/support/TradeCatalogue), as the user types rb2509 one
// key at a time: the first keystroke searches the whole list (aim: at most
// 20 ms), each further keystroke narrows the previous result in place (aim:
// at most 5 ms). The search keys of every record are made once before the
// figures (a running program makes them at the first search). Beside each,
// the fresh search the combo would run without refinement, so the ratio shows.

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
