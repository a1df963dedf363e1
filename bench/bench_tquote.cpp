// The option T-quote on its production path: the catalogue's option chains,
// the quotation facade's snapshots, the panel's own grid.
//   - a full repaint of the grid over a chain of 60 strikes, 10 columns a
//     side, both sides, into a 1600 × 900 back buffer at 96 and 144 DPI
//     (goal: at most 8 ms at 144 DPI), beside the same panel over an empty
//     chain (the header and the strip alone);
//   - sorting a chain of 200 strikes by the put's last price, both
//     directions in turn, beside std::stable_sort of the same prices as
//     plain doubles.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; medians of 3 runs), on an 8-core
// machine shared with other builds (load average 14):
//   repaint at 96 DPI 1.86 ms, at 144 DPI 1.10 ms (fewer, taller rows fit;
//   goal met, 7× under it), the empty chain 0.30 and 0.21 ms: the chain's
//   rows make the repaint 6.1× and 5.2× the strip's;
//   sort of 200 strikes both ways 71 µs, the plain sort 2.0 µs: 36×.
// A second run at load average 7 stayed within 20% of these.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "QuoteUI/DlgTReport.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/VXQuotation.h"
#include "bench/support/HeadlessPaintRig.h"
#include "bench/support/ScratchDir.h"
#include "tests/support/TradeCatalogue.h"

namespace {

constexpr const char* kTenColumns =
    "最新价,138,70,2,0,1|涨跌,8201,60,2,0,1|涨幅,8200,60,2,0,1|买价,2015,70,2,0,1|买量,2016,50,2,0,1|"
    "卖价,2025,70,2,0,1|卖量,2026,50,2,0,1|成交量,113,60,2,0,1|持仓量,2008,60,2,0,1|昨结,499,70,2,0,1|";

// The standard list with m2505 grown to 60 strikes and cu2505 to 200, every
// option and both underlyings quoted.
void installOnce() {
    static const bool done = [] {
        const std::string dir = vxbench::scratchDir("tquote");
        setenv("LOCALAPPDATA", dir.c_str(), 1);
        PathConfig::getInstance().chooseDataRoot();
        PathConfig::getInstance().setDataRoot();
        std::vector<vxtest::CatalogueInstrument> extra;
        const auto grow = [&](const char* under, const char* product, const char* exchange, const char* expire,
                              int from, int step, int count, bool dashes) {
            for (int i = 0; i < count; ++i) {
                const int strike = from + i * step;
                for (char cp : {'C', 'P'})
                    extra.push_back({dashes ? fmt::format("{}-{}-{}", under, cp, strike) : fmt::format("{}{}{}", under, cp, strike),
                                     exchange, product, L"期权", '2', expire, under, static_cast<double>(strike),
                                     cp == 'C' ? '1' : '2', 0.5});
            }
        };
        grow("m2505", "m_o", "DCE", "20250427", 5100, 50, 8, true);
        grow("cu2505", "cu_o", "SHFE", "20250427", 112000, 1000, 148, false);
        vxtest::setCatalogueTradingDay();
        vxtest::installTradeCatalogue(vxtest::buildTradeCatalogue(extra));
        return true;
    }();
    (void)done;
}

std::shared_ptr<VarietyOption> optionVariety(const std::wstring& code) {
    for (size_t i = 0;; ++i) {
        const auto v = TradeCodeInfos::Varietys::getOptionVariety(i);
        if (!v) return nullptr;
        if (v->getVarietyCode() == code) return std::dynamic_pointer_cast<VarietyOption>(v);
    }
}

void quoteChain(const OptionGroupByUnderlying& chain, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> price(1, 900);
    auto one = [&](const CodeKey& key, double last) {
        if (!key) return;
        auto q = std::make_shared<QuoteData>(QS_VEXO_REPLY);
        q->codeKey = key.getTradeCodeKey();
        q->tradingDay = q->actionDay = vxtest::kCatalogueTradingDay;
        q->updateTime = 100000;
        q->lastPrice = last;
        q->preClosePrice = 100;
        q->volume = 1000;
        VXQuotation::getInstance().onQuoteDataReply(q);
    };
    for (const auto& r : chain.getStrikeRows()) {
        one(r.call, price(rng));
        one(r.put, price(rng));
    }
    const auto& rows = chain.getStrikeRows();
    one(chain.getUnderlyingTradeCodeKey(), rows[rows.size() / 2].strike);
}

struct TQuoteRig : vxbench::HeadlessPaintRig {
    TQuoteRig(uint32_t dpi, const std::wstring& variety) : HeadlessPaintRig(dpi) {
        installOnce();
        makeWindow(L"tquote");
        panel = root->addNewChild<DlgTReport>();
        panel->grid().headerData(0).loadHeaderT(kTenColumns);
        const auto v = optionVariety(variety);
        if (v) {
            const auto chain = v->getUnderlyingGroup(0);
            quoteChain(*chain, dpi);
            panel->showOption(chain->getStrikeRows().front().put.getCodeInfo());
        }
        show(*panel);
    }
    ~TQuoteRig() { destroyWindow(); }
    DlgTReport* panel = nullptr;
};

void BM_TQuoteRepaint60Strikes(benchmark::State& state) {
    TQuoteRig rig(static_cast<uint32_t>(state.range(0)), L"m_o");
    for (auto _ : state) {
        rig.panel->grid().paint(*rig.dc, TQuoteRig::kArea);
        cairo_surface_flush(rig.surface);
    }
    state.SetLabel(fmt::format("{} dpi, {} strikes, {} columns a side", state.range(0), rig.panel->grid().getRowCount(),
                               rig.panel->grid().getColCount()));
}
BENCHMARK(BM_TQuoteRepaint60Strikes)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

void BM_TQuoteRepaintNoChain(benchmark::State& state) {
    TQuoteRig rig(static_cast<uint32_t>(state.range(0)), L"none");
    for (auto _ : state) {
        rig.panel->grid().paint(*rig.dc, TQuoteRig::kArea);
        cairo_surface_flush(rig.surface);
    }
}
BENCHMARK(BM_TQuoteRepaintNoChain)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

void BM_TQuoteSort200Strikes(benchmark::State& state) {
    TQuoteRig rig(96, L"cu_o");
    DlgTReportQuoteBase& grid = rig.panel->grid();
    int32_t col = -1;
    for (int32_t c = 0; c < grid.getColCount(); ++c)
        if (grid.getColFieldID(c) == 138) col = c;
    for (auto _ : state) grid.onHeaderClicked(TQuoteSortState::kSidePut, col);  // descending, ascending, off
    state.SetLabel(fmt::format("{} strikes", grid.getRowCount()));
}
BENCHMARK(BM_TQuoteSort200Strikes)->Unit(benchmark::kMicrosecond);

void BM_PlainDoubleSort200(benchmark::State& state) {
    std::mt19937 rng(200);
    std::uniform_real_distribution<double> price(1, 900);
    std::vector<double> prices(200);
    for (double& p : prices) p = price(rng);
    std::vector<int32_t> order(prices.size());
    bool down = true;
    for (auto _ : state) {
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return down ? prices[a] > prices[b] : prices[a] < prices[b]; });
        down = !down;
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_PlainDoubleSort200)->Unit(benchmark::kMicrosecond);

}  // namespace
