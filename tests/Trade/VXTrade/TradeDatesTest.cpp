#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Halvane/Logs/Logs.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/ForexHoliday.h"
#include "support/TestSupport.h"
#include "tests/VXQuotation/QuoteClockFixture.h"

namespace {

using time_point = std::chrono::system_clock::time_point;

time_point localTime(uint32_t yyyymmdd, uint32_t hhmmss) {
    return time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        zonedTimeFromDateTime(yyyymmdd, hhmmss).time_since_epoch()));
}

class TradeDatesTest : public ::testing::Test {
protected:
    // Every case starts from no trading day, no calendar, no windows and no hooks.
    void SetUp() override {
        TradeDates::getInstance().reset();
        ForexHoliday::getInstance().clearHolidays();
    }
    void TearDown() override {
        TradeDates::getInstance().reset();
        ForexHoliday::getInstance().clearHolidays();
    }
    // Once, after the last case: the stop drops any re-arming task a case
    // left, and the restart gives later tests of the process a working pool.
    static void TearDownTestSuite() {
        VXThreadPool::getInstance().stop();
        VXThreadPool::getInstance().restart();
    }
    // Holidays of "HolidayX.ini": Monday 2025-06-02 is a holiday.
    void loadHolidays() {
        vxtest::writeFile(dir / "HolidayX.ini",
                          "[holiday-2025]\nSHFE=CN\nDCE=CN\n[CN-2025]\n1=1\n6=2\n10=1,2,3,6,7,8\n");
        ASSERT_EQ(ForexHoliday::getInstance().loadHoliday(dir.str(), "HolidayX.ini"), L"");
    }
    static TradeDates& dates() { return TradeDates::getInstance(); }

    vxtest::TempDir dir;
    vxtest::TestClock clock;
};

TEST_F(TradeDatesTest, LocalTradingDayRollsAtSixteenAndSkipsClosedDays) {
    loadHolidays();
    struct Case {
        uint32_t day, time;
        int32_t expected;
    } cases[] = {
        {20250530, 160500, 20250603},  // Friday after 16:00, Monday a holiday: Tuesday
        {20250530, 155959, 20250530},  // Friday before 16:00
        {20250530, 160000, 20250603},
        {20250110, 160500, 20250113},  // an ordinary Friday evening: Monday
        {20250531, 100000, 20250603},  // Saturday
        {20250930, 163000, 20251009},  // before the National Day week
        {20251001, 90000, 20251009},   // a holiday itself
    };
    for (const Case& c : cases) {
        clock.setLocal(c.day, c.time);
        dates().calcLocalTradingDay();
        EXPECT_EQ(dates().getLocalTradingDay(), c.expected) << c.day << " " << c.time;
    }
    // Without a calendar only weekends are skipped.
    EXPECT_EQ(TradeDates::computeLocalTradingDay(localTime(20250530, 160500), nullptr), 20250602);
}

TEST_F(TradeDatesTest, LocalTradingDayBeforeAnyCalendar) {
    vxtest::AssertCounter asserts;
    EXPECT_EQ(dates().getLocalTradingDay(), 0);
    EXPECT_EQ(asserts.delta(), 1u);
    clock.setLocal(20250530, 160500);
    dates().calcLocalTradingDay();
    EXPECT_EQ(dates().getLocalTradingDay(), 20250602);
    EXPECT_EQ(asserts.delta(), 2u);
}

TEST_F(TradeDatesTest, NextOnLineTime) {
    const std::vector<TradeDates::OnLineTime> windows = {{800, 1600}, {2000, 2700}};
    struct Case {
        uint32_t day, time;
        bool withWindows;
        uint32_t nextDay, nextTime;
    } cases[] = {
        {20250530, 210000, true, 20250602, 80000},   // Friday night: Monday
        {20250528, 75900, true, 20250528, 80000},    // Wednesday before the first window
        {20250528, 80000, true, 20250528, 200000},   // at a start: the next one
        {20250528, 203000, true, 20250529, 80000},   // Wednesday night: Thursday
        {20250601, 100000, true, 20250602, 80000},   // Sunday
        {20250531, 235900, true, 20250602, 80000},   // Saturday
        {20250528, 195900, false, 20250528, 200000},
        {20250528, 200000, false, 20250529, 200000},
    };
    for (const Case& c : cases) {
        const time_point next =
            TradeDates::nextOnLineTime(localTime(c.day, c.time), c.withWindows ? windows : decltype(windows){});
        EXPECT_EQ(next, localTime(c.nextDay, c.nextTime)) << c.day << " " << c.time;
    }
    // A start past 2359 rolls into the next day.
    EXPECT_EQ(TradeDates::nextOnLineTime(localTime(20250528, 100000), {{2500, 2600}}), localTime(20250529, 10000));
}

