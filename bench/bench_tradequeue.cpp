// Latency of the trader request queue: a request added to an idle queue until
// the library's request function is entered (queue insert, worker wake-up, the
// send through the v6.7.7 adapter, the time-out timer armed), with a library
// linked into the program. Beside it the floor of any queue with a worker: one
// condition-variable hand-off to a waiting thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/CTPXXXTrader.h"
#include "Trade/VXTrade/TradeBase.h"
#include "tests/Trade/VXTrade/TradeApi/FakeLibraries.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// The library: notes when the money query is entered.
struct StampingLib : vxtest::fake677::Lib {
    std::atomic<int64_t> enteredNs{0};
    std::atomic<int> lastId{0};
    int ReqQryTradingAccount(CTP_677::CThostFtdcQryTradingAccountField*, int id) override {
        lastId.store(id, std::memory_order_relaxed);
        enteredNs.store(nowNs(), std::memory_order_release);
        return 0;
    }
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

void report(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

}  // namespace

static void BM_TradeQueueIdleAddToLibraryEntry(benchmark::State& state) {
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
        // The answer, as the library's thread delivers it: the queue is idle again.
        account->OnRspQryTradingAccount(nullptr, nullptr, lib.lastId.load(), true);
        state.ResumeTiming();
    }
    account->releaseApi();
    // The release task runs on the pool; the library must outlive it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    report(state, us);
}
BENCHMARK(BM_TradeQueueIdleAddToLibraryEntry)->Iterations(20000)->UseRealTime();

static void BM_CondVarHandoffFloor(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    bool pending = false;
    bool stop = false;
    std::atomic<int64_t> wokeNs{0};
    std::thread worker([&] {
        std::unique_lock lock(m);
        while (true) {
            cv.wait(lock, [&] { return pending || stop; });
            if (stop) return;
            pending = false;
            wokeNs.store(nowNs(), std::memory_order_release);
        }
    });
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        wokeNs.store(0, std::memory_order_relaxed);
        const int64_t start = nowNs();
        {
            std::lock_guard lock(m);
            pending = true;
        }
        cv.notify_one();
        int64_t woke;
        while ((woke = wokeNs.load(std::memory_order_acquire)) == 0) {
        }
        us.push_back(static_cast<double>(woke - start) / 1000.0);
    }
    {
        std::lock_guard lock(m);
        stop = true;
    }
    cv.notify_one();
    worker.join();
    report(state, us);
}
BENCHMARK(BM_CondVarHandoffFloor)->Iterations(20000)->UseRealTime();
