// The mini trend's scaling: what is drawn where, at the cell sizes and series
// lengths that divide by zero or overflow when handled carelessly.

#include "QuoteUI/QuoteUI.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "VXCtrl/Render/VXDC.h"
#include "VXQuotation/Trend/TrendSeries.h"

namespace {

TrendSeries series(std::initializer_list<double> closes) {
    TrendSeries s;
    for (double c : closes) {
        TrendData bar;
        bar.close = c;
        s.emplace_back(bar, 1);
    }
    return s;
}

const RECT kCell{10, 20, 110, 40};  // 100 × 20

TEST(TrendScale, NothingToDrawGivesNoScale) {
    const TrendSeries three = series({5, 6, 7});
    const TrendSeries none;
    struct Case {
        const char* what;
        RECT rect;
        const TrendSeries& s;
        size_t first, slots;
    } cases[] = {
        {"no points", kCell, none, 0, 10},
        {"no slots", kCell, three, 0, 0},
        {"first past the end", kCell, three, 3, 10},
        {"1 pixel high", RECT{0, 0, 100, 1}, three, 0, 10},
        {"0 pixels high", RECT{0, 5, 100, 5}, three, 0, 10},
        {"0 pixels wide", RECT{5, 0, 5, 20}, three, 0, 10},
    };
    for (const Case& c : cases) EXPECT_FALSE(trendScale(c.rect, c.s, c.first, c.slots, std::nullopt)) << c.what;
    // Two pixels high is the smallest cell that has a line to draw on.
    EXPECT_TRUE(trendScale(RECT{0, 0, 100, 2}, three, 0, 10, std::nullopt));
}

TEST(TrendScale, OnePointScalesWithoutFailing) {
    const TrendSeries one = series({3500});
    const auto s = trendScale(kCell, one, 0, 240, std::nullopt);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, 1u);
    EXPECT_TRUE(std::isfinite(s->mapY(3500)));
}

TEST(TrendScale, FlatSeriesRunsThroughTheMiddle) {
    const TrendSeries flat = series({7, 7, 7, 7});
    const auto s = trendScale(kCell, flat, 0, 4, std::nullopt);
    ASSERT_TRUE(s);
    const float mid = (kCell.top + kCell.bottom - 1) / 2.0f;
    EXPECT_NEAR(s->mapY(7), mid, 0.6f);
}

TEST(TrendScale, HighAtTopLowAtBottom) {
    const TrendSeries up = series({10, 30, 20});
    const auto s = trendScale(kCell, up, 0, 3, std::nullopt);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->mapY(30), static_cast<float>(kCell.top));
    EXPECT_FLOAT_EQ(s->mapY(10), static_cast<float>(kCell.bottom - 1));
}

// The day variant's x axis is the whole day: 3 points of a 240-minute day end
// near the left edge; the short variant's points fill the cell.
TEST(TrendScale, DayGrowsFromTheLeftShortFillsTheCell) {
    const TrendSeries three = series({1, 2, 3});
    const auto day = trendScale(kCell, three, 0, 240, std::nullopt);
    ASSERT_TRUE(day);
    EXPECT_FLOAT_EQ(day->mapX(0), static_cast<float>(kCell.left));
    EXPECT_LT(day->mapX(2), kCell.left + 5.0f);
    const auto shortOne = trendScale(kCell, three, 0, 3, std::nullopt);
    ASSERT_TRUE(shortOne);
    EXPECT_GT(shortOne->mapX(2), kCell.left + 60.0f);
}

// The short variant does not force the reference into its range: a reference
// below the last points is not drawn; the day variant widens its range to it.
TEST(TrendScale, ReferenceOutsideTheShortRangeIsLeftOut) {
    TrendSeries s;
    for (int i = 0; i < 40; ++i) {
        TrendData bar;
        bar.close = 100 + i;
        s.emplace_back(bar, 1);
    }
    const auto shortOne = trendScale(kCell, s, 10, 30, std::nullopt);
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->low, 110);
    EXPECT_FALSE(shortOne->inRange(50));
    const auto day = trendScale(kCell, s, 0, 240, 50);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->low, 50);
    EXPECT_TRUE(day->inRange(50));
}

TEST(TrendReference, InvalidPricesAreNoReference) {
    const double none[] = {DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX, std::nan(""), std::numeric_limits<double>::infinity()};
    for (double p : none) EXPECT_FALSE(trendReferenceY(p, 100)) << p;
    // A product past the 32-bit range is no level either.
    EXPECT_FALSE(trendReferenceY(3e7, 100));
    EXPECT_FALSE(trendReferenceY(3500, 0));
    EXPECT_EQ(trendReferenceY(3500.57, 100), 350057);
    EXPECT_EQ(trendReferenceY(-1.239, 100), -123);
}

// Pixels: a flat series leaves one line of the colour across the cell's middle
// and nothing in its top and bottom rows.
TEST(DrawTrend, FlatSeriesPaintsTheMiddleRow) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 60);
    cairo_t* cr = cairo_create(surface);
    {
        VXDC dc(cr);
        drawTrend(dc, kCell, VXColor(255, 0, 0), series({7, 7, 7, 7}), 0, 4, std::nullopt, false);
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto red = [&](int x, int y) { return data[y * stride + x * 4 + 2]; };
    int rowsWithRed = 0, midRow = -1;
    for (int y = kCell.top; y < kCell.bottom; ++y) {
        if (red(50, y) > 128) {
            ++rowsWithRed;
            midRow = y;
        }
    }
    EXPECT_EQ(rowsWithRed, 1);
    EXPECT_NEAR(midRow, (kCell.top + kCell.bottom) / 2, 1);
    for (int x = 0; x < 120; ++x) EXPECT_EQ(red(x, kCell.top - 1), 0) << x;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
