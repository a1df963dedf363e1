// The day series: points beside bars, live-quote extension, gap filling, and
// the promise that a series a reader holds never changes when a newer version
// is extended.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Include/VXLocalTime.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/Trend/DayTrendData.h"
#include "support/TestSupport.h"

namespace {

// The date is fixed at 20250602, the day that the setLastData calls below use or compare against.
TrendData barAt(int16_t time, double close) {
    TrendData b;
    b.date = 20250602;
    b.time = time;
    b.close = close;
    return b;
}

// A series of `n` bars from 09:01 with closes 100, 101, ...
TrendSeries series(int n, int32_t rate = 100) {
    TrendSeries s;
    // Times are plain integers, not clock minutes: 300 bars run from 901 through 960 up to 1200.
    // That is enough here, since the tests need only rising times. At rate 100 a close of 100
    // gives a point of 10000.
    for (int i = 0; i < n; ++i) s.emplace_back(barAt(int16_t(901 + i), 100 + i), rate);
    return s;
}

}  // namespace

// A point is the bar's index and its close times the rate, so 10.5 becomes 1050. Both extremes
// stay at 1050 although the second point is 1100, because the newest bar can still be rewritten by
// a live quote.
TEST(TrendSeries, PointsFollowClosesAndMinMaxLeaveOutTheNewest) {
    TrendSeries s;
    s.emplace_back(barAt(931, 10.5), 100);
    s.emplace_back(barAt(932, 11), 100);
    ASSERT_EQ(s.pointCount(), 2u);
    EXPECT_EQ(s.point(0), (TrendPoint{0, 1050}));
    EXPECT_EQ(s.point(1), (TrendPoint{1, 1100}));
    EXPECT_EQ(s.maxPoint(), 1050);
    EXPECT_EQ(s.minPoint(), 1050);
}

TEST(TrendSeries, AHeldVersionKeepsItsBarsWhileANewerOneGrowsAndRewritesItsLastBar) {
    TrendSeries held = series(300);
    TrendSeries newer = held;
    // A second branch from the same version must not write over the first.
    TrendSeries sibling = held;
    // Times run from 1300 to 1939 (i = 399 gives 1300 + 39 + 600), all later than the 1200 of the
    // last held bar, so each call opens a bar. The minute count of 1000 stays above the 700 bars
    // reached, so the day never counts as complete.
    for (int i = 0; i < 400; ++i) newer.setLastData(20250602, int16_t(1300 + i % 60 + (i / 60) * 100), 500 + i, 100, 1000);
    // Rewrites the last close from 899 to 999 without adding a bar.
    newer.setLastPrice(999, 100);
    // This becomes bar 300 of the sibling, the same index at which the newer series holds 500.
    // Both values are checked below, so shared storage would show up.
    sibling.setLastData(20250602, 2359, 7, 100, 1000);

    ASSERT_EQ(held.barCount(), 300u);
    ASSERT_EQ(held.pointCount(), 300u);
    for (size_t i = 0; i < held.barCount(); ++i) {
        EXPECT_EQ(held.bar(i).close, 100.0 + double(i)) << i;
        EXPECT_EQ(held.point(i).y, int32_t(10000 + 100 * i)) << i;
    }
    EXPECT_EQ(sibling.barCount(), 301u);
    EXPECT_EQ(sibling.lastBar().close, 7);
    EXPECT_EQ(sibling.bar(299).close, 399);
    EXPECT_EQ(newer.barCount(), 700u);
    EXPECT_EQ(newer.lastBar().close, 999);
    EXPECT_EQ(newer.bar(300).close, 500);
    EXPECT_EQ(newer.point(699).y, 99900);
}

