// The condition-order files at 10,000 orders: the import of a file in the
// export's own form without adding to the registry (aim: at most 1 s), beside
// the floor of the same bytes, a decode and a split into lines and cells
// without the row checks; and the export of the registry's 10,000 orders.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; medians of 3 runs), on an 8-core
// machine shared with other builds (load average 15): the import 9.9 ms
// (aim met, 100× under it), the decode and split 1.57 ms: the row checks make
// it 6.3× the floor; the export 25.0 ms.
// A second run at load average 7 stayed within 10% of these.

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "TradeUI/DlgReport/ConditionCsv.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kOrders = 10'000;
constexpr int kInstruments = 500;

std::string codeOf(int i) { return "c" + std::to_string(10000 + i); }

// 10,000 paused orders of one account in the registry, and their export.
struct Rig {
    Rig() {
        vxbench::setUpTradeWorld("conditioncsv");
        std::vector<CodeKey> codes;
        for (int i = 0; i < kInstruments; ++i) codes.push_back(vxbench::addInstrument(codeOf(i)));
        auto account = std::make_shared<Account>(AccountMgr::newAccID(), "u1", L"", "pw");
        AccountMgr::getInstance().addAcc(account, nullptr);
        ConditionRules& rules = ConditionRules::getInstance();
        std::unique_lock lock(rules.lock());
        for (int n = 0; n < kOrders; ++n) {
            auto rule =
                std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, account->getID()));
            rule->codeKey = codes[static_cast<size_t>(n % kInstruments)];
            rule->hedge = '1';
            rule->direction = n % 2 ? '1' : '0';
            rule->offset = '0';
            rule->priceType = ConditionRule::kPriceTypeLimit;
            rule->price = 3000 + n % 1000 + 0.5;
            rule->volume = 1 + n % 10;
            rule->triggerType = n % 3 ? ConditionRule::kTriggerPrice : ConditionRule::kTriggerTime;
            rule->triggerPrice = 3100 + n % 900;
            rule->triggerTime = 93000 + n % 60;
            rule->stopLoss = n % 5;
            rule->setKey(n + 1, 1718157600);
            // Filed directly: the registry's own add would queue each for saving.
            rules.getRulesUnsafe(ConditionRules::kRules).push_back(rule);
        }
        lock.unlock();
        file = ConditionCsv::exportText(ConditionRules::kRules).bytes();
    }
    std::string file;
};

Rig& rig() {
    static Rig r;
    return r;
}

void BM_ImportWithoutSave(benchmark::State& state) {
    const std::string& bytes = rig().file;
    for (auto _ : state) {
        const ConditionCsv::Result result = ConditionCsv::read(bytes);
        if (result.rules.size() != static_cast<size_t>(kOrders)) state.SkipWithError("rows were refused");
        benchmark::DoNotOptimize(result.rules.data());
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_ImportWithoutSave)->Unit(benchmark::kMillisecond);

// The floor: the same bytes decoded and cut at every tab and line end.
void BM_DecodeAndSplitOnly(benchmark::State& state) {
    const std::string& bytes = rig().file;
    for (auto _ : state) {
        const std::optional<std::wstring> text = ConditionCsv::decode(bytes);
        size_t cells = 0;
        for (wchar_t c : *text) cells += c == L'\t' || c == L'\n';
        benchmark::DoNotOptimize(cells);
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_DecodeAndSplitOnly)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
    rig();
    for (auto _ : state) {
        const ReportExportText text = ConditionCsv::exportText(ConditionRules::kRules);
        benchmark::DoNotOptimize(text.bytes().data());
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

}  // namespace
