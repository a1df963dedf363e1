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
//
// Those runs drew no chart: the instruments had no trend series (nor the
// quote keys trends are kept under), so the chart cells stayed empty and the
// charts' 1.0 ms was the two columns' text and noise. Each instrument is now
// linked to a quote key and holds two hours of a day's trend.
//
// BM_PanelRepaintOn4104 is what the program runs: the grid fills the client
// of a maximised 1920 × 1080 main window (2880 × 1620 at 144 DPI: the same 38
// rows and 28 of the 30 columns show); it hears the 4104 (its whole rect
// invalidated), and the window's WM_PAINT draws the invalid area into the
// window's back buffer, the rows loop stopping at the area's bottom, then
// copies the buffer to the screen. The chart columns as text; the charts; and
// the charts all drawn anew, as when every shown instrument's trend moved
// since the last repaint (the kept pictures dropped before each repaint).
// Release figures, 15 Dec 2026, medians of 3 runs at load average 15 to 17:
//                                   96 dpi    144 dpi
//   as text                         3.0 ms     4.9 ms
//   charts, before the cut below    6.6 ms    10.9 ms
//   charts                          3.2 ms     5.1 ms
//   charts drawn anew               6.2 ms    10.9 ms
// The goal is met but where every shown trend moved at 144 DPI (1.4×). A
// chart was a cairo stroke of the day's points, 40 to 80 µs each, half the
// repaint: the cut keeps each chart cell's pixels before and after it was
// drawn (QuoteUI/MiniTrendCache) and copies them back while the cell holds
// the same pixels and the trend is the same series in the same colours, so
// only a trend that moved is stroked again. The rest at 144 DPI (perf, no
// chart drawn): the copy of the 18.7 MB back buffer to the screen 35 %, the
// grid's background fill of its whole rect 24 %, the cell texts about 25 %.
// The 200 × 30 cases in the same runs, now with the charts drawn once and
// copied after: with the charts 18.7 ms, as text 17.5 ms.
// Release (clang 14 -O2, no sanitizers), 17 Dec 2026, one run under Xvfb at
// load average 34 (other builds), wall / CPU ms:
//   200 × 30 into one buffer: with the charts 38.0 / 20.8, as text 28.2 / 19.6;
//   the panel on 4104 (38 rows, 28 columns show):
//                           96 dpi         144 dpi
//     as text               11.1 / 6.9     9.3 / 5.8
//     charts                10.8 / 4.6     15.5 / 8.7
//     charts drawn anew     33.6 / 14.2    52.1 / 20.4
// The CPU figures are the ones to read on a machine this loaded (the wall
// times wait for a processor). The 8 ms aim is not met for 200 × 30 drawn
// whole: 2.5 times it in CPU, as in the runs above (the whole-buffer fill
// and the cell texts, no change since). The panel as the program draws it
// meets it in CPU at 96 dpi, at 144 dpi with the charts is at it (8.7), and
// misses it where every shown chart is drawn anew (14 and 20 ms).
// Rerun, 17 Dec 2026 (same kind of build, under Xvfb, load average 27 to
// 40), wall / CPU ms: 200 × 30 with the charts 33.6 / 25.5, as text 36.4 /
// 28.1; the panel on 4104: charts 7.2 / 6.0 (96 dpi) and 12.5 / 8.9 (144
// dpi), drawn anew 13.8 / 10.0 and 22.2 / 14.6, as text 11.4 / 5.9 and
// 16.1 / 8.6. Not met: 200 × 30 is 3.2 to 3.5 times the 8 ms aim in CPU. A
// perf profile of the 200 × 30 text case: pixman 44 % of the samples, most of
// it one solid-fill loop (about a third of all samples), cairo 12 %, the
// grid's own code 10 %, Pango 4 %. The fill is the grid's background over
// its whole rect (VXGridViewHeaderT::onPaint), 52 MB written into a 2300 ×
// 5630 buffer each time; the themes' list styles give even rows no colour of
// their own, so that fill is what those rows show, and only the odd rows of a
// zebra style fill again. Cutting the fill means drawing less than the whole
// buffer (keeping the pixels of rows that did not change); the text is the
// rest (glyph compositing and cairo's per-call set-up). Nothing changed here.
//
// 17 Dec 2026, Release (gcc 12 -O3), under Xvfb, one core (taskset -c 7).
// The whole 200 × 30 grid is now drawn at 144 DPI too (3450 × 8445, its own
// window on the 144 DPI monitor). Before the cut below, at load average 8 to
// 11, CPU ms: 96 dpi with the charts 17.8, as text 16.4; 144 dpi 23.2 and
// 21.5. perf of the text case: the cell texts 57 % (Pango's renderer walking
// each line 14, cairo's per-call set-up 14, the glyphs' compositing 21, the
// per-cell save, clip and restore 6), the background fill 15 %, reading the
// cell values 16 %.
// The cut: a line of the line cache keeps its glyphs (VXLineGlyphs: Pango's
// positions, worked out as its cairo renderer works them out, and the pixels
// the line touches, found by drawing it once into a mask), and a cell whose
// ink lies inside its rectangle is drawn by one cairo_show_glyphs per run,
// without Pango's renderer, the save and the clip, in a source left set for
// the next cell of the same colour. The pixels are the same: the picture
// tests pass unchanged. CPU ms:
//                               96 dpi               144 dpi
//                          charts    text        charts    text
//   load 8 to 11, before (medians of 3)
//                           17.8     16.4         23.2     21.5
//   the same load, an earlier form of the cut (runs in fallback fonts still
//   drawn by Pango, the source restored after each cell), one run
//                           11.9     12.0         18.6     17.4
//   load 11 to 28, the two builds run in turns, medians of 3 (2 to 4 runs)
//     before              25.3-27.7  24.9-27.0  35.5-39.8  33.2-38.6
//     after               18.7-22.2  18.8-19.7  30.8-32.2  29.1-29.5
// About a quarter less; the 8 ms aim is still missed, by 1.5 times at 96 dpi
// and 2.2 times at 144 dpi on the quiet figures. What is left (perf, 96 dpi,
// text): the glyphs' compositing in pixman 23 % and cairo's set-up of each
// cairo_show_glyphs 14 % (one call a cell), the background fill of the whole
// buffer 20 % (52 MB at 96 dpi, 117 MB at 144: memory bandwidth), reading the
// cell values 19 % (per cell: the account looked up, the quote found, a 1 KB
// VXCellValue cleared). The panel on 4104 draws its cells the same way and is
// no slower; in the same loaded runs (before / after, 96 dpi then 144):
// charts 5.3-5.8 / 4.2-4.4 and 7.4-8.8 / 6.3-6.8, charts drawn anew 9.8-10.3
// / 8.1-8.7 and 14.5-15.4 / 12.9, as text 5.0-5.2 / 3.0-3.6 and 6.9-7.5 /
// 4.8-5.9.
//
// BM_WholeBufferFillAlone is the floor under the whole-grid cases: the
// grid's background fill of the same buffer alone (52 MB at 96 dpi, 117 MB
// at 144). 17 Dec 2026, Release (gcc 12 -O3), load average 28 to 31, six
// runs, CPU ms: the fill 1.75-2.82 at 96 dpi and 4.63-6.55 at 144; the
// whole grid 12.7-23.7 (charts; 15.7 but once) and 12.7-14.9 (text) at 96
// dpi, 22.5-25.9 and 20.0-23.7 at 144. A plain memset of 117 MB on this machine took
// 14.6-15.3 ms of wall time at load 20 (a probe, not kept). So at 144 dpi
// writing every pixel once costs most of the 8 ms aim before any text is
// drawn, and a single paint of the whole buffer cannot meet it on this
// machine; at 96 dpi the text, not the fill, is what exceeds the aim (about
// 11-13 ms of it). These runs also no longer write an assertion record per
// futures row's Greek cell (1,000 calls a repaint before).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "Platform/UI/UIPlatform.h"
#include "QuoteUI/MiniTrendCache.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/DlgReport/DlgReportPositionGrids.h"
#include "VXQuotation/Trend/TrendDatas.h"
#include "bench/support/HeadlessPaintRig.h"
#include "bench/support/TradeWorld.h"