TEST(TrendSeries, SetLastDataUpdatesOpensOrIgnores) {
    struct Case {
        const char* what;
        int32_t date;
        int16_t time;
        int32_t minuteCount;
        size_t bars;       // expected after
        double lastClose;  // expected after
        bool opened;
    };
    // The series holds bars 09:01..09:05 (closes 100..104).
    const Case cases[] = {
        {"same minute updates the last bar", 20250602, 905, 225, 5, 50, false},
        {"a later minute opens a bar", 20250602, 906, 225, 6, 50, true},
        {"an older minute is ignored", 20250602, 904, 225, 5, 104, false},
        {"an older date is ignored", 20250601, 2359, 225, 5, 104, false},
        {"a complete day only updates", 20250602, 906, 4, 5, 50, false},
        {"a complete day ignores older", 20250602, 904, 4, 5, 104, false},
    };
    // Each case starts from a fresh five-bar series, because a successful call changes the last
    // bar or adds one. In the complete-day cases the minute count of 4 is below those five bars.
    for (const Case& c : cases) {
        TrendSeries s = series(5);
        EXPECT_EQ(s.setLastData(c.date, c.time, 50, 100, c.minuteCount), c.opened) << c.what;
        EXPECT_EQ(s.barCount(), c.bars) << c.what;
        EXPECT_EQ(s.lastBar().close, c.lastClose) << c.what;
        EXPECT_EQ(s.pointCount(), s.barCount()) << c.what;
        EXPECT_EQ(s.lastPoint().y, int32_t(c.lastClose * 100)) << c.what;
    }
}

TEST(TrendSeries, WithMinuteCount225AndFullDayALaterMinuteOnlyUpdates) {
    TrendSeries s;
    for (int i = 0; i < 226; ++i) s.emplace_back(barAt(int16_t(i), 1), 1);
    vxtest::AssertCounter asserts;
    // Minute 2000 is later than the last time, 225, but the 226 bars already exceed the count of
    // 225. The close goes into the last bar, and no assertion is recorded.
    EXPECT_FALSE(s.setLastData(20250602, 2000, 3, 1, 225));
    EXPECT_EQ(s.barCount(), 226u);
    EXPECT_EQ(s.lastBar().close, 3);
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST(TrendSeries, LeadingBarsWithoutTradeTakeThePreviousSettlement) {
    TrendSeries s;
    TrendData empty = barAt(901, NOTYET_VALUE);
    s.emplace_back(empty, 100);
    empty.time = 902;
    s.emplace_back(empty, 100);
    s.emplace_back(barAt(903, 12), 100);
    // Points wait for the missing closes, even though the third bar has a real price of 12.
    EXPECT_EQ(s.pointCount(), 0u);
    // Fills both empty closes with 11.5 and builds the points 1150, 1150 and 1200. The maximum is
    // then 1150, as the newest point is left out.
    s.adjustPrice(11.5, 100);
    ASSERT_EQ(s.pointCount(), s.barCount());
    EXPECT_EQ(s.bar(0).close, 11.5);
    EXPECT_EQ(s.bar(1).close, 11.5);
    EXPECT_EQ(s.point(1).y, 1150);
    EXPECT_EQ(s.point(2).y, 1200);
    EXPECT_EQ(s.maxPoint(), 1150);
}

TEST(TrendSeries, TruncateKeepsThePrefixAndLaterAppendsDoNotReachHeldVersions) {
    TrendSeries held = series(5);
    TrendSeries cut = held;
    cut.truncate(3);
    // The new bar takes index 3, where the held series must still read 103.
    cut.emplace_back(barAt(1000, 7), 100);
    EXPECT_EQ(cut.barCount(), 4u);
    EXPECT_EQ(cut.bar(2).close, 102);
    EXPECT_EQ(cut.lastPoint(), (TrendPoint{3, 700}));
    EXPECT_EQ(held.bar(3).close, 103);
    EXPECT_EQ(held.point(3).y, 10300);
}

TEST(TrendBarMinute, AQuoteJustPastAMinuteOpensTheNextBar) {
    struct Case {
        int millis;
        int16_t time;
    };
    // A bar is named by the minute that ends it: exactly 09:30:00 belongs to 930, while one
    // millisecond later already counts for 931, up to 59.999 seconds.
    const Case cases[] = {{0, 930}, {1, 931}, {59999, 931}};
    const int64_t base = localToEpoch(2025, 6, 2, 9, 30, 0);
    for (const Case& c : cases) {
        int32_t date = 0;
        int16_t time = 0;
        // There are 10000 ticks in a millisecond, so the offset can be added to the whole seconds
        // once those are in ticks.
        const int64_t ticks = base * QuoteData::kTicksPerSecond + int64_t(c.millis) * 10000;
        ASSERT_TRUE(trendBarMinute(ticks, date, time));
        EXPECT_EQ(date, 20250602);
        EXPECT_EQ(time, c.time) << c.millis;
    }
    int32_t date = 0;
    int16_t time = 0;
    // Zero ticks carry no time, so the call reports failure instead of giving a bar.
    EXPECT_FALSE(trendBarMinute(0, date, time));
}
