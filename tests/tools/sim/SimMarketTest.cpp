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
