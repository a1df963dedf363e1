// The kept mini trends: a cell painted from the cache holds the pixels drawing
// gives and allocates nothing, a new series, look or background is drawn
// anew, a cell the clip cuts is drawn and not kept, and the cache stays within
// its bound. This program counts its allocations (CountingNew).

#include "QuoteUI/MiniTrendCache.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "QuoteUI/QuoteUI.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXQuotation/Trend/TrendSeries.h"
#include "tests/support/CountingNew.h"

namespace {

std::shared_ptr<const TrendSeries> walk(int points, int swing) {
    auto s = std::make_shared<TrendSeries>();
    for (int i = 0; i < points; ++i) {
        TrendData bar;
        bar.close = 100 + (i * 7 % swing);
        s->emplace_back(bar, 1);
    }
    return s;
}

// A key of its own: keys name instruments by identity, as the catalogue's do.
CodeKey instrument(const std::string& code) { return CodeKey(std::make_shared<VXCodeKey>(1, code)); }

// A 120 × 40 image on a light background, the trend in the cell (10, 8)–(96, 32).
class Canvas {
public:
    static constexpr RECT kCell{10, 8, 96, 32};
    Canvas() : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 40)), m_cr(cairo_create(m_surface)) {
        fill(0.98);
    }
    void fill(double grey) {
        cairo_set_source_rgb(m_cr, grey, grey, grey - 0.01);
        cairo_paint(m_cr);
    }
    ~Canvas() {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    cairo_t* cr() { return m_cr; }
    bool samePixels(Canvas& other) {
        cairo_surface_flush(m_surface);
        cairo_surface_flush(other.m_surface);
        const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(m_surface)) * 40;
        return std::memcmp(cairo_image_surface_get_data(m_surface), cairo_image_surface_get_data(other.m_surface),
                           bytes) == 0;
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

void drawWalk(VXDC& dc, const RECT& cell, const TrendSeries& s) {
    // The reference crosses the line, so the two strokes overlap.
    drawTrend(dc, cell, VXColor(220, 40, 40), s, 0, 225, 103, true);
}

TEST(MiniTrendCache, APictureFromTheCacheIsTheTrendDrawnStraight) {
    const auto series = walk(120, 9);
    Canvas straight, drawn, copied;
    {
        VXDC dc(straight.cr());
        drawWalk(dc, Canvas::kCell, *series);
    }
    MiniTrendCache cache;
    const MiniTrendCache::Look look{series, false, 1, 2};
    int paints = 0;
    auto paint = [&](VXDC& dc, const RECT& cell) {
        ++paints;
        drawWalk(dc, cell, *series);
    };
    const CodeKey key = instrument("m2509");
    for (Canvas* canvas : {&drawn, &copied}) {
        VXDC dc(canvas->cr());
        cache.draw(dc, Canvas::kCell, key, look, paint);
    }
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(drawn.samePixels(straight));
    EXPECT_TRUE(copied.samePixels(straight));
}

// A steady repaint allocates nothing: the copy reuses the kept pixels and the
// lookup builds its key in place.
TEST(MiniTrendCache, ACopiedCellAllocatesNothing) {
    const auto series = walk(120, 9);
    const CodeKey key = instrument("m2509");
    const MiniTrendCache::Look look{series, false, 1, 2};
    MiniTrendCache cache;
    Canvas canvas;
    VXDC dc(canvas.cr());
    auto paint = [&](VXDC& target, const RECT& cell) { drawWalk(target, cell, *series); };
    cache.draw(dc, Canvas::kCell, key, look, paint);
    canvas.fill(0.98);
    vxtest::AllocationCount count;
    cache.draw(dc, Canvas::kCell, key, look, paint);
    EXPECT_EQ(count.count(), 0u);
}

// Each thing the pixels depend on: a swapped-in series, the colours, the
// variant, the cell's size and what the cell held before; another instrument
// has its own entry.
TEST(MiniTrendCache, AnotherSeriesLookSizeOrBackgroundIsDrawnAnew) {
    const auto series = walk(60, 9);
    const CodeKey key = instrument("m2509");
    const MiniTrendCache::Look base{series, false, 1, 2};
    struct Case {
        const char* what;
        MiniTrendCache::Look look;
        RECT cell;
        CodeKey instrument;
        double background;
        int paints;
    };
    const Case cases[] = {
        {"the same", base, Canvas::kCell, key, 0.98, 1},
        {"a swapped-in copy of the series", {walk(60, 9), false, 1, 2}, Canvas::kCell, key, 0.98, 2},
        {"another colour", {series, false, 3, 2}, Canvas::kCell, key, 0.98, 2},
        {"another reference colour", {series, false, 1, 3}, Canvas::kCell, key, 0.98, 2},
        {"the short variant", {series, true, 1, 2}, Canvas::kCell, key, 0.98, 2},
        {"a wider cell", base, RECT{10, 8, 97, 32}, key, 0.98, 2},
        {"another instrument", base, Canvas::kCell, instrument("m2601"), 0.98, 2},
        {"a selected row's background", base, Canvas::kCell, key, 0.8, 2},
    };
    for (const Case& c : cases) {
        MiniTrendCache cache;
        Canvas canvas;
        VXDC dc(canvas.cr());
        int paints = 0;
        auto paint = [&](VXDC& target, const RECT& cell) {
            ++paints;
            drawWalk(target, cell, *series);
        };
        cache.draw(dc, Canvas::kCell, key, base, paint);
        canvas.fill(c.background);
        cache.draw(dc, c.cell, c.instrument, c.look, paint);
        EXPECT_EQ(paints, c.paints) << c.what;
    }
}

// A partial repaint's clip may cut the cell: what is kept must be the whole cell.
TEST(MiniTrendCache, ACellTheClipCutsIsDrawnAndNotKept) {
    MiniTrendCache cache;
    Canvas canvas;
    VXDC dc(canvas.cr());
    dc.setClip(RECT{0, 0, 120, 20});
    int paints = 0;
    auto paint = [&](VXDC&, const RECT&) { ++paints; };
    const MiniTrendCache::Look look{walk(10, 3), false, 1, 2};
    const CodeKey key = instrument("m2509");
    cache.draw(dc, Canvas::kCell, key, look, paint);
    cache.draw(dc, Canvas::kCell, key, look, paint);
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(MiniTrendCache, EmptiesWholeWhenFull) {
    MiniTrendCache cache;
    Canvas canvas;
    VXDC dc(canvas.cr());
    const MiniTrendCache::Look look{walk(10, 3), false, 1, 2};
    auto paint = [&](VXDC&, const RECT&) {};
    for (size_t i = 0; i < MiniTrendCache::kMaxPictures; ++i)
        cache.draw(dc, Canvas::kCell, instrument("c" + std::to_string(i)), look, paint);
    EXPECT_EQ(cache.size(), MiniTrendCache::kMaxPictures);
    cache.draw(dc, Canvas::kCell, instrument("one more"), look, paint);
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
