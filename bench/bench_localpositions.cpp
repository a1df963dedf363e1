// What one quote change and one trade cost an account's positions: floating
// profit, market value and money sums of 10,000 positions built from 30,000
// detail positions (a quarter of them options), and one closing trade matched
// against the details and applied to its position, with the opening trade
// that puts the contract back. Beside them the floor: summing 10,000 plain
// (volume × price) pairs, which is what a book of bare numbers would do.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 10):
// the quote change over 10,000 positions 19.0 ms, the plain sums 8.5 µs
// (2,200×); one trade applied 13.7 µs.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kPositions = 10000;
constexpr int kDetailsPerPosition = 3;

using vxbench::dayFill;

std::string codeOf(int i) { return (i % 4 == 0 ? "o" : "c") + std::to_string(10000 + i); }

struct World {
    std::vector<CodeKey> keys;
    std::shared_ptr<Account> account;
};

World& world() {
    static World* w = [] {
        auto* w = new World;
        vxbench::setUpTradeWorld("positions");
        for (int i = 0; i < kPositions; ++i) {
            CodeKey key = vxbench::addInstrument(codeOf(i), i % 4 == 0 ? CT_OPTION : CT_FUTURE);
            vxbench::pushQuote(key, 3000 + i % 7);
            w->keys.push_back(key);
        }
        w->account = std::make_shared<Account>(AccountMgr::newAccID(), "u1", L"", "pw");
        AccountMgr::getInstance().addAcc(w->account, nullptr);
        LocalPositionSuit& suit = w->account->positionSuit();
        for (int i = 0; i < kPositions; ++i)
            for (int d = 0; d < kDetailsPerPosition; ++d) {
                const auto r = vxbench::yesterdayDetail(codeOf(i), i * kDetailsPerPosition + d + 1, 2990 + d);
                suit.dposInfos().onQryData(r);
            }
        suit.dposInfos().onReceiveFinishing();
        std::unique_lock lock(suit.positions().lock());
        suit.positions().generateUnsafe(suit.dposInfos().getAll(), {});
        return w;
    }();
    return *w;
}

// One quote change: every detail's floating profit (the detail grid), then the
// money sums of every position (the money block).
void BM_QuoteChangeRecompute(benchmark::State& state) {
    World& w = world();
    LocalPositionSuit& suit = w.account->positionSuit();
    const auto details = suit.dposInfos().getAll();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& d : details) sum += d->getValue(101).getDouble() + d->getValue(8122).getDouble();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(suit.positions().calcMoneyInfo());
    }
    state.counters["positions"] = static_cast<double>(suit.positions().getCount(0));
    state.counters["details"] = static_cast<double>(details.size());
}
BENCHMARK(BM_QuoteChangeRecompute)->Unit(benchmark::kMillisecond);

// The floor: volume × price summed over 10,000 plain pairs.
void BM_PlainSums(benchmark::State& state) {
    std::vector<std::pair<int, double>> pairs(kPositions, {4, 3001.0});
    for (auto _ : state) {
        double sum = 0;
        for (auto& [v, p] : pairs) sum += v * p * 10;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainSums)->Unit(benchmark::kMicrosecond);

CTP_677::CThostFtdcTradeField trade(int n, bool close) {
    return dayFill(std::to_string(1000000 + n), codeOf(1), close, 3005, n + 1);
}

// One trade applied to the details and the position: a close of 1 contract
// matched oldest first, and an open that puts it back.
void BM_ApplyTrade(benchmark::State& state) {
    World& w = world();
    LocalPositionSuit& suit = w.account->positionSuit();
    static int n = 0;  // fill ids stay unique over the runs of this benchmark
    for (auto _ : state) {
        state.PauseTiming();
        auto open = suit.trades().onTrade(trade(n++, false), nullptr);
        auto close = suit.trades().onTrade(trade(n++, true), nullptr);
        state.ResumeTiming();
        auto detail = suit.dposInfos().onOpenTraded(*open);
        suit.positions().onOpenTraded(detail, 1);
        auto pieces = suit.dposInfos().onCloseTraded(*close);
        suit.positions().onCloseTraded(static_cast<TradedInfoClose&>(*close));
        benchmark::DoNotOptimize(pieces.data());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ApplyTrade)->Unit(benchmark::kMicrosecond);

}  // namespace