namespace {

constexpr int kPositions = 200;

std::string codeOf(int i) { return "p" + std::to_string(10000 + i); }

// The instruments' quote market: their trends are kept under its keys.
constexpr int32_t kQuoteMarket = 1;

// Two hours of a 225-minute day so far, a close a minute drifting over some
// 40 ticks with small swings, as the trend reply stores it: what the two
// chart columns draw.
void addDayTrend(const CodeKey& key, double around) {
    auto day = std::make_shared<DayTrendData>(DayTrendData::kTrendTypeDay, key.getVXCodeKey(), 1, 225);
    day->tradingDay = TradeDates::getInstance().getLocalTradingDayNow();
    day->preClose = around;
    const double phase = around / 7;
    for (int i = 0; i < 120; ++i) {
        const double close = around + std::round(15 * std::sin(i / 20.0 + phase) + 4 * std::sin(i / 3.0));
        TrendData bar;
        bar.date = day->tradingDay;
        bar.time = static_cast<int16_t>(900 + i / 60 * 100 + i % 60);
        bar.close = close;
        bar.volume = i;
        day->appendRow(bar);
    }
    TrendDatasManager::getInstance().addDayTrendDatas(key.getVXCodeKey(), day, 0);
}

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

// A maximised 1920 × 1080 main window whose position panel is as large as it
// can be: the grid fills the client. At 144 DPI the same window is 1.5 times
// as many pixels each way, so the same rows and columns show.
struct Panel {
    explicit Panel(RECT screen) : wnd(L"position panel", 0u, &root) {
        grid = root.addNewChild<DlgReportPositionSummaryGrid>(0);
        wnd.show(nullptr, screen, 0);
        RECT client{};
        UIPlatform::get().getClientRect(wnd.getHWND(), &client);
        root.setRect(client);
        grid->setRect(client);
        grid->updateRows();
    }

