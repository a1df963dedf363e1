// Latency of the direct trade commands: the account's call until the library's
// request function is entered, on the caller's thread (the exercise with its
// catalogue lookup among 20,000 instruments, the request for quote), with a
// library linked into the program. Beside them, in the same program, a query
// through the request queue to the same library: the path the direct commands
// skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/CTPXXXTrader.h"
#include "Trade/VXTrade/TradeBase.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"
#include "tests/Trade/VXTrade/TradeApi/FakeLibraries.h"
#include "tools/sim/ctp_trader/SimInstruments.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// The library: notes when a request function is entered.
struct StampingLib : vxtest::fake677::Lib {
    std::atomic<int64_t> enteredNs{0};
    std::atomic<int> lastId{0};
    int stamp(int id) {
        lastId.store(id, std::memory_order_relaxed);
        enteredNs.store(nowNs(), std::memory_order_release);
        return 0;
    }
    int ReqExecOrderInsert(CTP_677::CThostFtdcInputExecOrderField*, int id) override { return stamp(id); }
    int ReqForQuoteInsert(CTP_677::CThostFtdcInputForQuoteField*, int id) override { return stamp(id); }
    int ReqQryTradingAccount(CTP_677::CThostFtdcQryTradingAccountField*, int id) override { return stamp(id); }
    void Release() override {}
};

class BenchAccount : public TradeBase, public std::enable_shared_from_this<BenchAccount> {
public:
    BenchAccount() : TradeBase(nullptr, "u1", "pw", "") {}
    std::shared_ptr<TradeBase> getSelf() override { return shared_from_this(); }
    AccountBase* getOwner() override { return nullptr; }
    void setErrorText(const std::wstring&) override {}
    void attach(StampingLib& lib) {
        auto adapter = std::make_unique<CTP_677::CTPTrader>(getSelf(), nullptr);
        adapter->attach(&lib);
        std::lock_guard g(apiLock());
        adoptApiUnsafe(std::move(adapter), 2);
    }
};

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

void report(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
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
static void BM_QueuedQueryToLibraryEntry(benchmark::State& state) {
    StampingLib lib;
    auto account = std::make_shared<BenchAccount>();
    account->attach(lib);
    account->startRequesting();
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        lib.enteredNs.store(0, std::memory_order_relaxed);
        const int64_t start = nowNs();
        account->addRequest<trade_requests::QryTradingAccount>();
        int64_t entered;
        while ((entered = lib.enteredNs.load(std::memory_order_acquire)) == 0) {
        }
        us.push_back(static_cast<double>(entered - start) / 1000.0);
        state.PauseTiming();
        account->OnRspQryTradingAccount(nullptr, nullptr, lib.lastId.load(), true);
        state.ResumeTiming();
    }
    account->releaseApi();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    report(state, us);
}
BENCHMARK(BM_QueuedQueryToLibraryEntry)->Iterations(20000)->UseRealTime();
