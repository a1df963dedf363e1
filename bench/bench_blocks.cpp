// A rule block over a market of 10,000 instruments: filtering it again after
// the catalogue's update, and the readers' cached list, which is handed out
// without a copy and iterated without a lock.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 20):
// refiltered by code pattern 0.76 ms, by group 0.35 ms; the cached list read
// in 2.5 µs of CPU time whether one, two or four readers read at once.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Halvane/Blocks/BlockRule.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteDataMgr.h"

namespace {

constexpr int kCodes = 10000;
constexpr int32_t kMarket = 2000;

struct Fixture {
    BlockRule byCode{L"by-code", L"", L"按代码"};
    BlockRule byGroup{L"by-group", L"", L"按组"};

    Fixture() {
        std::vector<QuoteGroupInfoPtr> groups;
        const char* codes[] = {"ag", "au", "cu", "al"};
        for (uint32_t i = 0; i < 4; ++i) {
            auto g = std::make_shared<QuoteGroupInfo>(i);
            g->setCode(codes[i]);
            g->addTradeTime(900, 1500);
            groups.push_back(g);
        }
        QuoteMarketFields fields;
        fields.id = kMarket;
        fields.code = "SHFE";
        QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
        mgr.newUpdateMarket(fields, groups);
        QuoteMarketPtr market;
        {
            std::shared_lock lock(mgr.marketLock());
            market = mgr.getMarket(kMarket);
        }
        market->setHolidays(std::make_shared<MarketHolidayInfos>("SHFE"));
        CodeInfos& infos = CodeInfos::getInstance();
        std::vector<CodeKey> keys;
        for (int i = 0; i < kCodes; ++i) {
            CodeKey key = infos.getVXCodeKey(kMarket, std::string(codes[i % 4]) + std::to_string(100000 + i));
            auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
            info->groupInfo = groups[i % 4];
            {
                std::unique_lock lock(infos.keyLock());
                infos.linkCodeInfoUnsafe(key, info);
            }
            keys.push_back(key);
        }
        market->updateCodes({}, &keys);
        byCode.setRules(std::make_shared<const BlockRules>(BlockRules{{kMarket, "", "ag*"}, {kMarket, "", "cu1*"}}));
        byGroup.setRules(std::make_shared<const BlockRules>(BlockRules{{kMarket, "a*", ""}}));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void refilter(benchmark::State& state, BlockRule& block) {
    for (auto _ : state) {
        block.resetCodes();
        BlockCodesPtr codes = block.getCodes();
        benchmark::DoNotOptimize(codes.get());
    }
    state.SetItemsProcessed(state.iterations() * kCodes);
}

void BM_RuleBlockRefilterByCode(benchmark::State& state) { refilter(state, fixture().byCode); }
BENCHMARK(BM_RuleBlockRefilterByCode)->Unit(benchmark::kMillisecond);

void BM_RuleBlockRefilterByGroup(benchmark::State& state) { refilter(state, fixture().byGroup); }
BENCHMARK(BM_RuleBlockRefilterByGroup)->Unit(benchmark::kMillisecond);

// A repaint: take the cached list and walk it.
void BM_RuleBlockCachedRead(benchmark::State& state) {
    BlockRule& block = fixture().byCode;
    block.getCodes();
    for (auto _ : state) {
        BlockCodesPtr codes = block.getCodes();
        size_t n = 0;
        for (const CodeKey& key : *codes) n += key ? 1 : 0;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RuleBlockCachedRead)->ThreadRange(1, 4);

}  // namespace
