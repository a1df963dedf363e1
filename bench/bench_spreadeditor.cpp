// The spread editor's "确定" on the intertemporal page with 12 contracts
// ticked in each leg: 132 pairs named, their formulas set, their steps and
// expiries derived, registered with the catalogue and added to the target
// list in one batch (aim: at most 100 ms). Beside it, the catalogue's
// registration of the same 132 records built beforehand, so the share of the
// page's own work shows. Over the tests' trade-front list of 20,000
// instruments.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; medians of 3 runs), on an 8-core
// machine shared with other builds (load average 13):
// the commit 1.71 ms (aim met, 60× under it), the registration alone 1.50 ms:
// the page's own work is 0.21 ms, the whole 1.14× the registration.
// A second run at load average 7: the commit 1.23 ms, the registration
// 0.67 ms (1.8×): the share moves with the machine's load.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Halvane/Blocks/BlockCustom.h"
#include "Halvane/Frame/ArbNewCodes.h"
#include "Halvane/Frame/DlgSubArbitrageInterPages.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "VXQuotation/CodeInfos.h"
#include "tests/support/TradeCatalogue.h"

namespace {

constexpr int kTicked = 12;

struct Pair {
    CodeKey a, b;
};

// The list installed once; the 132 ordered pairs of twelve rb months.
const std::vector<Pair>& pairs() {
    static const std::vector<Pair> all = [] {
        vxtest::setCatalogueTradingDay();
        vxtest::installTradeCatalogue(vxtest::buildTradeCatalogue());
        const auto codes = CodeInfos::getInstance().getTradeCodeInfos();
        std::vector<CodeKey> months;
        for (const auto& v : codes->varietys().futureVarieties())
            if (v->getVarietyCode() == L"rb")
                for (size_t i = 0; i < v->getItemCount() && months.size() < kTicked; ++i)
                    months.push_back(v->getCodeInfo(i)->tradeCodeKey);
        std::vector<Pair> out;
        for (const CodeKey& a : months)
            for (const CodeKey& b : months)
                if (!(a == b)) out.push_back({a, b});
        return out;
    }();
    return all;
}

std::vector<std::shared_ptr<ArbCodeInfo>> buildBatch(const ArbFormulaCheck& formula) {
    std::vector<std::shared_ptr<ArbCodeInfo>> batch;
    for (const Pair& p : pairs()) {
        auto arb = std::make_shared<ArbCodeInfo>();
        DlgSubArbitrageInterBase::LegSide a{p.a, 0, '1', 1}, b{p.b, 0, '1', 1};
        if (DlgSubArbitrageIntertemporal::getArbCodeInfo(*arb, formula, a, b)) batch.push_back(std::move(arb));
    }
    return batch;
}

void forget(const std::vector<std::shared_ptr<ArbCodeInfo>>& batch, BlockCustomBase& list) {
    std::vector<CodeKey> keys;
    for (const auto& arb : batch) keys.push_back(arb->getCodeKey());
    CodeInfos::getInstance().delArbCodes(keys);
    list._delCodes(batch);
    CompanyMsgCenter::getInstance().takePending();
}

ArbFormulaCheck checkedFormula() {
    ArbFormulaCheck formula;
    std::wstring error, warnings;
    formula.validate(L"A-B", 2, error, warnings);
    return formula;
}

// The page's whole "确定": build, name, derive, register, list.
void BM_SpreadEditorCommit132(benchmark::State& state) {
    const ArbFormulaCheck formula = checkedFormula();
    auto list = std::make_shared<ArbCustomBlock>(7, L"套利");
    size_t made = 0;
    for (auto _ : state) {
        auto batch = buildBatch(formula);
        commitArbCodes(batch, list);
        made = batch.size();
        state.PauseTiming();
        forget(batch, *list);
        state.ResumeTiming();
    }
    state.counters["spreads"] = static_cast<double>(made);
}
BENCHMARK(BM_SpreadEditorCommit132)->Unit(benchmark::kMillisecond);

// The catalogue's registration alone, of records built beforehand.
void BM_CatalogueRegister132(benchmark::State& state) {
    const ArbFormulaCheck formula = checkedFormula();
    auto list = std::make_shared<ArbCustomBlock>(7, L"套利");
    for (auto _ : state) {
        state.PauseTiming();
        auto batch = buildBatch(formula);
        state.ResumeTiming();
        CodeInfos::getInstance().addArbCodes(batch);
        state.PauseTiming();
        forget(batch, *list);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogueRegister132)->Unit(benchmark::kMillisecond);

}  // namespace
