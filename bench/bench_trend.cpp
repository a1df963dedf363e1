// Extending an instrument's intraday trend by one live quote, which runs on
// the quote road for every quote. The production path (TrendDatasManager::
// onQuoteData: lookup, a new version of the current day's series, swap) beside
// what it replaces: copying the whole day's bars and points per quote. Sizes
// 55, 550 (a full day of the longest session group) and 5,500 bars show that
// the live path does not grow with the day.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 4):
// the live path at 55, 550 and 5,500 bars 244, 255 and 229 ns (flat), the
// whole day copied 211 ns, 1.75 µs and 18.8 µs: at a full day (550) the copy
// is 6.9×, at 5,500 82×.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Include/VXLocalTime.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/Trend/TrendDatas.h"

namespace {

constexpr int32_t kDay = 20250602;

std::shared_ptr<DayTrendData> day(const CodeKey& key, int bars) {
    auto d = std::make_shared<DayTrendData>(DayTrendData::kTrendTypeDay, key, 100, bars + 10);
    d->tradingDay = kDay;
    for (int i = 0; i < bars; ++i) {
        TrendData b;
        b.date = kDay;
        b.time = int16_t(i / 60 * 100 + i % 60);
        b.close = 3500 + (i % 17);
        b.volume = 10 * i;
        d->appendRow(b);
    }
    return d;
}

// Quotes inside the last bar's minute: the series keeps its length.
std::shared_ptr<QuoteData> quoteAtLastBar(const CodeKey& key, const DayTrendData& d) {
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = key;
    q->tradingDay = kDay;
    q->lastPrice = 3510;
    const TrendData& last = d.datas.lastBar();
    q->updateTicks = localToEpoch(2025, 6, 2, last.time / 100, last.time % 100, 0) * QuoteData::kTicksPerSecond;
    return q;
}

void BM_LiveQuoteExtendsSeries(benchmark::State& state) {
    const int bars = int(state.range(0));
    CodeKey key(std::make_shared<VXCodeKey>(1, "rb" + std::to_string(bars)));
    TrendDatasManager& m = TrendDatasManager::getInstance();
    auto d = day(key, bars);
    m.addDayTrendDatas(key, d, 0);
    auto quote = quoteAtLastBar(key, *d);
    double price = 3500;
    for (auto _ : state) {
        quote->lastPrice = price;
        price = price > 3600 ? 3500 : price + 1;
        m.onQuoteData(quote);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveQuoteExtendsSeries)->Arg(55)->Arg(550)->Arg(5500);

// The copy per quote that the append-only series avoids: the day's bars and
// points copied into a new shared series, then the last bar rewritten.
void BM_CopyWholeDayPerQuote(benchmark::State& state) {
    const int bars = int(state.range(0));
    struct Copied {
        std::vector<TrendData> bars;
        std::vector<TrendPoint> points;
    };
    auto current = std::make_shared<Copied>();
    CodeKey key(std::make_shared<VXCodeKey>(1, "cp" + std::to_string(bars)));
    auto d = day(key, bars);
    current->bars = d->datas.bars();
    current->points = d->datas.points();
    double price = 3500;
    for (auto _ : state) {
        auto next = std::make_shared<Copied>(*current);
        next->bars.back().close = price;
        next->points.back().y = trendPointY(price, 100);
        price = price > 3600 ? 3500 : price + 1;
        current = std::move(next);
        benchmark::DoNotOptimize(current.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyWholeDayPerQuote)->Arg(55)->Arg(550)->Arg(5500);

}  // namespace
