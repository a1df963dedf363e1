// Repainting the quote grid: the 40 × 20 board painted whole into a 1600 × 900 back
// buffer at 96 and 144 DPI (goal: at most 8 ms), beside the repaint of only the cells
// one quote update (message 4104) changed: the moving fields of the rows it touched,
// each painted under its own clip as the window's invalidated rects would be.
// Each runs twice: with the gallery's {fmt} texts and fixed colours, and with the
// trade grids' value texts and the theme's up/down colours; the whole repaint a
// third time with the value texts and a main-contract mark behind every code
// of a main or second main contract (two rows in three), as the quote sheet
// draws it.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 19):
// the whole grid at 96 / 144 DPI: {fmt} texts 2.00 / 1.11 ms, value texts
// 2.03 / 1.06 ms, value texts and marks 2.05 / 1.88 ms (goal met, 4× under it;
// the same buffer holds fewer rows at 144 DPI); the changed cells of one
// update (63 / 35 cells) 0.58 / 0.32 ms with {fmt} texts and 0.56 / 0.31 ms
// with value texts: 3.5× less than the whole grid.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <cairo.h>

#include "Halvane/Controls/PainterEx.h"
#include "Halvane/Controls/Themes.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "bench/support/HeadlessPaintRig.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "tools/gallery/GalleryPages.h"
#include "tools/gallery/QuoteGrid.h"

