#pragma once
// What the trade benchmarks share: a v6.7.7 library linked into the program
// that notes when a request function is entered, an account bound to it, the
// median/p99 counters, and a money query through the account's request queue
// (the path the direct commands skip).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/CTPXXXTrader.h"
#include "Trade/VXTrade/TradeBase.h"
#include "tests/Trade/VXTrade/TradeApi/FakeLibraries.h"

namespace vxbench {

inline int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

inline void report(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// A money query added to the idle queue until the library's function is
// entered (queue insert, worker wake-up, the send, the time-out timer armed).
inline void runQueuedQuery(benchmark::State& state) {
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

}  // namespace vxbench
