// What one leg quote costs the spread position grid: the floating profit of
// every spread position (100, 1,000 and 10,000 of them, each one detail of
// four legs, each leg two batches), after a new quote of the leg they all
// share. Beside it the floor: the same profit summed over plain
// (volume, average, direction, multiple, last price) records of the legs.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 21):
// at 100, 1,000 and 10,000 positions 0.154, 1.67 and 31.9 ms; the plain leg
// sums 0.52, 4.98 and 44.6 µs: 295×, 335× and 715× the floor.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/Position/ArbPositionInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"
#include "bench/support/ScratchDir.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kMaxPositions = 10000;
constexpr int kLegPool = 300;  // instruments the legs B to D are drawn from
const char* const kShared = "m2409";

std::string poolCode(int i) { return "c" + std::to_string(10000 + i); }

struct World {
    CodeKey shared;
    ArbPosInfos positions;
};

// A catalogue instrument (DCE, multiplier 10) with a quote at 3000.
CodeKey addInstrument(const std::string& code) {
    const CodeKey key = vxbench::addInstrument(code);
    vxbench::pushQuote(key, 3000);
    return key;
}

World& world() {
    static World* w = [] {
        auto* w = new World;
        setenv("LOCALAPPDATA", vxbench::scratchDir("arbpositions").c_str(), 1);
        PathConfig::getInstance().chooseDataRoot();
        PathConfig::getInstance().setDataRoot();
        TradeDates::getInstance().startNewTradingDayUnsafe(20240612);
        CatalogueServices::update([](CatalogueServices& s) {
            s.accountTexts = [](int32_t id, std::wstring& idText, std::wstring& name) {
                idText = name = std::to_wstring(id);
                return true;
            };
        });
        w->shared = addInstrument(kShared);
        for (int i = 0; i < kLegPool; ++i) addInstrument(poolCode(i));
        CodeInfos& infos = CodeInfos::getInstance();
        for (int i = 0; i < kMaxPositions; ++i) {
            const std::string legs[4] = {kShared, poolCode(i % kLegPool), poolCode((i + 1) % kLegPool),
                                         poolCode((i + 2) % kLegPool)};
            std::string spread = R"({"aci5":"A-B+C-D","h":"s)" + std::to_string(i) + R"(","aci8":4,"aci7":[)";
            for (int l = 0; l < 4; ++l)
                spread += std::string(l ? "," : "") + R"({"a":")" + legs[l] + R"(","aci2":)" + (l % 2 ? "49" : "48") + "}";
            spread += "]}";
            JDoc sdoc(spread.data(), spread.size());
            auto arb = std::make_shared<ArbCodeInfo>(static_cast<uint32_t>(i + 1), JObj(sdoc.root()));
            {
                std::unique_lock lock(infos.spreadLock());
                infos.addArbCodeUnsafe(arb);
            }
            std::string row = R"({"a":")" + std::string(arb->getCodeKey().asTradeCodeKey()->getTradeCode()) +
                              R"(","ad0":[1718150000,)" + std::to_string(i + 1) +
                              R"(,2,48,10.0,5,20240612],"ab2":"A-B+C-D","ab1":[)";
            for (int l = 0; l < 4; ++l)
                row += std::string(l ? "," : "") + R"({"a":")" + legs[l] + R"(","adl0":[)" + std::to_string(i + 2) + "," +
                       (l % 2 ? "49" : "48") + R"(,49,1],"adl3":[],"adl4":[],"adl1":[[1,2990.0],[1,3010.0]]})";
            row += "]}";
            JDoc rdoc(row.data(), row.size());
            w->positions.addDPosInfo(std::make_shared<ArbDPosInfo>(rdoc.root()));
        }
        return w;
    }();
    return *w;
}

// One quote of the shared leg, then the profit cell of N spread positions.
void BM_SpreadFloatPL(benchmark::State& state) {
    World& w = world();
    const size_t n = static_cast<size_t>(state.range(0));
    double last = 3000;
    for (auto _ : state) {
        last += 1;
        vxbench::pushQuote(w.shared, last);
        double sum = 0;
        for (size_t i = 0; i < n; ++i) sum += w.positions[i]->getValue(101).getDouble();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["positions"] = static_cast<double>(n);
    state.counters["legs"] = static_cast<double>(n * 4);
}
BENCHMARK(BM_SpreadFloatPL)->Arg(100)->Arg(1000)->Arg(kMaxPositions)->Unit(benchmark::kMillisecond);

// The floor: the same arithmetic over plain leg records.
void BM_PlainLegSums(benchmark::State& state) {
    struct Leg {
        int volume;
        double avg;
        char direction;
        double multiple;
        const double* last;
    };
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<double> lasts(kLegPool + 1, 3000.0);
    std::vector<Leg> legs;
    for (size_t i = 0; i < n * 4; ++i)
        legs.push_back({2, 3000.0, i % 2 ? '1' : '0', 10.0, &lasts[i % 4 ? 1 + (i / 4 + i % 4) % kLegPool : 0]});
    for (auto _ : state) {
        lasts[0] += 1;
        double sum = 0;
        for (const Leg& l : legs) sum += (l.direction == '0' ? *l.last - l.avg : l.avg - *l.last) * l.volume * l.multiple;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["positions"] = static_cast<double>(n);
}
BENCHMARK(BM_PlainLegSums)->Arg(100)->Arg(1000)->Arg(kMaxPositions)->Unit(benchmark::kMicrosecond);

}  // namespace
