// The quote sheet (the market-watch panel's grid) on its production path: the
// catalogue's records, the quotation facade's snapshots, a server block.
//   - the whole sheet, 40 visible rows of 20 columns, painted into a 1600 × 900
//     back buffer at 96 and 144 DPI (goal: at most 8 ms; bench_grid paints the
//     bare toolkit grid of the same size);
//   - sorting 500, 5,000 and 50,000 rows by the last price (aim: under 50 ms at
//     5,000), beside std::stable_sort of the same prices as plain doubles, the
//     floor a sort of the block could reach.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <cairo.h>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/Report/DlgSheetBlock.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "bench/support/HeadlessPaintRig.h"
#include "bench/support/ScratchDir.h"

namespace {


constexpr int32_t kMarket = 2000;
// Twenty columns: instrument texts, quote values and the two trends.
constexpr const char* kColumns =
    "代码,63,80,1,0,1|名称,64,90,1,0,1|最新价,138,70,2,0,1|涨跌,8201,60,2,0,1|涨幅,8200,60,2,0,1|"
    "买价,2015,70,2,0,1|卖价,2025,70,2,0,1|成交量,113,70,2,0,1|持仓量,2008,70,2,0,1|开盘,2003,70,2,0,1|"
    "最高,2004,70,2,0,1|最低,2005,70,2,0,1|买量,2016,60,2,0,1|卖量,2026,60,2,0,1|成交额,133,60,2,0,1|"
    "昨结,499,70,2,0,1|交易所,55,60,1,0,1|合约,8120,80,1,0,1|分时,8070,90,0,0,1|走势,8072,70,0,0,1|";

// n instruments with a snapshot each, filed as one block; its id.
std::wstring fileBlock(int n) {
    static bool rootSet = false;
    if (!rootSet) {
        setenv("LOCALAPPDATA", vxbench::scratchDir("quote-sheet").c_str(), 1);
        PathConfig::getInstance().chooseDataRoot();
        PathConfig::getInstance().setDataRoot();
        rootSet = true;
    }
    const std::wstring id = L"BENCH_" + std::to_wstring(n);
    if (Blocks::getInstance().findBlock(id)) return id;
    CodeInfos& infos = CodeInfos::getInstance();
    auto block = std::make_shared<BlockItemKey>(id, L"bench", id);
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::uniform_real_distribution<double> price(1000, 9000);
    for (int i = 0; i < n; ++i) {
        const std::string code = "b" + std::to_string(n) + "x" + std::to_string(i);
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos.getTradeCodeKey(code);
        record->vxCodeKey = infos.getVXCodeKey(kMarket, code);
        record->priceRate = 100;
        record->setName(L"品种");
        record->setBRCode(code);
        {
            std::unique_lock lock(infos.keyLock());
            infos.addCodeInfoUnsafe(record);
            // Both keys resolve to it, as after a catalogue update.
            infos.linkCodeInfoUnsafe(record->vxCodeKey, record);
            infos.linkCodeInfoUnsafe(record->tradeCodeKey, record);
        }
        auto q = std::make_shared<QuoteData>(QS_VEXO_REPLY);
        q->codeKey = record->tradeCodeKey;
        q->tradingDay = q->actionDay = 20250415;
        q->updateTime = 100000;
        q->lastPrice = price(rng);
        q->preClosePrice = 5000;
        q->volume = i;
        VXQuotation::getInstance().onQuoteDataReply(q);
        block->append(record->vxCodeKey);
    }
    Blocks::getInstance()._addBlock(block);
    return id;
}

// A headless window at a DPI holding the sheet at 1600 × 900 over a block.
struct SheetRig : vxbench::HeadlessPaintRig {
    SheetRig(uint32_t dpi, int rows) : HeadlessPaintRig(dpi) {
        makeWindow(L"sheet");
        sheet = root->addNewChild<DlgSheetBlock>(nullptr, nullptr);
        sheet->loadHeaderTA(kColumns);
        show(*sheet);
        sheet->setBlockId(fileBlock(rows));
    }
    int32_t colOf(int32_t fieldId) const {
        for (int32_t c = 0, n = sheet->getColCount(); c < n; ++c)
            if (sheet->getColFieldID(c) == fieldId) return c;
        return -1;
    }

    DlgSheetBlock* sheet = nullptr;
};

void BM_SheetFullRepaint(benchmark::State& state) {
    SheetRig rig(static_cast<uint32_t>(state.range(0)), 500);
    for (auto _ : state) {
        rig.sheet->paint(*rig.dc, SheetRig::kArea);
        cairo_surface_flush(rig.surface);
    }
    state.SetLabel(std::to_string(state.range(0)) + " dpi, " + std::to_string(rig.sheet->getColCount()) + " columns");
}
BENCHMARK(BM_SheetFullRepaint)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

void BM_SheetSortByLastPrice(benchmark::State& state) {
    SheetRig rig(96, static_cast<int>(state.range(0)));
    const int32_t col = rig.colOf(138);
    int32_t dir = kSortDesc;
    for (auto _ : state) {
        rig.sheet->setSort(col, dir);
        dir = dir == kSortDesc ? kSortAsc : kSortDesc;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(std::to_string(state.range(0)) + " rows");
}
BENCHMARK(BM_SheetSortByLastPrice)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PlainDoubleSort(benchmark::State& state) {
    std::mt19937 rng(static_cast<uint32_t>(state.range(0)));
    std::uniform_real_distribution<double> price(1000, 9000);
    std::vector<double> prices(static_cast<size_t>(state.range(0)));
    for (double& p : prices) p = price(rng);
    std::vector<int32_t> order(prices.size());
    bool down = true;
    for (auto _ : state) {
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return down ? prices[a] > prices[b] : prices[a] < prices[b];
        });
        down = !down;
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(std::to_string(state.range(0)) + " doubles");
}
BENCHMARK(BM_PlainDoubleSort)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
