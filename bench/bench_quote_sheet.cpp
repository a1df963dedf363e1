// The quote sheet (the market-watch panel's grid) on its production path: the
// catalogue's records, the quotation facade's snapshots, a server block.
//   - the whole sheet, 40 visible rows of 20 columns, painted into a 1600 × 900
//     back buffer at 96 and 144 DPI (goal: at most 8 ms; bench_grid paints the
//     bare toolkit grid of the same size);
//   - sorting 500, 5,000 and 50,000 rows by the last price (aim: under 50 ms at
//     5,000), beside std::stable_sort of the same prices as plain doubles, the
//     floor a sort of the block could reach;
//   - live quotes: 40 instruments in view, about 500 quotes a second pushed by
//     an in-process simulated quote server through the whole road (push
//     connection, the facade's store, the hub's coalesced 4104), while the UI
//     thread runs its queue and paints once every 16.7 ms frame: the paints
//     per frame (at most one) and the paint time per frame (goal: 60 frames a
//     second, so well under 16.7 ms), beside the same paint with no quote.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 6):
//   - the whole sheet 2.03 ms at 96 DPI and 1.24 ms at 144 DPI (goal met);
//   - sorted by the last price at 500, 5,000 and 50,000 rows 0.67, 12.0 and
//     453 ms (aim met at 5,000, 4× under it), the plain sort 0.0054, 0.33
//     and 4.7 ms: 124×, 36× and 96× the floor;
//   - 507 quotes a second: a paint on 0.22 of the frames, 6.5 ms a painted
//     frame (well under the frame's 16.7 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <cairo.h>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteUI/DlgSheetBlock.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "bench/support/HeadlessPaintRig.h"
#include "bench/support/ScratchDir.h"
#include "tests/QuoteUI/QuoteRecords.h"
#include "tests/VXQuotation/Vexo/e2e/SimQuoteLink.h"