    // A 4104 as the hub hands it to the grid (which invalidates its rect),
    // then the WM_PAINT that follows: the window paints the invalid area into
    // its back buffer and copies that to the screen.
    void quotesUpdated() {
        grid->onUserWndMsg(kMsgQuotesUpdated, nullptr);
        UIPlatform::get().updateWindow(wnd.getHWND());
    }

    VXUIBase root;
    VXWnd wnd;
    DlgReportPositionSummaryGrid* grid = nullptr;
};

// The whole grid drawn at 144 DPI: a window on the 144 DPI monitor as large
// as the 200 rows and 30 columns at 1.5 times the size, and a buffer of it.
struct Whole144 {
    static constexpr RECT kArea{0, 0, 2300 * 3 / 2, (30 + kPositions * 28) * 3 / 2};
    static constexpr RECT kScreen{2300, 0, 2300 + kArea.right, kArea.bottom};

    Whole144() : wnd(L"positions 144", 0u, &root) {
        grid = root.addNewChild<DlgReportPositionSummaryGrid>(0);
        wnd.show(nullptr, kScreen, 0);
        root.setRect(kArea);
        grid->setRect(kArea);
        grid->updateRows();
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kArea.right, kArea.bottom);
        cr = cairo_create(surface);
        dc = std::make_unique<VXDC>(cr);
    }
    ~Whole144() {
        dc.reset();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    VXUIBase root;
    VXWnd wnd;
    DlgReportPositionSummaryGrid* grid = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::unique_ptr<VXDC> dc;
};

struct Rig {
    static constexpr RECT kArea{0, 0, 2300, 30 + kPositions * 28};
    // The 144 DPI panel's monitor lies right of the primary one.
    static constexpr RECT kPanel96{0, 0, 1920, 1080};
    static constexpr RECT kPanel144{2300, 0, 2300 + 2880, 1620};

    Rig() : paint(96, kArea) {
        paint.platform->setMonitors({{{0, 0, 2300, kArea.bottom + 40}, {0, 0, 2300, kArea.bottom}, 96, true},
                                     {{2300, 0, 2300 + 3450, Whole144::kArea.bottom + 40},
                                      {2300, 0, 2300 + 3450, Whole144::kArea.bottom},
                                      144,
                                      false}});
        vxbench::setUpTradeWorld("positiongrid");
        for (int i = 0; i < kPositions; ++i) vxbench::addInstrument(codeOf(i), CT_FUTURE, kQuoteMarket);
        CompanyMsgCenter::getInstance().attachUIThread(&paint.app->uiThread());
        account = vxbench::memberHolding(0, "u1", kPositions, kPositions, codeOf);
        AccountMgr::getInstance().addAcc(account, nullptr);
        for (int i = 0; i < kPositions; ++i) {
            const CodeKey key = CodeInfos::getInstance().getTradeCodeKey(codeOf(i));
            vxbench::pushQuote(key, 3000 + i % 50);
            addDayTrend(key, 3000 + i % 50);
        }
        selector.setGroupSelAccGroup(SelAccGroup(account));
        paint.makeWindow(L"positions");
        grid = paint.root->addNewChild<DlgReportPositionSummaryGrid>(0);
        paint.show(*grid);
        grid->updateRows();
        panel96 = std::make_unique<Panel>(kPanel96);
        // The program runs at one DPI, the system's: the 144 DPI window is made
        // as it would be on a 144 DPI desktop.
        paint.platform->setSystemDpi(144);
        panel144 = std::make_unique<Panel>(kPanel144);
        whole144 = std::make_unique<Whole144>();
        paint.platform->setSystemDpi(96);
    }

