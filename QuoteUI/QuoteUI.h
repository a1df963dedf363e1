#pragma once
// The mini trend of a quote cell: an instrument's intraday points scaled into
// a cell as a one-pixel polyline over a dotted reference level. drawTrend is
// the painter over any series; drawMiniTrend reads the instrument's current
// day from the trend store (which asks the quote server for it when it has
// none: the cell stays empty until 4107 repaints it); a cell whose trend did
// not change gets the pixels drawn last time (MiniTrendCache). UI thread,
// inside a paint.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/Render/VXColor.h"

class CodeKey;
class TrendSeries;
class VXDC;

// Where the drawn points land in a rect: pure arithmetic, so the scaling is
// tested without pixels.
struct TrendScale {
    int32_t low = 0, high = 0;  // the value range, widened when flat
    float left = 0, top = 0;
    float sx = 0, sy = 0;       // pixels per slot, per value unit
    int32_t x0 = 0;             // the x of the first drawn point
    size_t first = 0, count = 0;

    float mapX(int32_t x) const { return left + static_cast<float>(x - x0) * sx; }
    float mapY(int32_t y) const { return top + static_cast<float>(high - y) * sy; }
    bool inRange(int32_t y) const { return y >= low && y <= high; }
};

// The scale of points first … first + n - 1 (n = min(slots, points - first));
// none when nothing can be drawn: no slots, no points, first past the end, or
// a rect under 2 pixels high or with no width (a 1-pixel cell would divide by
// zero). An absent reference never widens the range.
std::optional<TrendScale> trendScale(const RECT& rect, const TrendSeries& series, size_t first, size_t slots,
                                     std::optional<int32_t> reference);

// Draws the points as a polyline in colour, the reference (when in the range)
// as a dotted line in the theme's trend reference colour.
void drawTrend(VXDC& dc, const RECT& rect, VXColor colour, const TrendSeries& series, size_t first, size_t slots,
               std::optional<int32_t> reference, bool includeReference);

// The whole trading day, the x axis the day's minutes, the reference inside
// the range.
void drawMiniTrend(VXDC& dc, const RECT& rect, const CodeKey& code);
// The last 30 points across the whole cell, the reference not forced in.
void drawMiniTrendShort(VXDC& dc, const RECT& rect, const CodeKey& code);

// The reference level of a day series in points: price × rate truncated toward
// zero; none for an unset or invalid price (the smallest normal double, the
// largest finite one) or a product out of the 32-bit range.
std::optional<int32_t> trendReferenceY(double price, int32_t priceRate);
