// The road of a pushed quote on one receive thread: 1,000 watched instruments,
// each with a trigger that does not fire and one weak consumer over all of
// them. A package-10 block is decoded, stored (onQuoteDataPush), runs the
// instrument's triggers, calls the consumer, guards the trading day, looks
// for spreads and posts the coalesced 4104. Beside the whole road, each step
// alone on the same data, so each step's share shows.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 7):
// the whole road 1.60 µs a quote; its steps: decode 0.88 µs, store 0.28 µs,
// the triggers 0.11 µs, the weak consumer 0.077 µs, the rest 0.072 µs: the
// whole is 1.13× the steps' sum, and decoding is 55% of it.
//
// BM_RoadBesideInflate, Release (clang 14 -O2, no sanitizers), 17 Dec 2026,
// one run at load average 34 (other builds): the 1,000 quotes make a package
// of 195 kB in 6 compressed frames; inflate 155 MB/s, the road 46 MB/s (4.2 µs
// a quote in that pass, against 2.2 µs wall and 1.5 µs CPU in BM_RoadWhole of
// the same run; likely the inflate before it takes the road's data out of
// the caches, not measured): the road at 0.30 of inflate's rate, short of the 1/3 aim by a
// tenth. Its profile is flat (the parser's walk, the key look-ups, the
// snapshot's allocation, the locks, none over 6 %), so no single step
// closes the gap.
// Rerun, 17 Dec 2026 (same kind of build, load average 29): the 1,000 quotes
// now make 24 compressed frames; three runs gave road_vs_inflate 0.44, 0.28
// and 0.28 (inflate 74, 130 and 125 MB/s, the road 33, 36 and 35 MB/s, 5.4
// to 6.0 µs a quote in that pass against 2.2 µs of CPU in BM_RoadWhole). Both
// rates are of wall time, so on a machine this loaded the ratio moves with
// the load more than with the code: the 1/3 aim is neither shown met nor
// shown missed here; a quiet machine is needed for the figure.
// Rerun, 17 Dec 2026, Release (gcc 12 -O3), load average 38 to 39 (other
// helpers' builds), three runs: road_vs_inflate 0.363, 0.343 and 0.311
// (inflate 118, 197 and 142 MB/s, the road 43, 68 and 44 MB/s; BM_RoadWhole
// 1.38, 2.40 and 1.70 µs of CPU a quote): the aim met in two runs of three,
// missed by a tenth in the third, as noisy as the runs above.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXQuotation/VXQuotation.h"
#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "VXQuotation/Vexo/Parser/DynQuoteDPParser.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "VXUtility/Zip/UnZip.h"
#include "tools/sim/quote/SimEncoder.h"

