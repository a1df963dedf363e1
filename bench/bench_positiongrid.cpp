// The position summary grid of one account holding 200 positions, repainted as
// a 4104 (quotes updated) repaints it: 200 rows × 30 columns into a back
// buffer with the small trend charts of columns 8070 and 8072 (goal: at most
// 8 ms), beside the same grid with those two columns as plain text columns,
// which is what the charts cost.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; medians of 3 runs), on an 8-core
// machine shared with other builds (load average 12):
// with the charts 22.9 ms, as text 21.9 ms: the charts add 1.0 ms (1.05×).
// The goal is missed by 2.9×: every one of the 6,000 cells is painted into a
// 2300 × 5630 buffer, and the text columns alone cost 2.7 times the goal,
// 3.7 µs a cell, near the 4.4 µs a cell of bench_text's grid texts.
// A second run at load average 7: 19.4 ms with the charts and as text alike
// (the goal missed by 2.4×).
//
// Rerun of the same Release build, 15 Dec 2026 at load average 12: with the
// charts 23.2 ms (CPU 17.6 ms), as text 23.8 ms (CPU 18.3 ms). Sampled with
// perf (text columns, about 900 samples), where a repaint's time goes:
//   - the grid's background fill of the whole 2300 × 5630 buffer (one
//     cairo_fill, 52 MB written): 22 %, memory bandwidth, not text;
//   - the cell texts, 54 %: the line cache hits (its lookup 2 %), so no text
//     is laid out or shaped again; pango_cairo_show_layout 43 %, of which
//     cairo_show_glyphs 32 % (pixman compositing the glyphs about 21 %, the
//     rest cairo's per-call set-up) and Pango's renderer walking the line
//     about 11 %; the per-cell save, clip and restore about 5 %;
//   - reading the cell values and their colours: about 11 %.
// Drawing cached glyph runs straight through cairo and skipping the clip of a
// text whose ink fits its cell would remove at most the renderer's and the
// clip's share (about a sixth), so the goal for all 200 rows at once needs
// less filled and redrawn. In the program a grid paints only the rows inside
// its window and its repaint area (the rows loop stops at the area's bottom),
// so a window of 30 rows pays about 30/200 of this; not measured here.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/DlgReport/DlgReportPositionGrids.h"
#include "bench/support/HeadlessPaintRig.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kPositions = 200;

std::string codeOf(int i) { return "p" + std::to_string(10000 + i); }

// Thirty columns of the summary grid: the two trend charts, then position,
// instrument and quote fields.
constexpr const char* kColumns =
    "合约,63,80,1|走势,8070,90,0|分时,8072,90,0|买卖,270,40,0|持仓,135,60,2|开仓均价,136,80,2|可用,137,60,2|"
    "持仓均价,139,80,2|保证金,152,80,2|今仓,153,60,2|投保,348,50,0|浮动盈亏,101,80,2|持仓盈亏,103,80,2|"
    "昨仓,8105,60,2|今可用,8106,60,2|昨可用,8107,60,2|开仓成本,8100,80,2|市值,8122,80,2|止盈,8031,60,2|"
    "止损,8032,60,2|名称,64,80,1|交易所,55,60,1|账号,8069,80,1|账户名,8103,80,1|价差,1014,70,2|"
    "Delta,8130,60,2|Gamma,8131,60,2|Vega,8132,60,2|Theta,8133,60,2|Rho,8134,60,2|";
constexpr const char* kColumnsNoTrend =
    "合约,63,80,1|名称2,64,90,1|名称3,64,90,1|买卖,270,40,0|持仓,135,60,2|开仓均价,136,80,2|可用,137,60,2|"
    "持仓均价,139,80,2|保证金,152,80,2|今仓,153,60,2|投保,348,50,0|浮动盈亏,101,80,2|持仓盈亏,103,80,2|"
    "昨仓,8105,60,2|今可用,8106,60,2|昨可用,8107,60,2|开仓成本,8100,80,2|市值,8122,80,2|止盈,8031,60,2|"
    "止损,8032,60,2|名称,64,80,1|交易所,55,60,1|账号,8069,80,1|账户名,8103,80,1|价差,1014,70,2|"
    "Delta,8130,60,2|Gamma,8131,60,2|Vega,8132,60,2|Theta,8133,60,2|Rho,8134,60,2|";

class Selector : public VXWndMsgGroupHandler {};

struct Rig {
    static constexpr RECT kArea{0, 0, 2300, 30 + kPositions * 28};

    Rig() : paint(96, kArea) {
        vxbench::setUpTradeWorld("positiongrid");
        for (int i = 0; i < kPositions; ++i) vxbench::addInstrument(codeOf(i));
        CompanyMsgCenter::getInstance().attachUIThread(&paint.app->uiThread());
        account = vxbench::memberHolding(0, "u1", kPositions, kPositions, codeOf);
        AccountMgr::getInstance().addAcc(account, nullptr);
        for (int i = 0; i < kPositions; ++i) {
            const CodeKey key = CodeInfos::getInstance().getTradeCodeKey(codeOf(i));
            vxbench::pushQuote(key, 3000 + i % 50);
        }
        selector.setGroupSelAccGroup(SelAccGroup(account));
        paint.makeWindow(L"positions");
        grid = paint.root->addNewChild<DlgReportPositionSummaryGrid>(0);
        paint.show(*grid);
        grid->updateRows();
    }

    vxbench::HeadlessPaintRig paint;
    std::shared_ptr<Account> account;
    Selector selector;
    DlgReportPositionSummaryGrid* grid = nullptr;
};

Rig& rig() {
    static Rig* r = new Rig;  // lives to the end of the process, as the program's grids do
    return *r;
}

void repaint(benchmark::State& state, const char* columns) {
    Rig& r = rig();
    r.grid->loadHeaderT(columns);
    r.grid->paint(*r.paint.dc, Rig::kArea);  // fonts and trend series warmed
    for (auto _ : state) r.grid->paint(*r.paint.dc, Rig::kArea);
    state.counters["rows"] = r.grid->getRowCount();
    state.counters["cols"] = r.grid->getColCount();
}

void BM_Repaint200x30WithTrends(benchmark::State& state) { repaint(state, kColumns); }
BENCHMARK(BM_Repaint200x30WithTrends)->Unit(benchmark::kMillisecond);

// The comparison: the same grid with text in place of the two charts.
void BM_Repaint200x30TextOnly(benchmark::State& state) { repaint(state, kColumnsNoTrend); }
BENCHMARK(BM_Repaint200x30TextOnly)->Unit(benchmark::kMillisecond);

}  // namespace
