// Decoding pushed package-10 blocks (an instrument's quote with its five-level
// book) into quote snapshots, as the push connection does for every quote:
// template walk, instrument lookup, copy of the previous snapshot, store in
// the quotation facade. Beside it, on the same bytes: the bare template walk
// and a memcpy, so the cost of each layer shows. Catalogues of 2,000, 20,000
// and 200,000 instruments.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 5):
// a quote decoded and stored 1.23, 3.07 and 5.35 µs with 2,000, 20,000 and
// 200,000 instruments; at 20,000 the template walk alone 0.25 µs and the
// memcpy 12.5 ns: the whole is 12× the walk, the walk 20× the copy.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/Vexo/Parser/DynQuoteDPParser.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "tools/sim/quote/SimEncoder.h"

namespace {

constexpr int32_t kMarket = 1;

struct Blocks {
    std::vector<vxsim::Bytes> blocks;
    size_t bytes = 0;
};

// N instruments in the catalogue and one encoded block of each, built once per size.
const Blocks& blocksFor(size_t n) {
    static std::map<size_t, Blocks> built;
    static size_t catalogued = 0;
    auto it = built.find(n);
    if (it != built.end()) return it->second;
    // The steady state: quotes carry the trading day already current (a day
    // the process does not take is reported with every quote).
    constexpr int32_t kTradingDay = 20250102;
    TradeDates::getInstance().startNewTradingDayUnsafe(kTradingDay);
    vxsim::SimMarket market(42, kTradingDay);
    CodeInfos& infos = CodeInfos::getInstance();
    for (size_t i = 0; i < n; ++i) {
        const std::string code = fmt::format("c{:06}", i);
        if (i >= catalogued) {
            auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
            record->tradeCodeKey = infos.getTradeCodeKey(code);
            record->vxCodeKey = infos.getVXCodeKey(kMarket, code);
            record->priceRate = 100;
            record->name = L"测试";
            std::unique_lock lock(infos.keyLock());
            infos.addCodeInfoUnsafe(record);
        }
        market.addInstrument(kMarket, code, 1000 + double(i % 5000), 1);
    }
    catalogued = std::max(catalogued, n);
    market.step();
    const auto encoder = vxsim::BlockEncoder::fromText(vxsim::kQuoteTemplates);
    Blocks b;
    for (const vxsim::MarketQuote& q : market.all()) {
        b.blocks.push_back(*encoder.encodeQuote(q, 100, false));
        b.bytes += b.blocks.back().size();
    }
    return built.emplace(n, std::move(b)).first->second;
}

DynPackageParser::ItemsPtr templateOf(int package) {
    static auto table = VexoProtocolParsers::readTemplateText(vxsim::kQuoteTemplates, "vxtransclnt.xml");
    return table->at(package);
}

template <typename Parser>
void runBlocks(benchmark::State& state, Parser& parser) {
    const Blocks& b = blocksFor(static_cast<size_t>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const vxsim::Bytes& block = b.blocks[i];
        benchmark::DoNotOptimize(parser.ParsePackage(block.data(), block.size()));
        if (++i == b.blocks.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.bytes / b.blocks.size()));
    state.counters["quotes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The production path: every block becomes a stored pushed snapshot.
void BM_DecodePushedQuotes(benchmark::State& state) {
    DynQuoteDPParserPush parser;
    parser.setItems(templateOf(10));
    runBlocks(state, parser);
}
BENCHMARK(BM_DecodePushedQuotes)->Arg(2000)->Arg(20000)->Arg(200000);

// The template walk alone: a parser that reads every value and keeps nothing.
class WalkOnlyParser : public DynPackageParser {
public:
    bool onItem(const Item&, const uint8_t* value) override {
        sum += value[0];
        return true;
    }
    void OnArrayItem(uint32_t, int32_t, const uint8_t* value, uint8_t) override { sum += value[0]; }
    uint64_t sum = 0;
};

void BM_TemplateWalkOnly(benchmark::State& state) {
    WalkOnlyParser parser;
    parser.setItems(templateOf(10));
    runBlocks(state, parser);
    benchmark::DoNotOptimize(parser.sum);
}
BENCHMARK(BM_TemplateWalkOnly)->Arg(20000);

void BM_MemcpyBlocks(benchmark::State& state) {
    const Blocks& b = blocksFor(static_cast<size_t>(state.range(0)));
    char out[512];
    size_t i = 0;
    for (auto _ : state) {
        const vxsim::Bytes& block = b.blocks[i];
        std::memcpy(out, block.data(), std::min<size_t>(block.size(), sizeof out));
        benchmark::DoNotOptimize(out);
        if (++i == b.blocks.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyBlocks)->Arg(20000);

}  // namespace