TEST_F(TradeDatesTest, OnLineTimerFiresAtTheWindowStartAndRearms) {
    vxtest::AssertCounter asserts;
    dates().setTradeTimes({});
    EXPECT_EQ(asserts.delta(), 1u);
    dates().setTradeTimes({{800, 1600}, {2000, 2700}});

    std::promise<void> fired;
    std::mutex lock;
    int calls = 0;
    dates().setOnLineHandler([&] {
        std::lock_guard guard(lock);
        if (++calls == 1) {
            clock.setLocal(20250528, 80001);  // the next arming waits for 20:00
            fired.set_value();
        }
    });
    clock.setLocal(20250528, 75959, 950);  // 50 ms before the window opens
    ASSERT_TRUE(dates().startTimerTradeOnLine());
    ASSERT_EQ(fired.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // No further re-arming; the other cases get the pool back.
    vxtest::RestartPoolAtEnd restartPool;
    VXThreadPool::getInstance().stop();
    dates().stopTimers();
    std::lock_guard guard(lock);
    EXPECT_EQ(calls, 1);
    dates().setOnLineHandler(nullptr);
}

TEST_F(TradeDatesTest, OneSwitchWorkerPerLaterDay) {
    std::mutex lock;
    std::vector<uint32_t> switched;
    dates().setDaySwitchHandler([&](uint32_t day) {
        std::lock_guard guard(lock);
        switched.push_back(day);
    });
    Logs::LogFile& log = Logs::getInstance().ordinary();
    const size_t records = log.size();

    dates().startNewTradingDayUnsafe(20250603);
    dates().startNewTradingDayUnsafe(20250603);
    dates().startNewTradingDayUnsafe(20250530);
    EXPECT_EQ(dates().getCurTradingDay(), 20250603u);
    ASSERT_EQ(log.size(), records + 1);
    EXPECT_EQ(log.at(0)->text, L"交易日：20250603");
    dates().joinSwitchWorker();
    EXPECT_TRUE(switched.empty());

    dates().startNewTradingDayUnsafe(20250604);
    dates().startNewTradingDayUnsafe(20250605);  // waits for the first worker
    dates().startNewTradingDayUnsafe(20250604);
    dates().joinSwitchWorker();
    EXPECT_FALSE(dates().isSwitchRunning());
    EXPECT_EQ(dates().getCurTradingDay(), 20250605u);
    EXPECT_EQ(switched, (std::vector<uint32_t>{20250604, 20250605}));
    EXPECT_EQ(log.size(), records + 1);
    dates().setDaySwitchHandler(nullptr);
}

TEST_F(TradeDatesTest, QuoteDaysFarFromTheLocalDayAreIgnored) {
    loadHolidays();
    clock.setLocal(20250530, 100000);
    dates().calcLocalTradingDay();
    ASSERT_EQ(dates().getLocalTradingDay(), 20250530);
    int switches = 0;
    dates().setDaySwitchHandler([&switches](uint32_t) { ++switches; });

    EXPECT_TRUE(dates().onQuoteTradingDay(20250529));
    EXPECT_FALSE(dates().onQuoteTradingDay(20991231));  // a broken quote
    EXPECT_FALSE(dates().onQuoteTradingDay(20250603));  // days ahead of the local day
    EXPECT_FALSE(dates().onQuoteTradingDay(20240101));
    EXPECT_EQ(dates().getCurTradingDay(), 20250529u);
    EXPECT_TRUE(dates().onQuoteTradingDay(20250530));
    dates().joinSwitchWorker();
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(dates().getCurTradingDay(), 20250530u);
    dates().setDaySwitchHandler(nullptr);

    vxtest::AssertCounter asserts;
    EXPECT_EQ(TradeDates::getTradingDay(nullptr, localTime(20250530, 100000)), 0);
    EXPECT_EQ(asserts.delta(), 1u);
}

// Every pushed quote carries its day: before the broker reports a trading day, a
// stream of quotes from one broken day writes one record, not one per quote.
TEST_F(TradeDatesTest, RefusedQuoteDayIsReportedOncePerDistinctDay) {
    clock.setLocal(20250530, 100000);
    dates().calcLocalTradingDay();
    vxtest::LogCapture log;
    for (int i = 0; i < 500; ++i) {
        EXPECT_FALSE(dates().onQuoteTradingDay(20991231));
        EXPECT_FALSE(dates().onQuoteTradingDay(20240101));
    }
    EXPECT_EQ(log.count("quote trading day 20991231 ignored"), 1u) << log.text();
    EXPECT_EQ(log.count("quote trading day 20240101 ignored"), 1u) << log.text();
    EXPECT_EQ(dates().getCurTradingDay(), 0u);
}

// The memory of reported days is bounded: the last reported day is the limit's,
// one notice follows it, and a day past the limit is refused without a record.
TEST_F(TradeDatesTest, RefusedQuoteDaysReportedUpToTheLimit) {
    clock.setLocal(20250530, 100000);
    dates().calcLocalTradingDay();
    vxtest::LogCapture log;
    const uint32_t first = 20300101;
    for (uint32_t i = 0; i <= TradeDates::kMaxReportedQuoteDays; ++i) {
        EXPECT_FALSE(dates().onQuoteTradingDay(first + i));
        EXPECT_FALSE(dates().onQuoteTradingDay(first + i));
    }
    EXPECT_EQ(log.count(" ignored: too far from the local trading day"), TradeDates::kMaxReportedQuoteDays);
    EXPECT_TRUE(log.has(fmt::format("quote trading day {} ignored",
                                     first + TradeDates::kMaxReportedQuoteDays - 1)));
    EXPECT_FALSE(log.has(fmt::format("quote trading day {} ignored",
                                     first + TradeDates::kMaxReportedQuoteDays)));
    EXPECT_EQ(log.count("further ones are not reported"), 1u);
}

template <size_t N>
void put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

TEST_F(TradeDatesTest, ExchangeClockOffsetsAndClockCheck) {
    clock.setLocal(20250528, 100000);
    Logs::LogFile& log = Logs::getInstance().ordinary();
    AllTradeTimes& times = AllTradeTimes::getInstance();

    struct Case {
        const char* login;
        size_t errors;
        uint64_t asserts;
    } cases[] = {
        {"10:01:15", 1, 1}, {"10:01:00", 1, 0}, {"10:00:59", 0, 0}, {"09:50:00", 0, 0}, {"", 0, 0},
    };
    for (const Case& c : cases) {
        CTP_677::CThostFtdcRspUserLoginField rec{};
        put(rec.LoginTime, c.login);
        const size_t before = log.size();
        vxtest::AssertCounter asserts;
        times.setTimes(rec);
        EXPECT_EQ(log.size() - before, c.errors) << c.login;
        if (c.errors) {
            EXPECT_TRUE(log.at(0)->isError);
            EXPECT_EQ(log.at(0)->text, L"请校准时间：本地时间 2025-05-28 10:00:00；服务器时间 " + to_wide(c.login));
        }
        EXPECT_EQ(asserts.delta(), c.asserts) << c.login;
    }

    CTP_677::CThostFtdcRspUserLoginField rec{};
    put(rec.LoginTime, "10:00:30");
    put(rec.SHFETime, "12:00:00");  // two hours ahead: not believed
    put(rec.DCETime, "08:00:00");   // two hours behind: kept
    put(rec.CZCETime, "10:00:05");
    put(rec.GFEXTime, "10:00:02");
    times.setTimes(rec);
    put(rec.CZCETime, "");  // an empty time leaves the entry alone
    times.setTimes(rec);
    EXPECT_EQ(times.getOffset(0), 30);
    EXPECT_EQ(times.getOffset(1), -7200);
    EXPECT_EQ(times.getOffset(2), 5);
    EXPECT_EQ(times.getOffset(3), 0);
    EXPECT_EQ(times.getOffset(5), 2);
    EXPECT_EQ(times.getExchange(5), 6);
    // Six exchanges: index 6 is one past the end.
    vxtest::AssertCounter outOfRange;
    EXPECT_EQ(times.getOffset(6), 0);
    EXPECT_EQ(times.getExchange(6), 0);
    EXPECT_EQ(times.getOffset(-1), 0);
    EXPECT_EQ(outOfRange.delta(), 3u);
}

// The evening before the National Day holidays the quote server already names
// the first trading day after them. Before any local day was computed, the
// check computes one itself, and must do so through the holiday calendar.
TEST_F(TradeDatesTest, AQuoteDayAfterALongHolidayIsCheckedThroughTheCalendar) {
    loadHolidays();
    clock.setLocal(20250930, 170000);
    EXPECT_TRUE(dates().onQuoteTradingDay(20251009));
    dates().joinSwitchWorker();
    EXPECT_EQ(dates().getCurTradingDay(), 20251009u);
}

}  // namespace
