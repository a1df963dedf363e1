// The demo's shared clock: a trading day whatever the machine's date (a
// weekend, a Friday evening, midnight), the session's time of day from
// 09:00 at the epoch, the steps the servers share, the phases of the day's
// sessions, and the command-line form.

#include "tools/sim/market/SimClock.h"

#include <ctime>

#include <gtest/gtest.h>

namespace {

using vxsim::SimClock;

// A local moment, whatever the time zone the test runs in.
SimClock::time_point local(int y, int mon, int d, int h, int min, int s = 0) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = min;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

}  // namespace

TEST(SimClock, EveryDateGivesATradingDay) {
    struct Case {
        SimClock::time_point at;
        int32_t day;
        const char* what;
    };
    // 17 December 2026 is a Thursday.
    const Case cases[] = {
        {local(2026, 12, 17, 1, 30), 20261217, "a weekday after midnight"},
        {local(2026, 12, 17, 0, 0), 20261217, "midnight"},
        {local(2026, 12, 16, 15, 59), 20261216, "before the evening"},
        {local(2026, 12, 16, 16, 0), 20261217, "the evening trades the next day"},
        {local(2026, 12, 18, 20, 0), 20261221, "a Friday evening trades Monday"},
        {local(2026, 12, 19, 12, 0), 20261221, "Saturday"},
        {local(2026, 12, 20, 23, 59), 20261221, "Sunday night"},
        {local(2026, 12, 31, 18, 0), 20270101, "across the year"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SimClock::tradingDayOf(c.at), c.day) << c.what;
        // A session keeps its epoch's day however long it runs.
        const SimClock session = SimClock::session(c.at);
        EXPECT_EQ(session.tradingDay(c.at + std::chrono::hours(30)), c.day) << c.what;
        EXPECT_EQ(SimClock::wall(c.at).tradingDay(c.at), c.day) << c.what;
    }
}

TEST(SimClock, ASessionRunsFromNineAtItsEpoch) {
    const SimClock::time_point epoch = local(2026, 12, 19, 3, 0);  // a Saturday night
    const SimClock clock = SimClock::session(epoch);
    EXPECT_TRUE(clock.isSession());
    EXPECT_EQ(clock.msOfDay(epoch), 9 * 3600 * 1000);
    EXPECT_EQ(clock.timeText(epoch + std::chrono::milliseconds(61700)), "09:01:01");
    EXPECT_EQ(clock.phase(epoch), SimClock::kContinuous);
    EXPECT_EQ(clock.steps(epoch - std::chrono::seconds(5)), 0);
    EXPECT_EQ(clock.steps(epoch + std::chrono::milliseconds(1499)), 2);
    EXPECT_EQ(clock.nextStep(epoch + std::chrono::milliseconds(1499)), epoch + std::chrono::milliseconds(1500));
    // Left running: the morning break, then trading again.
    EXPECT_EQ(clock.phase(epoch + std::chrono::minutes(76)), SimClock::kNoTrading);
    EXPECT_EQ(clock.phase(epoch + std::chrono::minutes(91)), SimClock::kContinuous);
    // Across the simulated day's end: the close, the night session, midnight
    // and the next morning's opening, the trading day unchanged throughout.
    const struct {
        int minutes;
        char phase;
        const char* time;
    } later[] = {{6 * 60, SimClock::kClosed, "15:00:00"},      {12 * 60, SimClock::kContinuous, "21:00:00"},
                 {14 * 60, SimClock::kClosed, "23:00:00"},      {15 * 60, SimClock::kClosed, "00:00:00"},
                 {24 * 60 - 5, SimClock::kBeforeTrading, "08:55:00"}, {24 * 60, SimClock::kContinuous, "09:00:00"},
                 {3 * 24 * 60 + 80, SimClock::kNoTrading, "10:20:00"}};
    for (const auto& l : later) {
        const auto at = epoch + std::chrono::minutes(l.minutes);
        EXPECT_EQ(clock.phase(at), l.phase) << l.time;
        EXPECT_EQ(clock.timeText(at), l.time);
        EXPECT_EQ(clock.tradingDay(at), clock.tradingDay(epoch)) << l.time;
    }
    // The wall clock's time of day is the machine's.
    const SimClock wall = SimClock::wall(epoch);
    EXPECT_FALSE(wall.isSession());
    EXPECT_EQ(wall.timeText(epoch + std::chrono::seconds(7)), "03:00:07");
    EXPECT_EQ(wall.phase(epoch), SimClock::kClosed);
}

TEST(SimClock, PhasesOfTheDay) {
    const struct {
        int hhmm;
        char phase;
    } cases[] = {{0, '6'},    {854, '6'},  {855, '0'},  {900, '2'},  {1014, '2'}, {1015, '1'}, {1030, '2'},
                 {1129, '2'}, {1130, '1'}, {1330, '2'}, {1459, '2'}, {1500, '6'}, {2059, '6'}, {2100, '2'},
                 {2259, '2'}, {2300, '6'}, {2359, '6'}};
    for (const auto& c : cases)
        EXPECT_EQ(SimClock::phaseAt((c.hhmm / 100 * 60 + c.hhmm % 100) * 60000 + 30000), c.phase) << c.hhmm;
}

TEST(SimClock, CommandLineForm) {
    const auto session = SimClock::parse("1765000000");
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isSession());
    EXPECT_EQ(session->steps(SimClock::time_point(std::chrono::seconds(1765000001))), 2);
    const auto wall = SimClock::parse("real:1765000000");
    ASSERT_TRUE(wall);
    EXPECT_FALSE(wall->isSession());
    for (const char* bad : {"", "real:", "-5", "12x", "real:abc", "wall", "1e9", " 12"})
        EXPECT_FALSE(SimClock::parse(bad)) << bad;
}