namespace {

constexpr int32_t kMarket = 1;
constexpr size_t kKeys = 1000;

class CountingConsumer : public VXQuoteHandlerWRefBaseT<CountingConsumer> {
public:
    void onQuote(const QuoteDataPtr&) override { calls.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<uint64_t> calls{0};
};

struct Road {
    std::vector<vxsim::Bytes> blocks;
    std::vector<CodeKey> keys;
    std::shared_ptr<CountingConsumer> consumer = std::make_shared<CountingConsumer>();
    std::vector<std::shared_ptr<PriceTimesTriggerBase>> triggers;
    std::vector<QuoteDataPtr> snapshots;  // one decoded snapshot per key
};

Road& road() {
    static Road r = [] {
        Road r;
        // The quotation first: the trigger registry made below is then gone
        // before it at exit, and its triggers unregister from a live one.
        (void)VXQuotation::getInstance();
        // The steady state: quotes carry the trading day already current.
        TradeDates::getInstance().startNewTradingDayUnsafe(20250102);
        CodeInfos& infos = CodeInfos::getInstance();
        vxsim::SimMarket market(7);
        for (size_t i = 0; i < kKeys; ++i) {
            const std::string code = fmt::format("r{:04}", i);
            auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
            record->tradeCodeKey = infos.getTradeCodeKey(code);
            record->vxCodeKey = infos.getVXCodeKey(kMarket, code);
            record->priceRate = 100;
            record->name = L"测试";
            {
                std::unique_lock lock(infos.keyLock());
                infos.addCodeInfoUnsafe(record);
            }
            r.keys.push_back(record->tradeCodeKey);  // quotes are stored under it
            market.addInstrument(kMarket, code, 1000 + double(i), 1);
            // Waits for a price no quote reaches: evaluated on every push.
            auto trigger = QuoteTriggerFactory::createTrigger(record->tradeCodeKey, '0', 5, 3, 1, 1e9, nullptr);
            QuoteTriggers::getInstance().addTrigger(trigger);
            r.triggers.push_back(trigger);
        }
        r.consumer->_regQuote(r.keys);
        market.step();
        const auto encoder = vxsim::BlockEncoder::fromText(vxsim::kQuoteTemplates);
        for (const vxsim::MarketQuote& q : market.all()) r.blocks.push_back(*encoder.encodeQuote(q, 100, false));
        return r;
    }();
    return r;
}

DynPackageParser::ItemsPtr templateOf(int package) {
    static auto table = VexoProtocolParsers::readTemplateText(vxsim::kQuoteTemplates, "vxtransclnt.xml");
    return table->at(package);
}

void rate(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.counters["quotes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void runBlocks(benchmark::State& state, DynPackageParser& parser) {
    Road& r = road();
    parser.setItems(templateOf(10));
    size_t i = 0;
    for (auto _ : state) {
        const vxsim::Bytes& block = r.blocks[i];
        benchmark::DoNotOptimize(parser.ParsePackage(block.data(), block.size()));
        if (++i == r.blocks.size()) i = 0;
    }
    rate(state);
}

// The whole road, as the push connection's receive thread runs it.
void BM_RoadWhole(benchmark::State& state) {
    DynQuoteDPParserPush parser;
    runBlocks(state, parser);
    state.counters["consumer_calls"] = double(road().consumer->calls.load());
}
BENCHMARK(BM_RoadWhole);

// Decode and store only: the same blocks into a snapshot, no road.
class DecodeOnlyParser : public DynQuoteDPParser {
public:
    DecodeOnlyParser() : DynQuoteDPParser(true) {}
    void OnPackageEnd() override {
        std::shared_ptr<QuoteData> quote = std::move(m_quote);
        benchmark::DoNotOptimize(quote);
    }
};

// Every block pushed once through the whole road, and the stored snapshots
// kept for the steps: a step run on its own has them too.
void storeSnapshots(Road& r) {
    DynQuoteDPParserPush parser;
    parser.setItems(templateOf(10));
    for (const vxsim::Bytes& block : r.blocks) parser.ParsePackage(block.data(), block.size());
    r.snapshots.clear();
    for (const CodeKey& key : r.keys) r.snapshots.push_back(VXQuotation::getInstance().findQuoteData(key));
}

void BM_StepDecode(benchmark::State& state) {
    storeSnapshots(road());
    DecodeOnlyParser decode;
    runBlocks(state, decode);
}
BENCHMARK(BM_StepDecode);

template <class Step>
void runStep(benchmark::State& state, Step step) {
    Road& r = road();
    if (r.snapshots.empty()) storeSnapshots(r);
    for (const QuoteDataPtr& q : r.snapshots) {
        if (!q) {
            state.SkipWithError("a quote was not stored");
            return;
        }
    }
    size_t i = 0;
    for (auto _ : state) {
        step(r.snapshots[i]);
        if (++i == r.snapshots.size()) i = 0;
    }
    rate(state);
}

void BM_StepStore(benchmark::State& state) {
    runStep(state, [](const QuoteDataPtr& q) {
        benchmark::DoNotOptimize(VXQuotation::getInstance().onQuoteDataPush(std::make_shared<QuoteData>(*q)));
    });
}
BENCHMARK(BM_StepStore);

void BM_StepTriggers(benchmark::State& state) {
    runStep(state, [](const QuoteDataPtr& q) { QuoteTriggers::getInstance().onQuote(q); });
}
BENCHMARK(BM_StepTriggers);

void BM_StepWeakConsumer(benchmark::State& state) {
    runStep(state, [](const QuoteDataPtr& q) { VXQuotation::getInstance().notifyHandlers(q); });
}
BENCHMARK(BM_StepWeakConsumer);

// Spreads (none have these legs), the trading-day guard and 4104 together.
void BM_StepRoadRest(benchmark::State& state) {
    runStep(state, [](const QuoteDataPtr& q) {
        TradeDates::getInstance().onQuoteTradingDay(static_cast<uint32_t>(q->tradingDay));
        CodeInfos::getInstance().updateSpreadQuotes(q);
        CompanyMsgCenter::getInstance().post(kMsgQuotesUpdated);
    });
}
BENCHMARK(BM_StepRoadRest);

}  // namespace

// The road beside zlib inflate in one run: the 1,000 blocks as one compressed
// push package (each frame a zlib stream of its own, as the server sends it),
// inflated alone, then the same blocks through the whole road. Both rates are
// in bytes of the inflated payload a second; "road_vs_inflate" is the road's
// rate over inflate's (the receive thread does both, so a road far slower
// than inflate is where a push's time goes).
void BM_RoadBesideInflate(benchmark::State& state) {
    Road& r = road();
    vxsim::Bytes payload;
    for (const vxsim::Bytes& block : r.blocks) vxsim::BlockEncoder::appendBlock(payload, block);
    vxsim::FrameOptions options;
    options.compress = true;
    const std::string wire = vxsim::encodePackage(QFT_Push, 0, payload.b, options);
    // The frames' compressed payloads, cut as the receive thread cuts them.
    std::vector<std::pair<const uint8_t*, size_t>> frames;
    const auto* at = reinterpret_cast<const uint8_t*>(wire.data());
    const auto* end = at + wire.size();
    while (at + QuoteFrame::kHeaderSize <= end) {
        const QuoteFrameHeader h = QuoteFrameHeader::decode(at);
        frames.emplace_back(at + QuoteFrame::kHeaderSize, h.length);
        at += QuoteFrame::kHeaderSize + h.length;
    }
    std::vector<uint8_t> out(payload.b.size() + 64);
    UnZip unzip;
    DynQuoteDPParserPush parser;
    parser.setItems(templateOf(10));
    using Clock = std::chrono::steady_clock;
    Clock::duration inflateTime{0}, roadTime{0};
    size_t inflated = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        size_t produced = 0;
        for (const auto& [bytes, length] : frames) {
            unzip.init();
            const UnZip::Result res = unzip.unzip(bytes, length, out.data() + produced, out.size() - produced);
            if (res == UnZip::kFailed) {
                state.SkipWithError("a frame did not inflate");
                return;
            }
            produced += static_cast<size_t>(res.first);
        }
        const auto middle = Clock::now();
        for (const vxsim::Bytes& block : r.blocks)
            benchmark::DoNotOptimize(parser.ParsePackage(block.data(), block.size()));
        const auto stop = Clock::now();
        inflateTime += middle - start;
        roadTime += stop - middle;
        inflated = produced;
    }
    if (inflated != payload.b.size()) state.SkipWithError("the package did not inflate whole");
    const double n = double(state.iterations());
    const double inflateSeconds = std::chrono::duration<double>(inflateTime).count();
    const double roadSeconds = std::chrono::duration<double>(roadTime).count();
    state.counters["frames"] = double(frames.size());
    state.counters["package_bytes"] = double(payload.b.size());
    state.counters["inflate_MBps"] = n * double(payload.b.size()) / inflateSeconds / 1e6;
    state.counters["road_MBps"] = n * double(payload.b.size()) / roadSeconds / 1e6;
    state.counters["road_us_a_quote"] = roadSeconds * 1e6 / (n * double(r.blocks.size()));
    state.counters["road_vs_inflate"] = inflateSeconds / roadSeconds;
}
BENCHMARK(BM_RoadBesideInflate)->Unit(benchmark::kMicrosecond);
