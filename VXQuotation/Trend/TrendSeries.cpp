/*
 * Builds and edits one day's bars and their polyline points. Parsed bars, merged series and live
 * quotes all end in pushBar and pushPoint, which move the previous newest element into the shared
 * store and hold the new one by value. Points are added only while their count equals the bar
 * count; a series whose first bars lack a close stays without points until adjustPrice computes
 * them all.
 */
#include "VXQuotation/Trend/TrendSeries.h"

#include <algorithm>

#include "Include/VXLog.h"

std::vector<TrendData> TrendSeries::bars() const {
    std::vector<TrendData> out;
    out.reserve(barCount_);
    for (size_t i = 0; i < barCount_; ++i) out.push_back(bar(i));
    return out;
}

std::vector<TrendPoint> TrendSeries::points() const {
    std::vector<TrendPoint> out;
    out.reserve(pointCount_);
    for (size_t i = 0; i < pointCount_; ++i) out.push_back(point(i));
    return out;
}

void TrendSeries::pushBar(const TrendData& bar) {
    // With three bars the store holds bars 0 and 1 and lastBar_ is bar 2; a push appends that one
    // at index 2 and holds bar 3.
    if (barCount_ > 0) bars_ = AppendStore<TrendData>::append(std::move(bars_), barCount_ - 1, lastBar_);
    lastBar_ = bar;
    ++barCount_;
}

void TrendSeries::pushPoint(int32_t y) {
    if (pointCount_ > 0) {
        // The old last point enters the extremes only now that it can no longer change; a live
        // quote may still move the newest one.
        maxPoint_ = std::max(maxPoint_, lastPoint_.y);
        minPoint_ = std::min(minPoint_, lastPoint_.y);
        points_ = AppendStore<TrendPoint>::append(std::move(points_), pointCount_ - 1, lastPoint_);
    }
    lastPoint_ = TrendPoint{static_cast<int32_t>(pointCount_), y};
    ++pointCount_;
}

void TrendSeries::clearPoints() {
    points_.reset();
    pointCount_ = 0;
    maxPoint_ = INT_MIN;
    minPoint_ = INT_MAX;
}

void TrendSeries::emplace_back(const TrendData& bar, int32_t priceRate) {
    double close = bar.close;
    if (!TrendData::isUsable(close) && barCount_ > 0) close = lastBar_.close;
    bool addPoint = TrendData::isUsable(close);
    if (!addPoint) {
        VX_ASSERT(pointCount_ == 0);
    } else if (barCount_ > 0 && pointCount_ == 0) {
        addPoint = false;
    } else if (pointCount_ != barCount_) {
        VX_ASSERT_FAIL();
    }
    if (addPoint) pushPoint(trendPointY(close, priceRate));
    pushBar(bar);
}

void TrendSeries::emplace_backs(const TrendSeries& other, int32_t priceRate) {
    // Both flags are taken before the loop, because the pushes change the counts. Points are
    // copied if both sides have them, computed if only this side does and the rate is known, and
    // otherwise only bars are added.
    const bool matching = barCount_ == pointCount_;
    const bool otherMatching = other.barCount_ == other.pointCount_;
    if (matching && !otherMatching && priceRate < 0) clearPoints();
    for (size_t i = 0; i < other.barCount_; ++i) {
        const TrendData& b = other.bar(i);
        VX_ASSERT(b.hasClose());
        if (!matching || (!otherMatching && priceRate < 0)) {
            pushBar(b);
        } else if (otherMatching) {
            pushPoint(other.point(i).y);
            pushBar(b);
        } else {
            emplace_back(b, priceRate);
        }
    }
}

bool TrendSeries::setLastData(int32_t date, int16_t time, double price, int32_t priceRate, int32_t minuteCount) {
    const bool usable = TrendData::isUsable(price);
    if (barCount_ == 0) {
        VX_ASSERT(pointCount_ == 0);
        TrendData b;
        b.date = date;
        b.time = time;
        b.close = price;
        if (usable) pushPoint(trendPointY(price, priceRate));
        pushBar(b);
        return false;
    }
    // The date decides before the time, so 00:00 of the next date is later than 23:59.
    const int order = date != lastBar_.date ? (date < lastBar_.date ? -1 : 1)
                                            : (time == lastBar_.time ? 0 : (time < lastBar_.time ? -1 : 1));
    // With 240 minutes, 241 bars are a full day: a quote of the same or a later minute only
    // rewrites the last price, and no bar is added.
    if (barCount_ > static_cast<size_t>(std::max(minuteCount, 0))) {
        // The day is complete: exactly one bar more than the trading minutes.
        VX_ASSERT(barCount_ == static_cast<size_t>(minuteCount) + 1);
        if (order >= 0) setLastPrice(price, priceRate);
        return false;
    }
    if (order == 0) {
        setLastPrice(price, priceRate);
        return false;
    }
    if (order < 0) return false;
    TrendData b;
    b.date = date;
    b.time = time;
    b.close = usable ? price : lastBar_.close;
    if (b.hasClose()) {
        // A series whose points stopped matching its bars gets no more points.
        if (pointCount_ == barCount_) pushPoint(trendPointY(b.close, priceRate));
        else VX_ASSERT_FAIL();
    } else if (pointCount_ > 0) {
        VX_ASSERT_FAIL();
    }
    pushBar(b);
    return true;
}

void TrendSeries::setLastPrice(double price, int32_t priceRate) {
    if (barCount_ == 0) {
        VX_ASSERT_FAIL();
        return;
    }
    // An unusable price falls back to the last close, which still recomputes the point at the
    // given rate.
    if (!TrendData::isUsable(price)) price = lastBar_.close;
    if (!TrendData::isUsable(price)) return;
    lastBar_.setClose(price);
    if (pointCount_ == barCount_) lastPoint_.y = trendPointY(price, priceRate);
    else if (pointCount_ > 0) VX_ASSERT_FAIL();
}

void TrendSeries::adjustPrice(double price, int32_t priceRate) {
    if (pointCount_ == barCount_) return;
    if (pointCount_ > 0) {
        VX_ASSERT_FAIL();
        return;
    }
    VX_ASSERT(TrendData::isUsable(price));
    std::vector<TrendData> all = bars();
    TrendSeries rebuilt;
    bool leading = true;
    double prev = price;
    // With price 10 and closes none, none, 11, none, the bars become 10, 10, 11, none and the
    // points stand at 10, 10, 11, 11 times the rate: a later gap carries the line on but stays a
    // gap in the bar.
    for (TrendData& b : all) {
        if (leading && !b.hasClose()) b.close = price;
        else leading = false;
        if (b.hasClose()) prev = b.close;
        rebuilt.pushPoint(trendPointY(prev, priceRate));
        rebuilt.pushBar(b);
    }
    *this = std::move(rebuilt);
}

void TrendSeries::truncate(size_t n) {
    if (n < barCount_) {
        // Must precede the new count, since bar() uses barCount_ to choose between the store and
        // lastBar_.
        if (n > 0) lastBar_ = bar(n - 1);
        barCount_ = n;
    }
    if (n < pointCount_) {
        // The extremes cannot be reduced by taking points away, so the kept points are pushed
        // again from empty.
        std::vector<TrendPoint> kept = points();
        kept.resize(n);
        clearPoints();
        for (const TrendPoint& p : kept) pushPoint(p.y);
    }
}
