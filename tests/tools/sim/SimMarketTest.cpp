// The simulators' market model: the same seed walks the same way (tests
// predict prices from it), every book has five levels on the tick grid around
// the last price within the limits, and the clock stays a time of day.

#include "tools/sim/market/SimMarket.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

bool onGrid(double price, double tick) { return std::abs(price / tick - std::round(price / tick)) < 1e-6; }

void walk(vxsim::SimMarket& m, int steps) {
    m.addInstrument(1, "rb2505", 3500, 1);
    m.addInstrument(1, "i2505", 800, 0.5);
    for (int i = 0; i < steps; ++i) m.step();
}

}  // namespace

TEST(SimMarket, TheSameSeedWalksTheSameWay) {
    vxsim::SimMarket a(7), b(7), other(8);
    for (vxsim::SimMarket* m : {&a, &b, &other}) walk(*m, 200);
    bool differs = false;
    for (const char* code : {"rb2505", "i2505"}) {
        auto qa = a.quote(1, code), qb = b.quote(1, code), qo = other.quote(1, code);
        ASSERT_TRUE(qa && qb && qo) << code;
        EXPECT_EQ(qa->last, qb->last) << code;
        EXPECT_EQ(qa->volume, qb->volume) << code;
        EXPECT_EQ(qa->updateTime, qb->updateTime) << code;
        for (int i = 0; i < vxsim::SimMarket::kLevels; ++i) {
            EXPECT_EQ(qa->book[i].bidVolume, qb->book[i].bidVolume) << code << i;
            EXPECT_EQ(qa->book[i].askPrice, qb->book[i].askPrice) << code << i;
        }
        differs = differs || qa->last != qo->last || qa->volume != qo->volume;
    }
    EXPECT_TRUE(differs);
    EXPECT_FALSE(a.quote(2, "rb2505"));
}

// Checked after every step of a long walk, so limits and clamped books are met.
TEST(SimMarket, BooksStayOnTheGridAroundTheLastPrice) {
    vxsim::SimMarket m(3);
    m.addInstrument(1, "rb2505", 3500, 1);
    m.addInstrument(1, "i2505", 20, 0.5);  // narrow limits: the walk meets them
    for (int step = 0; step < 2000; ++step) {
        m.step();
        for (const vxsim::MarketQuote& q : m.all()) {
            ASSERT_TRUE(onGrid(q.last, q.priceTick)) << q.code << " step " << step;
            ASSERT_GE(q.last, q.lowerLimit) << q.code;
            ASSERT_LE(q.last, q.upperLimit) << q.code;
            ASSERT_LE(q.low, q.last) << q.code;
            ASSERT_GE(q.high, q.last) << q.code;
            for (int i = 0; i < vxsim::SimMarket::kLevels; ++i) {
                const vxsim::BookLevel& l = q.book[i];
                ASSERT_TRUE(onGrid(l.bidPrice, q.priceTick) && onGrid(l.askPrice, q.priceTick)) << q.code << i;
                ASSERT_GE(l.bidPrice, q.lowerLimit) << q.code << i;
                ASSERT_LE(l.askPrice, q.upperLimit) << q.code << i;
                ASSERT_LE(l.bidPrice, q.last) << q.code << i;
                ASSERT_GE(l.askPrice, q.last) << q.code << i;
                ASSERT_GT(l.bidVolume, 0) << q.code << i;
                ASSERT_GT(l.askVolume, 0) << q.code << i;
                if (i == 0) continue;
                ASSERT_LE(l.bidPrice, q.book[i - 1].bidPrice) << q.code << i;
                ASSERT_GE(l.askPrice, q.book[i - 1].askPrice) << q.code << i;
            }
        }
    }
}

// The demo server steps the market every half second for as long as it runs:
// past midnight the update time must still be a time of day (HHMMSS × 1000 +
// milliseconds), which the client checks.
TEST(SimMarket, TheClockWrapsAtMidnight) {
    vxsim::SimMarket m(1);
    m.addInstrument(1, "rb2505", 3500, 1);
    int32_t latest = 0;
    for (int step = 0; step < 2 * 24 * 3600 + 10; ++step) {  // a day and a bit in half seconds
        m.step();
        latest = m.quote(1, "rb2505")->updateTime;
        const int32_t hhmmss = latest / 1000;
        ASSERT_LT(hhmmss / 10000, 24) << step;
        ASSERT_LT(hhmmss / 100 % 100, 60) << step;
        ASSERT_LT(hhmmss % 100, 60) << step;
    }
    EXPECT_EQ(latest, 90005000);  // 09:00:00 plus the 10 half seconds past a full day
}

// Servers of the demo quote different lists (the broker a few futures, the
// quote server many): on one clock they must still agree on the ones they
// share, step for step, with the update time the clock's.
TEST(SimMarket, ServersOnOneClockAgreeOnSharedInstruments) {
    vxsim::SimMarket few(1), many(1);
    few.addInstrument(2000, "rb2410", 3500, 1);
    many.addInstrument(2000, "au2506", 620, 0.02);
    many.addInstrument(2000, "rb2410", 3500, 1);
    many.addInstrument(2100, "m2409", 3000, 1);
    // One server catches up in one go, the other step by step.
    few.stepTo(40, 9 * 3600 * 1000 + 20000);
    for (int64_t n = 1; n <= 40; ++n) many.stepTo(n, 9 * 3600 * 1000 + static_cast<int32_t>(n) * 500);
    many.stepTo(40, 9 * 3600 * 1000 + 20000);  // already there: nothing moves
    EXPECT_EQ(few.stepCount(), 40);
    EXPECT_EQ(many.stepCount(), 40);
    auto a = few.quote(2000, "rb2410"), b = many.quote(2000, "rb2410");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->last, b->last);
    EXPECT_EQ(a->volume, b->volume);
    EXPECT_EQ(a->updateTime, 90020000);
    EXPECT_EQ(b->updateTime, 90020000);
    for (int i = 0; i < vxsim::SimMarket::kLevels; ++i) {
        EXPECT_EQ(a->book[i].askPrice, b->book[i].askPrice) << i;
        EXPECT_EQ(a->book[i].askVolume, b->book[i].askVolume) << i;
        EXPECT_EQ(a->book[i].bidVolume, b->book[i].bidVolume) << i;
    }
    EXPECT_EQ(few.minuteBars(2000, "rb2410").back().close, many.minuteBars(2000, "rb2410").back().close);
}
