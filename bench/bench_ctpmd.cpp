// The road of a CTP depth record on the market-data library's thread: 1,000
// subscribed futures, each with a trigger that does not fire and one weak
// consumer over all of them. A simulated front sends the records in batches
// over loopback; the simulated library cuts them and calls the client, which
// builds the snapshot (source 34), checks the instance, stores it, runs the
// triggers, the consumer, the trading-day guard, the spreads and the coalesced
// 4104. Beside it, the same steps called directly (no socket, no library),
// and the record conversion alone, so each share shows.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 20):
// through the front and the library 95,000 records a second (10.5 µs a
// record), the same steps called directly 1.95 µs, the conversion alone
// 0.40 µs: the socket and the library's thread make the road 5.4× the
// direct one, which is 4.8× the conversion.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Include/VXTiming.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CTP/CTPQuota.h"
#include "VXQuotation/CTP/CTPQuoteAddrs.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXQuotation/VXQuotation.h"
#include "tools/sim/ctp_md/SimMdFront.h"

namespace {

using Depth = CTP_677::CThostFtdcDepthMarketDataField;
constexpr size_t kInstruments = 1000;
constexpr int kRounds = 64;

class CountingConsumer : public VXQuoteHandlerWRefBaseT<CountingConsumer> {
public:
    void onQuote(const QuoteDataPtr&) override { calls.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<uint64_t> calls{0};
};

template <class F>
bool waitFor(F&& cond, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct Road {
    simmd::SimMdFront front{7, 20250102};
    std::shared_ptr<CountingConsumer> consumer = std::make_shared<CountingConsumer>();
    std::vector<CodeKey> keys;
    std::vector<std::shared_ptr<PriceTimesTriggerBase>> triggers;
    std::vector<std::vector<Depth>> rounds;  // each round: one fresher record per instrument
    std::vector<std::string> frames;         // each round's records as the front sends them
    size_t round = 0;                        // the next round, across benchmark runs
    bool framesStale = false;                // volumes moved on since the frames were made
    bool ready = false;
};

Road& road() {
    static Road* r = [] {
        auto* r = new Road;  // lives to the end: library threads call into it
        TradeDates::getInstance().startNewTradingDayUnsafe(20250102);
        CodeInfos& infos = CodeInfos::getInstance();
        for (size_t i = 0; i < kInstruments; ++i) {
            const std::string code = fmt::format("r{:04}", i);
            auto record = std::make_shared<CodeInfo>(CIS_TRADE);
            record->tradeCodeKey = infos.getTradeCodeKey(code);
            record->exchangeType = ET_SHFE;
            record->commodityType = CT_FUTURE;
            record->setOriTradeName(L"螺纹钢");
            {
                std::unique_lock lock(infos.keyLock());
                infos.addCodeInfoUnsafe(record);
            }
            r->keys.push_back(record->tradeCodeKey);
            r->front.addInstrument(code, 1000 + double(i), 1);
            auto trigger = QuoteTriggerFactory::createTrigger(record->tradeCodeKey, '0', 5, 3, 1, 1e9, nullptr);
            QuoteTriggers::getInstance().addTrigger(trigger);
            r->triggers.push_back(trigger);
        }
        for (int round = 0; round < kRounds; ++round) {
            r->front.publish();  // steps the market; nobody subscribed yet
            std::vector<Depth> recs;
            for (size_t i = 0; i < kInstruments; ++i) recs.push_back(*r->front.depthOf(fmt::format("r{:04}", i)));
            r->frames.push_back(simmd::SimMdFront::depthFrames(recs));
            r->rounds.push_back(std::move(recs));
        }

        const std::string library = std::filesystem::relative(std::filesystem::path(SIMCTPMD),
                                                              std::filesystem::path(PathConfig::getInstance().dirExeA()))
                                        .string();
        if (!CTPQuota::loadDLL(library) || !r->front.start()) return r;
        CTPQuoteAddrs& list = CTPQuoteAddrs::getInstance();
        list.addAddr(r->front.address().c_str());
        {
            std::lock_guard lock(list.mutex());
            list.startPings(false);
        }
        if (!waitFor([&] { return !list.isPinging(); })) return r;
        VXQuotaCTP& ctp = VXQuotaCTP::getInstance();
        ctp.start();
        if (!waitFor([&] { return ctp.state() == VXQuotaCTP::kLoggedIn; })) return r;
        r->consumer->_regQuote(r->keys);
        r->ready = waitFor([&] { return ctp.isSubscribed(r->keys.back()) == true; });
        return r;
    }();
    return *r;
}

// The next round; after the last one the records start again with volumes
// beyond the last round's, so the day's volume never goes back.
void nextRound(Road& r) {
    if (++r.round < r.rounds.size()) return;
    r.round = 0;
    for (size_t i = 0; i < kInstruments; ++i) {
        const int span = r.rounds.back()[i].Volume - r.rounds.front()[i].Volume + 1;
        for (auto& recs : r.rounds) recs[i].Volume += span;
    }
    r.framesStale = true;
}

void encodeFrames(Road& r) {
    for (size_t k = 0; k < r.rounds.size(); ++k) r.frames[k] = simmd::SimMdFront::depthFrames(r.rounds[k]);
    r.framesStale = false;
}

void rate(benchmark::State& state, size_t perIteration) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(perIteration));
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations()) * double(perIteration), benchmark::Counter::kIsRate);
}

// The whole road on the library's thread: a batch of 1,000 records leaves the
// front; the iteration ends when the consumer heard of every one.
void BM_CtpMdLibraryThread(benchmark::State& state) {
    Road& r = road();
    if (!r.ready) {
        state.SkipWithError("the simulated front or library did not come up");
        return;
    }
    if (r.framesStale) encodeFrames(r);
    for (auto _ : state) {
        const uint64_t target = r.consumer->calls.load() + kInstruments;
        r.front.sendFrames(r.frames[r.round]);
        while (r.consumer->calls.load(std::memory_order_relaxed) < target) std::this_thread::yield();
        nextRound(r);
        if (r.framesStale) {
            state.PauseTiming();  // the next cycle of rounds, with new volumes
            encodeFrames(r);
            state.ResumeTiming();
        }
    }
    rate(state, kInstruments);
}
BENCHMARK(BM_CtpMdLibraryThread)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The client's steps without socket and library, on this thread.
void BM_CtpMdRoadDirect(benchmark::State& state) {
    Road& r = road();
    std::mutex identity;  // the client's identity check takes one mutex
    size_t i = 0;
    for (auto _ : state) {
        auto quote = std::make_shared<QuoteData>(QS_CTP_MD, r.rounds[r.round][i]);
        { std::lock_guard lock(identity); }
        VXQuotation::getInstance().onQuoteDataPush(quote);
        CodeInfos::getInstance().onQuoteDataUpdated(true, quote);
        if (++i == kInstruments) {
            i = 0;
            nextRound(r);
        }
    }
    rate(state, 1);
}
BENCHMARK(BM_CtpMdRoadDirect);

// The record conversion alone.
void BM_CtpMdConvertOnly(benchmark::State& state) {
    Road& r = road();
    size_t i = 0;
    for (auto _ : state) {
        auto quote = std::make_shared<QuoteData>(QS_CTP_MD, r.rounds[0][i]);
        benchmark::DoNotOptimize(quote);
        if (++i == kInstruments) i = 0;
    }
    rate(state, 1);
}
BENCHMARK(BM_CtpMdConvertOnly);

}  // namespace
