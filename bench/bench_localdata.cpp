// Write-behind saving of "local.db": one save of 1,000 pending root orders
// (one transaction for the batch).
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 10):
// the save of 1,000 orders 14.0 ms (7.9 ms of CPU time), 14 µs an order.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>

#include "Halvane/LocalData/LocalData.h"
#include "Include/VXFunctions.h"
#include "bench/support/ScratchDir.h"

namespace {

struct BenchOrder : StoredRootOrder {
    int32_t id;
    mutable std::shared_mutex lock;
    explicit BenchOrder(int32_t i) : id(i) {}
    int32_t getID() const override { return id; }
    int32_t getAccGroupID() const override { return 5; }
    bool isMainOrderReleased() const override { return false; }
    std::shared_mutex& rootLock() const override { return lock; }
    void save(JObjMut& o) const override {
        o.addInt("id", id);
        o.addStr("code", "rb2405");
        o.addDouble("price", 3521.5);
        o.addInt("volume", 3);
        o.addStr("rules", "split 3 / chase 2 ticks");
    }
};

void BM_SaveThousandOrders(benchmark::State& state) {
    const std::string dir = vxbench::scratchDir("localdata").string();
    {
        LocalData store(to_wide(dir));
        std::vector<std::shared_ptr<BenchOrder>> orders;
        for (int i = 1; i <= 1000; ++i) orders.push_back(std::make_shared<BenchOrder>(i));
        for (auto _ : state) {
            state.PauseTiming();
            for (auto& o : orders) store.addOrderRef(o);
            state.ResumeTiming();
            store.saveAll();
        }
        store.shutdown();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_SaveThousandOrders)->Unit(benchmark::kMillisecond);
