// What booking the broker's reports into one account's books costs the
// account's library thread: order reports (a new order, then its fill) and
// fills (opens, then closes that match today's opens in the totals), over 200
// instruments, at 2,000, 10,000 and 200,000 reports. Beside them the floor:
// copying the same CTP records into a vector, which is all a book that kept
// the raw reports would do.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 7):
// order reports at 2,000, 10,000 and 200,000: 2.5, 9.6 and 245 ms; fills 1.4,
// 7.3 and 201 ms; the raw copy 0.11, 1.1 and 1,865 ms: the books take 22× and
// 8.6× the copy at 2,000 and 10,000. At 200,000 the copy's one iteration grew
// a vector of 200,000 raw records from empty and took longer than the books.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kInstruments = 200;

using vxbench::dayFill;
using vxbench::put;

std::string codeOf(int i) { return "rb" + std::to_string(2400 + i); }

// A catalogue of 200 SHFE-like futures, a trade server and the trading day.
void setUpOnce() {
    static const bool done = [] {
        vxbench::setUpTradeWorld("books");
        for (int i = 0; i < kInstruments; ++i) vxbench::addInstrument(codeOf(i));
        return true;
    }();
    (void)done;
}

CTP_677::CThostFtdcOrderField orderReport(int seq, bool filled) {
    CTP_677::CThostFtdcOrderField r = vxbench::dayOrder(codeOf(seq % kInstruments), seq, 3500, filled);
    put(r.OrderRef, std::to_string(seq));
    put(r.OrderLocalID, std::to_string(seq));
    const std::string sys = std::to_string(seq);
    put(r.OrderSysID, std::string(12 - sys.size(), ' ') + sys);
    return r;
}

CTP_677::CThostFtdcTradeField tradeReport(int n, int count) {
    const bool close = n >= count / 2;  // the first half opens, the second closes
    const int i = close ? n - count / 2 : n;
    // Blank-padded to 20 characters, as exchanges send them.
    const std::string id = std::to_string(n + 1);
    return dayFill(std::string(20 - id.size(), ' ') + id, codeOf(i % kInstruments), close, 3500, n + 1);
}

std::shared_ptr<Account> newAccount() {
    auto acc = std::make_shared<Account>(AccountMgr::newAccID(), "u1", L"", "pw");
    acc->positionSuit().setGenerated(true);
    return acc;
}

void BM_BookOrderReports(benchmark::State& state) {
    setUpOnce();
    const int reports = static_cast<int>(state.range(0));
    std::vector<CTP_677::CThostFtdcOrderField> day;
    for (int seq = 1; seq <= reports / 2; ++seq) {
        day.push_back(orderReport(seq, false));
        day.push_back(orderReport(seq, true));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto acc = newAccount();
        state.ResumeTiming();
        OrderInfos& orders = acc->positionSuit().orders();
        for (const auto& r : day) benchmark::DoNotOptimize(orders.onRtnOrder(r));
        state.PauseTiming();
        acc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(day.size()));
}
BENCHMARK(BM_BookOrderReports)->Arg(2000)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_BookTrades(benchmark::State& state) {
    setUpOnce();
    const int count = static_cast<int>(state.range(0));
    std::vector<CTP_677::CThostFtdcTradeField> day;
    for (int n = 0; n < count; ++n) day.push_back(tradeReport(n, count));
    for (auto _ : state) {
        state.PauseTiming();
        auto acc = newAccount();
        state.ResumeTiming();
        LocalPositionSuit& suit = acc->positionSuit();
        for (const auto& r : day) {
            std::lock_guard lock(suit.mutex());
            TradedInfoPtr t = suit.trades().onTrade(r, nullptr);
            std::unique_lock totals(suit.trades().lock());
            suit.trades().onTotalTradedUnsafe(t);
        }
        state.PauseTiming();
        acc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(day.size()));
}
BENCHMARK(BM_BookTrades)->Arg(2000)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The floor: the raw records copied into a vector, nothing looked up.
void BM_CopyRawReports(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<CTP_677::CThostFtdcOrderField> day;
    for (int seq = 1; seq <= count; ++seq) day.push_back(orderReport(seq, false));
    for (auto _ : state) {
        std::vector<CTP_677::CThostFtdcOrderField> kept;
        for (const auto& r : day) kept.push_back(r);
        benchmark::DoNotOptimize(kept.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CopyRawReports)->Arg(2000)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