namespace {


constexpr int32_t kMarket = 2000;
// Twenty columns: instrument texts, quote values and the two trends.
constexpr const char* kColumns =
    "代码,63,80,1,0,1|名称,64,90,1,0,1|最新价,138,70,2,0,1|涨跌,8201,60,2,0,1|涨幅,8200,60,2,0,1|"
    "买价,2015,70,2,0,1|卖价,2025,70,2,0,1|成交量,113,70,2,0,1|持仓量,2008,70,2,0,1|开盘,2003,70,2,0,1|"
    "最高,2004,70,2,0,1|最低,2005,70,2,0,1|买量,2016,60,2,0,1|卖量,2026,60,2,0,1|成交额,133,60,2,0,1|"
    "昨结,499,70,2,0,1|交易所,55,60,1,0,1|合约,8120,80,1,0,1|分时,8070,90,0,0,1|走势,8072,70,0,0,1|";

// The run's data folder: the catalogue's store and the simulator's files.
const std::string& dataRoot() {
    static const std::string root = [] {
        std::string dir = vxbench::scratchDir("quote-sheet");
        setenv("LOCALAPPDATA", dir.c_str(), 1);
        PathConfig::getInstance().chooseDataRoot();
        PathConfig::getInstance().setDataRoot();
        return dir;
    }();
    return root;
}

// n instruments with a snapshot each, filed as one block; its id.
std::wstring fileBlock(int n) {
    dataRoot();
    const std::wstring id = L"BENCH_" + std::to_wstring(n);
    if (Blocks::getInstance().findBlock(id)) return id;
    auto block = std::make_shared<BlockItemKey>(id, L"bench", id);
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::uniform_real_distribution<double> price(1000, 9000);
    for (int i = 0; i < n; ++i) {
        const CodeKey key = addQuoteRecord(kMarket, "b" + std::to_string(n) + "x" + std::to_string(i), L"品种");
        auto q = std::make_shared<QuoteData>(QS_VEXO_REPLY);
        q->codeKey = key.getTradeCodeKey();
        q->tradingDay = q->actionDay = 20250415;
        q->updateTime = 100000;
        q->lastPrice = price(rng);
        q->preClosePrice = 5000;
        q->volume = i;
        VXQuotation::getInstance().onQuoteDataReply(q);
        block->append(key);
    }
    Blocks::getInstance()._addBlock(block);
    return id;
}

// A headless window at a DPI holding the sheet (1600 × 900 unless told) over a block.
struct SheetRig : vxbench::HeadlessPaintRig {
    SheetRig(uint32_t dpi, int rows, RECT area = kArea) : SheetRig(dpi, area) { sheet->setBlockId(fileBlock(rows)); }
    SheetRig(uint32_t dpi, RECT area) : HeadlessPaintRig(dpi, area) {
        makeWindow(L"sheet");
        sheet = root->addNewChild<DlgSheetBlock>(nullptr, nullptr);
        sheet->loadHeaderTA(kColumns);
        show(*sheet);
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

// The live-quote run: 40 instruments of the simulator's market, in the
// catalogue and in one block, shown whole in a sheet of 40 rows (20 columns),
// the facade connected to the in-process simulated quote server, the hub
// delivering to this thread.
constexpr int32_t kSimMarket = 1;
constexpr int kLiveRows = 40;
// Rounds of one quote per registered instrument a second: 13 × 40 = 520.
constexpr int kLiveRounds = 13;

class Count4104 : public VXWndMsgHandler {
public:
    Count4104() {
        const uint32_t id = kMsgQuotesUpdated;
        regMsgs(&id, 1);
    }
    void onUserWndMsg(uint32_t, const void*) override { ++count; }
    int64_t count = 0;
};

struct LiveRig {
    LiveRig() : view(96, RECT{0, 0, 1600, 28 * (kLiveRows + 1)}) {
        auto block = std::make_shared<BlockItemKey>(L"BENCH_LIVE", L"bench", L"BENCH_LIVE");
        for (int i = 0; i < kLiveRows; ++i) {
            const std::string code = fmt::format("lq{:04}", i);
            market.addInstrument(kSimMarket, code, 3000 + 10 * i, 1);
            block->append(addQuoteRecord(kSimMarket, code, L"品种"));
        }
        Blocks::getInstance()._addBlock(block);
        sim = std::make_unique<vxsim::SimQuoteServer>(market);
        CompanyMsgCenter::getInstance().attachUIThread(&view.app->uiThread());
        connected = sim->start() && quotesim::connectFacade(dataRoot(), *sim);
        if (!connected) return;
        view.sheet->setBlockId(L"BENCH_LIVE");
        connected = quotesim::waitUntil([&] { return sim->push().registered().size() == kLiveRows; });
        sim->push().setRate(kLiveRounds);
    }
    ~LiveRig() {
        sim->push().setRate(0);
        QuoteServer& main = VXQuotation::getInstance().getQuoteServer();
        main.getPushServer().stopAndWait();
        main.stopAndWait();
        CompanyMsgCenter::getInstance().attachUIThread(nullptr);
        view.app->uiThread().clearEvents();
        sim.reset();
    }

    SheetRig view;
    vxsim::SimMarket market{5};
    std::unique_ptr<vxsim::SimQuoteServer> sim;
    bool connected = false;
};

// One second a round: 60 frames of 16.7 ms; in each the UI thread runs its
// queue (the hub's 4104, coalesced, makes the sheet ask for a repaint) and the
// window paints what was invalidated, once. Counters: the quotes pushed per
// second, the 4104 deliveries and paints per frame (each at most one) and the
// paint time per painted frame; BM_SheetFullRepaint/96 is the same paint
// without quotes arriving.
void BM_SheetLiveQuotesAt60Fps(benchmark::State& state) {
    LiveRig rig;
    if (!rig.connected) {
        state.SkipWithError("the simulated quote server did not connect");
        return;
    }
    Count4104 heard;
    const HWND hwnd = rig.view.wnd->getHWND();
    const auto frame = std::chrono::microseconds(16667);
    int64_t frames = 0, paints = 0;
    double paintSeconds = 0;
    const size_t pushedBefore = rig.sim->push().pushedQuotes();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto due = std::chrono::steady_clock::now();
        for (int f = 0; f < 60; ++f) {
            due += frame;
            std::this_thread::sleep_until(due);
            rig.view.app->uiThread().processEvents();
            const bool dirty = !rig.view.platform->dirtyRects(hwnd).empty();
            const auto from = std::chrono::steady_clock::now();
            rig.view.platform->dispatchPending();
            if (dirty) {
                ++paints;
                paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
            }
            ++frames;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["quotes_per_s"] = static_cast<double>(rig.sim->push().pushedQuotes() - pushedBefore) / seconds;
    state.counters["4104_per_frame"] = static_cast<double>(heard.count) / static_cast<double>(frames);
    state.counters["paints_per_frame"] = static_cast<double>(paints) / static_cast<double>(frames);
    state.counters["paint_ms_per_painted_frame"] = paints ? 1000 * paintSeconds / static_cast<double>(paints) : 0;
    state.SetLabel(std::to_string(rig.view.sheet->getRegKeys().size()) + " instruments registered");
}
BENCHMARK(BM_SheetLiveQuotesAt60Fps)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
