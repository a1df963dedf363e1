#pragma once
// The contents of one day's trend: minute bars and the parallel polyline
// points. Copying a series is cheap (a few words): every version shares the
// append-only stores of its bars and points, and only the newest bar and point,
// the ones a live quote rewrites, are held by value in each version. So the
// series a reader holds never changes under it, and extending it by a live
// quote does not copy the day.
//
// Invariant: points are either empty or point i belongs to bar i; maxPoint and
// minPoint cover every point except the newest one.

#include <climits>
#include <cstddef>
#include <memory>
#include <vector>

#include "VXQuotation/Trend/AppendStore.h"
#include "VXQuotation/Trend/TrendData.h"

class TrendSeries {
public:
    size_t barCount() const { return barCount_; }
    size_t pointCount() const { return pointCount_; }
    bool empty() const { return barCount_ == 0; }
    const TrendData& bar(size_t i) const { return i + 1 == barCount_ ? lastBar_ : (*bars_)[i]; }
    const TrendPoint& point(size_t i) const { return i + 1 == pointCount_ ? lastPoint_ : (*points_)[i]; }
    // Only with bars / points present.
    const TrendData& lastBar() const { return lastBar_; }
    const TrendPoint& lastPoint() const { return lastPoint_; }
    int32_t maxPoint() const { return maxPoint_; }
    int32_t minPoint() const { return minPoint_; }
    std::vector<TrendData> bars() const;
    std::vector<TrendPoint> points() const;

    // Appends a parsed bar; its point from its close, else the previous close.
    void emplace_back(const TrendData& bar, int32_t priceRate);
    // Appends another series' bars; `priceRate` < 0 means the instrument has
    // no record (existing points are then dropped when new ones are needed).
    void emplace_backs(const TrendSeries& other, int32_t priceRate);
    // A live quote: updates the last bar or opens a later one (true).
    bool setLastData(int32_t date, int16_t time, double price, int32_t priceRate, int32_t minuteCount);
    void setLastPrice(double price, int32_t priceRate);
    // Gives the leading bars without a close `price` and computes all points;
    // only when there are no points yet.
    void adjustPrice(double price, int32_t priceRate);
    // Keeps the first `n` bars and points.
    void truncate(size_t n);

private:
    void pushBar(const TrendData& bar);
    void pushPoint(int32_t y);
    void clearPoints();

    std::shared_ptr<AppendStore<TrendData>> bars_;
    std::shared_ptr<AppendStore<TrendPoint>> points_;
    size_t barCount_ = 0;
    size_t pointCount_ = 0;
    TrendData lastBar_;
    TrendPoint lastPoint_;
    int32_t maxPoint_ = INT_MIN;
    int32_t minPoint_ = INT_MAX;
};
