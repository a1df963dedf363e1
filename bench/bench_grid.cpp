// Repainting the quote grid: the 40 × 20 board painted whole into a 1600 × 900 back
// buffer at 96 and 144 DPI (goal: at most 8 ms), beside the repaint of only the cells
// one quote update (message 4104) changed: the moving fields of the rows it touched,
// each painted under its own clip as the window's invalidated rects would be.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <cairo.h>

#include "Platform/UI/HeadlessPlatform.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "tools/gallery/GalleryPages.h"
#include "tools/gallery/QuoteGrid.h"

namespace {

class BenchApp : public VXAppBase {};

// A headless window at a DPI holding the grid at 1600 × 900, and a back buffer.
struct GridRig {
    explicit GridRig(uint32_t dpi) {
        auto p = std::make_unique<HeadlessPlatform>();
        p->setSystemDpi(dpi);
        p->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        UIPlatform::install(std::move(p));
        app = std::make_unique<BenchApp>();
        app->init();
        gallery::installTheme(*app);
        root = std::make_unique<VXUIBase>();
        wnd = std::make_unique<VXWnd>(L"grid", 0u, root.get());
        grid = root->addNewChild<gallery::QuoteGrid>(nullptr, &board);
        wnd->show(nullptr, RECT{0, 0, 1600, 900}, 0);
        root->setRect(kArea);
        grid->setRect(kArea);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1600, 900);
        cr = cairo_create(surface);
        dc = std::make_unique<VXDC>(cr);
    }
    ~GridRig() {
        dc.reset();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        wnd->destroyWnd();
        wnd.reset();
        root.reset();
        app.reset();
        UIPlatform::install(nullptr);
    }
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

    static constexpr RECT kArea{0, 0, 1600, 900};
    gallery::QuoteBoard board;
    std::unique_ptr<BenchApp> app;
    std::unique_ptr<VXUIBase> root;
    std::unique_ptr<VXWnd> wnd;
    gallery::QuoteGrid* grid = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::unique_ptr<VXDC> dc;
};

void BM_GridFullRepaint(benchmark::State& state) {
    GridRig rig(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        rig.board.step();
        rig.paintAll();
        cairo_surface_flush(rig.surface);
    }
    state.SetLabel(std::to_string(state.range(0)) + " dpi, whole grid");
}
BENCHMARK(BM_GridFullRepaint)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

void BM_GridChangedCellsRepaint(benchmark::State& state) {
    GridRig rig(static_cast<uint32_t>(state.range(0)));
    int64_t cells = 0;
    for (auto _ : state) {
        const std::vector<int32_t> rows = rig.board.step();
        cells += rig.paintChanged(rows);
        cairo_surface_flush(rig.surface);
    }
    state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
    state.SetLabel(std::to_string(state.range(0)) + " dpi, changed cells of one update");
}
BENCHMARK(BM_GridChangedCellsRepaint)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

}  // namespace
