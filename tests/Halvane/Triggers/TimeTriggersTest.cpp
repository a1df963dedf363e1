// Time triggers on an injected clock: due times, firing order, and the tick
// that runs only while a trigger waits.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <vector>

#include "Halvane/Triggers/TimeTriggers.h"
#include "Include/VXTiming.h"
#include "support/TestSupport.h"

namespace {

// Seconds since the epoch of a local time (tests run in Asia/Shanghai).
int64_t at(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return mktime(&t);
}

class TimeTriggersTest : public ::testing::Test {
protected:
    TimeTriggersTest() {
        // Ticks are driven by hand; the process timer would fire only after an hour.
        saved = TimingProfile::getInstance().timeTriggerTick;
        TimingProfile::getInstance().timeTriggerTick = std::chrono::hours(1);
    }
    ~TimeTriggersTest() override { TimingProfile::getInstance().timeTriggerTick = saved; }

    std::atomic<int64_t> now{at(2026, 3, 10, 9, 0, 0)};
    TimeTriggers triggers{[this] { return now.load(); }};
    std::vector<std::string> fired;
    std::chrono::milliseconds saved{};
};

TEST_F(TimeTriggersTest, DueTimeIsTodayOrTomorrow) {
    const int64_t nine = at(2026, 3, 10, 9, 0, 0);
    struct Case {
        uint32_t time;
        int64_t due;
    } cases[] = {
        {90000, nine},                            // now itself is due now
        {90001, nine + 1},                        // later today
        {85959, at(2026, 3, 11, 8, 59, 59)},      // earlier: tomorrow
        {235959, at(2026, 3, 10, 23, 59, 59)},
        {0, at(2026, 3, 11, 0, 0, 0)},
        {246000, at(2026, 3, 11, 1, 0, 0)},  // past the end of the day rolls over, not earlier
    };
    for (const Case& c : cases) EXPECT_EQ(TimeTrigger::dueTimeOf(c.time, nine), c.due) << c.time;
}

TEST_F(TimeTriggersTest, EqualTimesFireInAddOrderOnOneTickAndEarlierTimesWaitForTomorrow) {
    triggers.addTimeTrigger(90010, [&] { fired.push_back("b1"); });
    triggers.addTimeTrigger(90005, [&] { fired.push_back("a"); });
    triggers.addTimeTrigger(90010, [&] { fired.push_back("b2"); });
    triggers.addTimeTrigger(85000, [&] { fired.push_back("tomorrow"); });
    now = at(2026, 3, 10, 9, 0, 9);
    triggers.tick();
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    now = at(2026, 3, 10, 9, 0, 11);
    triggers.tick();
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b1", "b2"}));
    now = at(2026, 3, 10, 23, 0, 0);
    triggers.tick();
    EXPECT_EQ(fired.size(), 3u);
    now = at(2026, 3, 11, 8, 50, 0);
    triggers.tick();
    EXPECT_EQ(fired.back(), "tomorrow");
}

TEST_F(TimeTriggersTest, TheTickRunsOnlyWhileATriggerWaits) {
    EXPECT_FALSE(triggers.isTicking());
    const int32_t id = triggers.addTimeTrigger(100000, [&] { fired.push_back("x"); });
    EXPECT_TRUE(triggers.isTicking());
    now = at(2026, 3, 10, 10, 0, 0);
    triggers.tick();
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_FALSE(triggers.isTicking());
    // Restarts with the next add; stops when the last one is deleted.
    const int32_t id2 = triggers.addTimeTrigger(110000, [&] { fired.push_back("y"); });
    EXPECT_NE(id2, id);
    EXPECT_TRUE(triggers.isTicking());
    vxtest::AssertCounter asserts;
    triggers.delTimeTrigger(12345678);  // unknown id: nothing
    EXPECT_TRUE(triggers.isTicking());
    triggers.delTimeTrigger(id2);
    EXPECT_FALSE(triggers.isTicking());
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(fired.size(), 1u);
}

// More than 5000 s late: an "assert" record, and it fires anyway.
TEST_F(TimeTriggersTest, ALateTriggerIsRecordedAndFiresAnyway) {
    const int64_t due = at(2026, 3, 10, 9, 1, 0);
    for (int64_t late : {int64_t{5000}, int64_t{5001}}) {
        now = at(2026, 3, 10, 9, 0, 0);
        bool ran = false;
        triggers.addTimeTrigger(90100, [&] { ran = true; });
        vxtest::AssertCounter asserts;
        now = due + late;
        triggers.tick();
        EXPECT_TRUE(ran) << late;
        EXPECT_EQ(asserts.delta(), late > 5000 ? 1u : 0u) << late;
    }
}

// The process timer drives the tick (shortened through the timing profile).
TEST_F(TimeTriggersTest, TheTimerFiresADueTrigger) {
    TimingProfile::getInstance().timeTriggerTick = std::chrono::milliseconds(10);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // A callback may add a trigger: the lock is not held while it runs.
    triggers.addTimeTrigger(90000, [&] {
        triggers.addTimeTrigger(100000, [] {});
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; }));
    EXPECT_EQ(triggers.size(), 1u);
}

}  // namespace
