// Per-quote work of the quote road: building a snapshot from a CTP depth
// record, adjusting it against the stored one, and the price getters that
// every panel and trigger calls on each quote.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"

namespace {

CTP_677::CThostFtdcDepthMarketDataField depthRecord(int volume) {
    CTP_677::CThostFtdcDepthMarketDataField d{};
    std::strcpy(d.InstrumentID, "rb2510");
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
