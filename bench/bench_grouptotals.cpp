// What an account group's position totals cost: a rebuild from 20 member
// accounts of 500 positions each (10,000 member positions over 1,000
// instruments), the same at 5 and 80 members, and a reader of the published
// totals while rebuilds run back to back on another thread (it never waits
// for one). Beside them the floor: summing the same 10,000 (volume, price)
// pairs into a map by instrument, which is what totals of bare numbers cost.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 17):
// rebuilt from 5, 20 and 80 members 0.69, 3.21 and 11.1 ms (2,500, 10,000 and
// 40,000 member positions); the bare sums of 10,000 pairs 0.74 ms: the
// 20-member rebuild is 4.3× the floor; a read of the totals 129 ns while 168
// rebuilds ran beside it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kInstruments = 1000;
constexpr int kPositionsPerMember = 500;

std::string codeOf(int i) { return "g" + std::to_string(10000 + i); }

struct World {
    std::vector<CodeKey> keys;
    std::vector<std::shared_ptr<Account>> accounts;
    std::map<int, std::shared_ptr<AccGroup>> groups;  // by member count
};

World& world() {
    static World* w = [] {
        auto* w = new World;
        vxbench::setUpTradeWorld("grouptotals");
        for (int i = 0; i < kInstruments; ++i) w->keys.push_back(vxbench::addInstrument(codeOf(i)));
        return w;
    }();
    return *w;
}

// Member m holds 500 long positions, on the instruments from 25 × m on.
std::shared_ptr<Account> member(int m) {
    World& w = world();
    while (static_cast<int>(w.accounts.size()) <= m) {
        const int n = static_cast<int>(w.accounts.size());
        w.accounts.push_back(
            vxbench::memberHolding(n, "u" + std::to_string(n), kPositionsPerMember, kInstruments, codeOf));
    }
    return w.accounts[m];
}

std::shared_ptr<AccGroup> groupOf(int members) {
    World& w = world();
    auto& g = w.groups[members];
    if (!g) {
        g = std::make_shared<AccGroup>(static_cast<uint32_t>(900 + members), L"组", true);
        for (int m = 0; m < members; ++m) g->_addAcc0(member(m));
    }
    return g;
}

void BM_GroupTotalsRebuild(benchmark::State& state) {
    const auto group = groupOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        group->updateTotalPositions();
        benchmark::DoNotOptimize(group->getTotals());
    }
    CompanyMsgCenter::getInstance().takePending();
    state.counters["totals"] = static_cast<double>(group->getTotals()->getAll().size());
    state.counters["member_positions"] = static_cast<double>(state.range(0) * kPositionsPerMember);
}
BENCHMARK(BM_GroupTotalsRebuild)->Arg(5)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

// A grid reader: the published totals and one total's lookup, while another
// thread rebuilds without pause.
void BM_TotalsReaderDuringRebuilds(benchmark::State& state) {
    const auto group = groupOf(20);
    group->updateTotalPositions();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> rebuilds{0};
    std::thread writer([&] {
        while (!stop.load()) {
            group->updateTotalPositions();
            rebuilds.fetch_add(1);
        }
    });
    const PosKey key(world().keys[500], DirectionType::Buy, HedgeType::Speculation);
    for (auto _ : state) {
        const auto totals = group->getTotals();
        benchmark::DoNotOptimize(totals->getPosInfo(key));
    }
    stop.store(true);
    writer.join();
    CompanyMsgCenter::getInstance().takePending();
    state.counters["rebuilds_meanwhile"] = static_cast<double>(rebuilds.load());
}
BENCHMARK(BM_TotalsReaderDuringRebuilds)->Unit(benchmark::kNanosecond);

// The floor: the same 10,000 pairs summed into a map by instrument.
void BM_BareNumbersFloor(benchmark::State& state) {
    struct Pair {
        const std::string* code;
        int volume;
        double price;
    };
    std::vector<std::string> codes;
    for (int i = 0; i < kInstruments; ++i) codes.push_back(codeOf(i));
    std::vector<Pair> pairs;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < kPositionsPerMember; ++p) pairs.push_back({&codes[(n * 25 + p) % kInstruments], 2, 3000.0 + n});
    for (auto _ : state) {
        std::map<std::string, std::pair<int64_t, double>> sums;
        for (const Pair& p : pairs) {
            auto& s = sums[*p.code];
            const int64_t v = s.first + p.volume;
            s.second = (s.second * static_cast<double>(s.first) + p.price * p.volume) / static_cast<double>(v);
            s.first = v;
        }
        benchmark::DoNotOptimize(sums);
    }
}
BENCHMARK(BM_BareNumbersFloor)->Unit(benchmark::kMillisecond);

}  // namespace