    vxbench::HeadlessPaintRig paint;
    std::shared_ptr<Account> account;
    Selector selector;
    DlgReportPositionSummaryGrid* grid = nullptr;
    std::unique_ptr<Panel> panel96, panel144;
    std::unique_ptr<Whole144> whole144;
};

Rig& rig() {
    static Rig* r = new Rig;  // lives to the end of the process, as the program's grids do
    return *r;
}

// Arg: DPI, 96 or 144.
void repaint(benchmark::State& state, const char* columns) {
    Rig& r = rig();
    const bool at144 = state.range(0) == 144;
    DlgReportPositionSummaryGrid& grid = at144 ? *r.whole144->grid : *r.grid;
    VXDC& dc = at144 ? *r.whole144->dc : *r.paint.dc;
    const RECT area = at144 ? Whole144::kArea : Rig::kArea;
    grid.loadHeaderT(columns);
    grid.paint(dc, area);  // fonts and trend series warmed
    for (auto _ : state) grid.paint(dc, area);
    state.counters["rows"] = grid.getRowCount();
    state.counters["cols"] = grid.getColCount();
    state.SetLabel(std::to_string(grid.getWnd()->getDpiX()) + " dpi, " + std::to_string(rectWidth(area)) + " x " +
                   std::to_string(rectHeight(area)));
}

void BM_Repaint200x30WithTrends(benchmark::State& state) { repaint(state, kColumns); }
BENCHMARK(BM_Repaint200x30WithTrends)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

// The comparison: the same grid with text in place of the two charts.
void BM_Repaint200x30TextOnly(benchmark::State& state) { repaint(state, kColumnsNoTrend); }
BENCHMARK(BM_Repaint200x30TextOnly)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

// The floor under the whole-grid figures: the grid's background fill of the
// same buffer alone, as its paint starts (one cairo_fill of the list style's
// colour over the grid's rect). A paint that writes every pixel of the
// buffer cannot take less than this.
void BM_WholeBufferFillAlone(benchmark::State& state) {
    Rig& r = rig();
    const bool at144 = state.range(0) == 144;
    DlgReportPositionSummaryGrid& grid = at144 ? *r.whole144->grid : *r.grid;
    VXDC& dc = at144 ? *r.whole144->dc : *r.paint.dc;
    const RECT area = at144 ? Whole144::kArea : Rig::kArea;
    const ListViewStyle* style = grid.listStyle();
    if (!style || style->background.isNone()) {
        state.SkipWithError("the grid's style has no background");
        return;
    }
    for (auto _ : state) dc.fillRectA(grid.getRect(), style->background);
    state.counters["MB"] = 4.0 * rectWidth(area) * rectHeight(area) / 1e6;
}
BENCHMARK(BM_WholeBufferFillAlone)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

// What the program does: the panel's grid hears a 4104 and its window paints,
// drawing only the rows and columns that show. Args: DPI; 0 the charts'
// columns as text, 1 the charts (their pictures kept from the last repaint:
// no trend moved), 2 every chart drawn anew (every shown trend moved: the
// pictures are dropped before each repaint).
void BM_PanelRepaintOn4104(benchmark::State& state) {
    static const char* const kKinds[] = {", as text", ", charts", ", charts drawn anew"};
    Rig& r = rig();
    Panel& panel = state.range(0) == 144 ? *r.panel144 : *r.panel96;
    const int64_t kind = state.range(1);
    panel.grid->loadHeaderT(kind ? kColumns : kColumnsNoTrend);
    // The headless platform paints the topmost dirty window first: the other
    // windows here paint no other way, so their pending paints are dropped.
    for (HWND h : UIPlatform::get().zOrder())
        if (h != panel.wnd.getHWND()) UIPlatform::get().validateRect(h);
    panel.quotesUpdated();  // fonts and trend pictures warmed
    if (!r.paint.platform->dirtyRects(panel.wnd.getHWND()).empty()) {
        state.SkipWithError("the panel's window was not painted");
        return;
    }
    for (auto _ : state) {
        if (kind == 2) MiniTrendCache::ui().clear();
        panel.quotesUpdated();
    }
    DlgReportPositionSummaryGrid& g = *panel.grid;
    const RECT rows = g.getRowsRect();
    int32_t cols = 0;
    for (int32_t c = g.getGridFirstCol(), x = rows.left; c < g.getColCount() && x < rows.right; ++c, ++cols)
        x += g.getColWidthPx(c);
    state.counters["rows"] = (rectHeight(rows) + g.getRowHeight(0) - 1) / g.getRowHeight(0);
    state.counters["cols"] = cols;
    state.SetLabel(std::to_string(panel.wnd.getDpiX()) + " dpi, " + std::to_string(rectWidth(g.getRect())) + " x " +
                   std::to_string(rectHeight(g.getRect())) + kKinds[kind]);
}
BENCHMARK(BM_PanelRepaintOn4104)->ArgsProduct({{96, 144}, {1, 2, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
