/*
 * Paints an instrument's day trend into a cell. drawDay finds the current day, gathers what
 * decides the picture into a Look and lets MiniTrendCache copy kept pixels or call drawTrend.
 * drawTrend takes its mapping from trendScale, which does the arithmetic without cairo, then
 * strokes the reference and the points under a clip. The cache compares only the Look, the key and
 * the cell's pixels, so a new input that changes the picture must join one of them.
 */
#include "QuoteUI/QuoteUI.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "QuoteUI/MiniTrendCache.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXQuotation/Trend/TrendDatas.h"

namespace {

constexpr size_t kShortPoints = 30;

void setColour(cairo_t* cr, VXColor c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

// The day's reference: the previous close, else the previous settlement.
double referencePrice(const DayTrendData& day) {
    return isValidNumber(day.preClose) ? day.preClose : day.preSettlement;
}

void drawDay(VXDC& dc, const RECT& rect, const CodeKey& code, bool shortVariant) {
    if (!code) return;
    const std::shared_ptr<TrendDatas> holder = TrendDatasManager::getInstance().getTrendDatas(code);
    if (!holder) return;
    const std::shared_ptr<DayTrendDatas> days = holder->getDayTrendDatas();
    const DayTrendDataPtr day = days ? days->getCurrent() : nullptr;
    if (!day || day->datas.pointCount() == 0) return;
    const double reference = referencePrice(*day);
    const double last = day->datas.barCount() ? day->datas.lastBar().close : INVALID_VALUE;
    const VXColor colour = VXColor::fromUInt(quoteCompareColor(last, reference));
    const std::optional<int32_t> refY = trendReferenceY(reference, day->priceRate);
    const size_t n = day->datas.pointCount();
    // The reference level and the minute count need no field of their own: both come from the day
    // record the Look holds.
    const MiniTrendCache::Look look{day, shortVariant, colour.toUInt(),
                                    MainThemes::getInstance().sheetBlock.trendReference.toUInt()};
    MiniTrendCache::ui().draw(dc, rect, code, look, [&](VXDC& target, const RECT& cell) {
        if (shortVariant) {
            // With 100 points the window starts at 70 and has 30 slots; with 12 it starts at 0 and
            // has 12, which still span the cell.
            const size_t first = n > kShortPoints ? n - kShortPoints : 0;
            drawTrend(target, cell, colour, day->datas, first, std::min(n, kShortPoints), refY, false);
        } else {
            // A record without sessions has no day length: the points span the cell.
            const size_t slots = day->minuteCount > 0 ? static_cast<size_t>(day->minuteCount) : n;
            drawTrend(target, cell, colour, day->datas, 0, slots, refY, true);
        }
    });
}

}  // namespace

std::optional<int32_t> trendReferenceY(double price, int32_t priceRate) {
    if (!isValidNumber(price) || priceRate <= 0) return std::nullopt;
    // Truncation, not rounding: 12.345 at rate 100 gives 1234, and -12.345 gives -1234.
    const double y = std::trunc(price * priceRate);
    // Must come before the cast, as converting an out-of-range double to int32_t is undefined. The
    // negated form also turns NaN away.
    if (!(y >= std::numeric_limits<int32_t>::min() && y <= std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(y);
}

std::optional<TrendScale> trendScale(const RECT& rect, const TrendSeries& series, size_t first, size_t slots,
                                     std::optional<int32_t> reference) {
    const size_t points = series.pointCount();
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (slots == 0 || points == 0 || first >= points || w <= 0 || h < 2) return std::nullopt;
    TrendScale s;
    s.first = first;
    // first is below points here, so the unsigned subtraction cannot wrap. With 100 points, first
    // 0 and 240 slots, the count is 100.
    s.count = std::min(slots, points - first);
    const int32_t lastY = series.point(first + s.count - 1).y;
    // The stored range fits only a window over the whole series; a partial window is scanned, so
    // that extremes outside it do not flatten the line.
    if (first == 0 && s.count == points) {
        // The series keeps its range but for its newest point.
        s.low = std::min(series.minPoint(), lastY);
        s.high = std::max(series.maxPoint(), lastY);
    } else {
        s.low = s.high = series.point(first).y;
        for (size_t i = first; i < first + s.count; ++i) {
            s.low = std::min(s.low, series.point(i).y);
            s.high = std::max(s.high, series.point(i).y);
        }
    }
    if (reference) {
        s.low = std::min(s.low, *reference);
        s.high = std::max(s.high, *reference);
    }
    // A flat series is drawn across the middle.
    if (s.low == s.high) {
        // Keeps the divisor of sy from being zero; h is at least 2, so each end moves by at least
        // 1. A flat 500 in 20 rows gets the range 490 to 510 and lands 9.5 pixels below the top.
        s.low -= h / 2;
        s.high += h / 2;
    }
    s.left = static_cast<float>(rect.left);
    s.top = static_cast<float>(rect.top);
    // Divided by slots, not by drawn points: with 240 slots in 120 pixels, a point 60 x units
    // after the first lands 30 pixels in, and the rest of the day stays blank.
    s.sx = static_cast<float>(w) / static_cast<float>(slots);
    // Using h - 1 puts high on the first row and low on the last, still inside the rect. Both ends
    // become floats before the subtraction, because their int32_t difference could overflow.
    s.sy = static_cast<float>(h - 1) / (static_cast<float>(s.high) - static_cast<float>(s.low));
    s.x0 = series.point(first).x;
    return s;
}

void drawTrend(VXDC& dc, const RECT& rect, VXColor colour, const TrendSeries& series, size_t first, size_t slots,
               std::optional<int32_t> reference, bool includeReference) {
    // Leaving the reference out here only keeps it from widening the range; it is still drawn
    // below when it falls among the points' own values.
    const std::optional<TrendScale> s = trendScale(rect, series, first, slots, includeReference ? reference : std::nullopt);
    if (!s) return;
    cairo_t* cr = dc.getDC();
    if (!cr) return;
    const size_t n = series.pointCount();
    // Points are in time order; a series that runs backwards is drawn anyway.
    if (n >= 2 && series.point(0).x >= series.point(n - 1).x) VX_ASSERT_FAIL();
    // The clip, line width, dash and colour set below last until the matching restore, so a return
    // added in between must restore first.
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1);
    if (reference && s->inRange(*reference)) {
        const double y = std::floor(s->mapY(*reference)) + 0.5;
        const double dash[] = {1, 2};
        cairo_set_dash(cr, dash, 2, 0);
        setColour(cr, MainThemes::getInstance().sheetBlock.trendReference);
        cairo_move_to(cr, rect.left, y);
        cairo_line_to(cr, rect.right, y);
        cairo_stroke(cr);
        // Back to a solid line, or the polyline would be dotted too.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    setColour(cr, colour);
    for (size_t i = s->first; i < s->first + s->count; ++i) {
        const TrendPoint& p = series.point(i);
        // On pixel centres: a one-pixel line that straddles two rows draws neither.
        const double x = std::floor(s->mapX(p.x)) + 0.5, y = std::floor(s->mapY(p.y)) + 0.5;
        if (i == s->first) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    // A single point leaves a path with only a move, for which cairo strokes nothing.
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawMiniTrend(VXDC& dc, const RECT& rect, const CodeKey& code) { drawDay(dc, rect, code, false); }

void drawMiniTrendShort(VXDC& dc, const RECT& rect, const CodeKey& code) { drawDay(dc, rect, code, true); }