namespace {


// The board drawn as the trade grids draw their cells: the shared value texts
// into a stack buffer and the theme's colours against the previous close.
class TradeTextGrid : public gallery::QuoteGrid {
public:
    TradeTextGrid(VXUIBase* parent, const gallery::QuoteBoard* board) : QuoteGrid(parent, board), m_board(board) {}

    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override {
        namespace G = gallery;
        const gallery::QuoteRow& q = m_board->rows().at(row.row);
        const int32_t field = fieldOf(cell.col);
        const auto decimals = static_cast<uint8_t>(q.decimals);
        wchar_t buf[FieldStyle::kBufChars];
        const wchar_t* text = buf;
        uint32_t color = tradeThemeColors().neutral;
        auto price = [&](double v, bool toned) {
            if (toned) getCompareColor(v, q.prevClose, color);
            return toTextValueFixed(v, decimals, buf);
        };
        switch (field) {
        case G::Code: text = q.code.c_str(); break;
        case G::Name: text = q.name.c_str(); break;
        case G::Last: text = price(q.last, true); break;
        case G::Change: text = toTextValueFixed(q.last - q.prevClose, decimals, buf); getValueColor(q.last - q.prevClose, color); break;
        case G::ChangePct: text = toTextValueFixed(100 * (q.last - q.prevClose) / q.prevClose, 2, buf); getValueColor(q.last - q.prevClose, color); break;
        case G::Volume: text = toTextInt(static_cast<uint32_t>(q.volume), buf); break;
        case G::OpenInterest: text = toTextInt(static_cast<uint32_t>(q.openInterest), buf); break;
        case G::Bid: text = price(q.bid, true); break;
        case G::BidVol: text = toTextIntOrDash(static_cast<uint32_t>(q.bidVolume), buf); break;
        case G::Ask: text = price(q.ask, true); break;
        case G::AskVol: text = toTextIntOrDash(static_cast<uint32_t>(q.askVolume), buf); break;
        case G::Open: text = price(q.open, true); break;
        case G::High: text = price(q.high, true); break;
        case G::Low: text = price(q.low, true); break;
        case G::PrevClose: text = price(q.prevClose, false); break;
        case G::Spread: text = price(q.ask - q.bid, false); break;
        case G::Amount: text = toTextValueFixed(q.last * static_cast<double>(q.volume) / 10'000, 0, buf); break;
        case G::UpperLimit: text = price(q.prevClose * 1.07, false); break;
        case G::LowerLimit: text = price(q.prevClose * 0.93, false); break;
        default: text = price(q.tick, false); break;
        }
        const VXColor old = dc.setTextColor(VXColor::fromUInt(color));
        RECT r = cell.contentRect;
        dc.drawTextW(text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (field <= G::Name ? DT_LEFT : DT_RIGHT));
        dc.setTextColor(old);
    }

private:
    const gallery::QuoteBoard* m_board;
};

// The same with the main-contract mark behind the code.
class MarkedTextGrid : public TradeTextGrid {
public:
    MarkedTextGrid(VXUIBase* parent, const gallery::QuoteBoard* board) : TradeTextGrid(parent, board), m_board(board) {}

    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override {
        TradeTextGrid::drawItem1(dc, row, cell);
        if (fieldOf(cell.col) != gallery::Code) return;
        const auto kind = static_cast<uint8_t>(row.row % 3);
        if (kind == kMarkNone) return;
        const int dpi = getWnd() ? getWnd()->getDpiX() : 96;
        drawMaster(dc, m_board->rows().at(row.row).code.c_str(), cell.contentRect, 1, m_markFont.getFont(dpi), kind);
    }

private:
    const gallery::QuoteBoard* m_board;
    VXFont m_markFont{L"黑体", 10, 400};
};

// A headless window at a DPI holding the grid at 1600 × 900, and a back buffer.
struct GridRig : vxbench::HeadlessPaintRig {
    // mode 0 {fmt} texts, 1 value texts, 2 value texts and marks.
    GridRig(uint32_t dpi, int mode) : HeadlessPaintRig(dpi) {
        // The marks take their colours from the application theme; the grid
        // keeps the gallery's toolkit theme in every mode.
        gallery::installTheme(*app);
        makeWindow(L"grid");
        if (mode == 2) {
            grid = root->addNewChild<MarkedTextGrid>(nullptr, &board);
        } else if (mode == 1) {
            grid = root->addNewChild<TradeTextGrid>(nullptr, &board);
        } else {
            grid = root->addNewChild<gallery::QuoteGrid>(nullptr, &board);
        }
        show(*grid);
    }
    ~GridRig() { destroyWindow(); }  // the grid paints from the board
    void paintAll() { grid->paint(*dc, kArea); }
    // The cells of the fields a quote moves, in the rows the update touched.
    int paintChanged(const std::vector<int32_t>& rows) {
        int cells = 0;
        for (int32_t row : rows) {
            if (!grid->isRowVisible(row)) continue;
            for (int32_t col = 0; col < grid->getColCount(); ++col) {
                bool moving = false;
                for (int32_t f : gallery::QuoteGrid::movingFields()) moving |= f == grid->fieldOf(col);
                if (!moving) continue;
                const RECT cell = intersectRect(grid->getCellRect(row, col), grid->getRowsRect());
                if (isRectEmpty(cell)) continue;
                grid->paint(*dc, cell);
                ++cells;
            }
        }
        return cells;
    }

    gallery::QuoteBoard board;
    gallery::QuoteGrid* grid = nullptr;
};

std::string labelOf(const benchmark::State& state) {
    static const char* const kModes[] = {"{fmt} texts", "value texts", "value texts and marks"};
    return std::to_string(state.range(0)) + " dpi, " + kModes[state.range(1)];
}

void BM_GridFullRepaint(benchmark::State& state) {
    GridRig rig(static_cast<uint32_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        rig.board.step();
        rig.paintAll();
        cairo_surface_flush(rig.surface);
    }
    state.SetLabel(labelOf(state) + ", whole grid");
}
BENCHMARK(BM_GridFullRepaint)->ArgsProduct({{96, 144}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_GridChangedCellsRepaint(benchmark::State& state) {
    GridRig rig(static_cast<uint32_t>(state.range(0)), static_cast<int>(state.range(1)));
    int64_t cells = 0;
    for (auto _ : state) {
        const std::vector<int32_t> rows = rig.board.step();
        cells += rig.paintChanged(rows);
        cairo_surface_flush(rig.surface);
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
    state.SetLabel(labelOf(state) + ", changed cells of one update");
}
BENCHMARK(BM_GridChangedCellsRepaint)->ArgsProduct({{96, 144}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
