// Per-quote work of the quote road: building a snapshot from a CTP depth
// record, adjusting it against the stored one, and the price getters that
// every panel and trigger calls on each quote. Run without TZ, as on a desktop
// (scripts/bench.sh also runs it with TZ for comparison): adjust converts the
// quote's local time, which the C library makes costly without TZ.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run, TZ unset), on an 8-core machine
// shared with other builds (load average 6):
// a snapshot built and adjusted 209 ns; adjusted alone 72 ns (111 ns of CPU
// each with 4 threads adjusting); the local time through the C library
// 2.2 µs (10.6 µs each on 4 threads), through the zone table 55 ns (52 ns):
// 40× and 200× faster; the price getters 11 ns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "Include/VXLocalTime.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"

namespace {

CTP_677::CThostFtdcDepthMarketDataField depthRecord(int volume, int instrument = 0) {
    CTP_677::CThostFtdcDepthMarketDataField d{};
    std::snprintf(d.InstrumentID, sizeof d.InstrumentID, "rb25%02d", 10 + instrument);
    std::strcpy(d.TradingDay, "20250602");
    std::strcpy(d.ActionDay, "20250602");
    std::strcpy(d.UpdateTime, "10:15:30");
    d.UpdateMillisec = 500;
    d.Volume = volume;
    d.LastPrice = 3500;
    d.OpenPrice = 3490;
    d.PreSettlementPrice = 3480;
    d.UpperLimitPrice = 3700;
    d.LowerLimitPrice = 3200;
    d.BidPrice1 = 3499;
    d.AskPrice1 = 3501;
    d.BidVolume1 = 10;
    d.AskVolume1 = 12;
    return d;
}

void BM_BuildAndAdjust(benchmark::State& state) {
    const auto record = depthRecord(1000);
    auto previous = std::make_shared<QuoteData>(QS_CTP_MD, depthRecord(990));
    previous->adjust(nullptr);
    for (auto _ : state) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD, record);
        benchmark::DoNotOptimize(q->adjust(previous.get()));
    }
}
BENCHMARK(BM_BuildAndAdjust);

// A live record for the instrument, as the catalogue holds for every quoted one.
void linkRecord(const CodeKey& key) {
    CodeInfos& infos = CodeInfos::getInstance();
    auto info = std::make_shared<CodeInfo>(CIS_TRADE);
    info->tradeCodeKey = key;
    std::unique_lock lock(infos.keyLock());
    if (!key->getLinkedCodeInfoUnsafe()) infos.linkCodeInfoUnsafe(key, info);
}

// adjust alone, per quote, on 1 and 4 threads (each its own instrument).
void BM_AdjustSnapshot(benchmark::State& state) {
    linkRecord(QuoteData(QS_CTP_MD, depthRecord(990, state.thread_index())).codeKey);
    QuoteData previous(QS_CTP_MD, depthRecord(990, state.thread_index()));
    previous.adjust(nullptr);
    const QuoteData fresh(QS_CTP_MD, depthRecord(1000, state.thread_index()));
    for (auto _ : state) {
        QuoteData q(fresh);
        benchmark::DoNotOptimize(q.adjust(&previous));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AdjustSnapshot)->Threads(1)->Threads(4)->UseRealTime();

// What adjust's time conversion costs through the C library (localtime_r for
// the date, mktime for the instant), beside the zone table that replaced it.
void BM_LocalTimeCLibrary(benchmark::State& state) {
    time_t now = std::time(nullptr);
    for (auto _ : state) {
        std::tm local{};
        localtime_r(&now, &local);
        local.tm_hour = 10;
        local.tm_min = 15;
        local.tm_sec = 30;
        local.tm_isdst = -1;
        benchmark::DoNotOptimize(std::mktime(&local));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalTimeCLibrary)->Threads(1)->Threads(4)->UseRealTime();

void BM_LocalTimeZoneTable(benchmark::State& state) {
    const int64_t now = std::time(nullptr);
    for (auto _ : state) {
        const LocalDateTime local = toLocalDateTime(now);
        benchmark::DoNotOptimize(localToEpoch(local.year, local.month, local.day, 10, 15, 30));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalTimeZoneTable)->Threads(1)->Threads(4)->UseRealTime();

void BM_PriceGetters(benchmark::State& state) {
    QuoteData q(QS_CTP_MD, depthRecord(1000));
    for (auto _ : state) {
        benchmark::DoNotOptimize(q.getNewPrice());
        benchmark::DoNotOptimize(q.getBasePrice());
        benchmark::DoNotOptimize(q.getOppPrice('0'));
        benchmark::DoNotOptimize(q.getPrice(4, '1'));
        benchmark::DoNotOptimize(q.getBidPrice(2));
    }
}
BENCHMARK(BM_PriceGetters);

}  // namespace
