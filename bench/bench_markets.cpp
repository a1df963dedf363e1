// Filtering a market's instrument list by the wildcard patterns of rule blocks,
// and reading the list while the quote thread replaces it: readers take the
// shared snapshot and never copy it.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 12):
// 10,000 instruments filtered by a code pattern in 0.22 ms and by a group
// pattern in 0.21 ms; a reader walks the whole snapshot in 11 µs while the
// writer replaces it without pause (1.1 ns an instrument), 20× faster than a
// filter pass.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteMarket.h"

namespace {

constexpr int kCodes = 10000;

struct Fixture {
    std::shared_ptr<QuoteMarket> market;
    std::vector<CodeKey> keys;

    Fixture() {
        std::vector<QuoteGroupInfoPtr> groups;
        const char* codes[] = {"ag", "au", "cu", "al"};
        for (uint32_t i = 0; i < 4; ++i) {
            auto g = std::make_shared<QuoteGroupInfo>(i);
            g->setCode(codes[i]);
            g->addTradeTime(2100, 2300);
            g->addTradeTime(3300, 3530);
            groups.push_back(g);
        }
        QuoteMarketFields fields;
        fields.id = 2000;
        market = std::make_shared<QuoteMarket>(fields, groups, std::make_shared<MarketHolidayInfos>("SHFE"));
        CodeInfos& infos = CodeInfos::getInstance();
        for (int i = 0; i < kCodes; ++i) {
            std::string code = std::string(codes[i % 4]) + std::to_string(100000 + i);
            CodeKey key = infos.getVXCodeKey(2000, code);
            auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
            info->groupInfo = groups[i % 4];
            {
                std::unique_lock lock(infos.keyLock());
                infos.linkCodeInfoUnsafe(key, info);
            }
            keys.push_back(key);
        }
        market->updateCodes({}, &keys);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FilterByCodePattern(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<CodeKey> out;
    for (auto _ : state) {
        out.clear();
        f.market->filterCodeKeys("", "ag1*", out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BM_FilterByCodePattern);

void BM_FilterByGroupPattern(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<CodeKey> out;
    for (auto _ : state) {
        out.clear();
        f.market->filterCodeKeys("a*", "", out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BM_FilterByGroupPattern);

// A reader walks its snapshot while a writer keeps installing new lists.
void BM_ReadWhileReplaced(benchmark::State& state) {
    Fixture& f = fixture();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        size_t i = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const CodeKey& k = f.keys[i++ % f.keys.size()];
            f.market->updateCodes({}, {k}, {k});
        }
    });
    size_t seen = 0;
    for (auto _ : state) {
        QuoteMarket::CodeListPtr snapshot = f.market->getCodes();
        for (const CodeKey& k : *snapshot) seen += k.get() != nullptr;
    }
    stop = true;
    writer.join();
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BM_ReadWhileReplaced);

}  // namespace
