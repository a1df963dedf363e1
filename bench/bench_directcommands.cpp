// Latency of the direct trade commands: the account's call until the library's
// request function is entered, on the caller's thread (the exercise with its
// catalogue lookup among 20,000 instruments, the request for quote), with a
// library linked into the program. Beside them, in the same program, a query
// through the request queue to the same library: the path the direct commands
// skip.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 20):
// median / p99: the exercise 0.15 / 0.17 µs, the request for quote
// 0.08 / 0.08 µs, the queued query 36 / 1,672 µs: the queue makes it 240× the
// exercise at the median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"
#include "bench/support/TradeQueueBench.h"
#include "tools/sim/ctp_trader/SimInstruments.h"

namespace {

using namespace vxbench;

// The trade front's list of a busy day in the catalogue, as a download leaves it.
void loadCatalogue() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    auto codes = std::make_shared<TradeCodeInfos>();
    for (const auto& e : simctp::simExchanges()) {
        CTP_677::CThostFtdcExchangeField rec{};
        std::snprintf(rec.ExchangeID, sizeof rec.ExchangeID, "%s", e.id);
        codes->addExchange(rec);
    }
    codes->sortExchanges();
    auto list = simctp::simInstruments(20000);
    for (const auto& p : simctp::simProducts(list)) codes->varietys().addProduct(p);
    TradeCodeTemps temps;
    for (const auto& i : list) codes->addInstrument(temps, i);
    codes->onInstrumentFinished(temps);
    std::vector<CodeInfoPtr> records = codes->records();
    CodeInfos::getInstance().onCTPCodesUpdated(20240612, std::move(codes), records);
}

template <class Command>
void runDirect(benchmark::State& state, Command&& command) {
    loadCatalogue();
    StampingLib lib;
    auto account = std::make_shared<BenchAccount>();
    account->attach(lib);
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        const int64_t start = nowNs();
        if (command(*account)) state.SkipWithError("refused");
        us.push_back(static_cast<double>(lib.enteredNs.load(std::memory_order_acquire) - start) / 1000.0);
    }
    account->releaseApi();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    report(state, us);
}

}  // namespace

static void BM_DirectExerciseToLibraryEntry(benchmark::State& state) {
    runDirect(state, [](TradeBase& a) { return a.execOrder("m2409-C-3000", '1', 5, '2', '1', false); });
}
BENCHMARK(BM_DirectExerciseToLibraryEntry)->Iterations(20000)->UseRealTime();

static void BM_DirectQuoteRequestToLibraryEntry(benchmark::State& state) {
    runDirect(state, [](TradeBase& a) { return a.forQuoteInsert("m2409-C-3000"); });
}
BENCHMARK(BM_DirectQuoteRequestToLibraryEntry)->Iterations(20000)->UseRealTime();

// The same library reached through the request queue and its worker.
static void BM_QueuedQueryToLibraryEntry(benchmark::State& state) { runQueuedQuery(state); }
BENCHMARK(BM_QueuedQueryToLibraryEntry)->Iterations(20000)->UseRealTime();
