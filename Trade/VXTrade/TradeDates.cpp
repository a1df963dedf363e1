/*
 * Holds the process-wide trading day and the clock offsets of the exchanges. Days reported from
 * outside go through startNewTradingDayUnsafe, which only moves forward and runs the day-switch
 * handler on a worker thread; days carried by quotes must first pass a window around the local
 * trading day. That local day is computed from the clock and the holiday calendar and recomputed
 * by a timer that re-arms itself. A second self-renewing timer calls the on-line handler at each
 * window start. Where both are needed, dayLock_ is taken before lock_.
 */
#include "Trade/VXTrade/TradeDates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include <fmt/chrono.h>
#include <string_view>

#include "Halvane/Logs/Logs.h"
#include "Halvane/Logs/TradingDay.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/ForexHoliday.h"
#include "VXQuotation/Holiday.h"
#include "VXQuotation/MarketClock.h"
#include "VXQuotation/QuoteData.h"

namespace {

using Clock = std::chrono::system_clock;

// Long enough for any run of weekends and exchange holidays.
constexpr int kMaxDaysToTradingDay = 60;

std::tm localTm(Clock::time_point tp) {
    std::tm local{};
    toLocalTm(Clock::to_time_t(tp), local);
    return local;
}

// Packs the date as yyyymmdd: tm_year 124, tm_mon 4, tm_mday 1 gives 20240501. Such numbers
// compare in date order.
int32_t dateOf(const std::tm& t) { return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday; }

// The local moment `days` days after the date of `base`, at hour:minute:second
// (an hour past 23 rolls into the next day).
Clock::time_point localAt(const std::tm& base, int days, int hour, int minute, int second) {
    // The day may run past the end of the month (the 31st plus 1 is passed as 32), so this relies
    // on localToEpoch to carry it over.
    return Clock::from_time_t(static_cast<time_t>(
        localToEpoch(base.tm_year + 1900, base.tm_mon + 1, base.tm_mday + days, hour, minute, second)));
}

// Splits yyyymmdd for the weekday: 20240504 becomes 2024, 5, 4 and gives 6, a Saturday; 0 is
// Sunday.
bool isWeekend(int32_t date) {
    const int wd = dayOfWeek(date / 10000, date / 100 % 100, date % 100);
    return wd == 0 || wd == 6;
}

// A target already past gives 0 instead of wrapping to a huge unsigned wait; the upper bound is
// about 24.8 days in milliseconds.
uint32_t waitMs(Clock::time_point from, Clock::time_point to) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, 0x7FFFFFFF));
}

// Seconds of the day of "H:M:S"; -1 when it does not parse.
int32_t secondsOfDay(std::string_view text) {
    // The view need not end in a terminator, which sscanf needs; copying at most 15 characters
    // into the zeroed buffer leaves one.
    char buf[16] = {};
    text.copy(buf, std::min(text.size(), sizeof(buf) - 1));
    int h = 0, m = 0, s = 0;
    if (std::sscanf(buf, "%d:%d:%d", &h, &m, &s) != 3) return -1;
    // Hours up to 47 pass, so a time counted on past midnight stays usable: 24:30:00 gives 88200.
    if (h < 0 || h > 47 || m < 0 || m > 59 || s < 0 || s > 60) return -1;
    return h * 3600 + m * 60 + s;
}

// A record field may fill its array without a terminator, so the length search stops at the
// array's end.
template <size_t N>
std::string_view fixedText(const char (&a)[N]) {
    return {a, strnlen(a, N)};
}

}  // namespace

// ---------------------------------------------------------------------------

TradeDates& TradeDates::getInstance() {
    // Services used by the timers and the records are built first, so they
    // are destroyed after this one.
    vx::log::touchRegistry();
    Timers::getInstance();
    VXThreadPool::getInstance();
    Logs::getInstance();
    static TradeDates s_instance;
    return s_instance;
}

TradeDates::TradeDates() {
    // Falls back in steps: the reported day, then the local trading day if it was computed, then
    // the plain calendar date of the clock.
    setTradingDaySource([] {
        TradeDates& dates = TradeDates::getInstance();
        if (uint32_t day = dates.getCurTradingDay()) return static_cast<int32_t>(day);
        if (int32_t day = dates.localTradingDay_.load()) return day;
        return dateOf(localTm(MarketClock::current()));
    });
    CatalogueServices::update([](CatalogueServices& s) {
        // Unlike the source above, this one has no fallback and gives 0 until a day is reported.
        s.tradingDay = [] { return static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay()); };
    });
}

TradeDates::~TradeDates() {
    // The timers stop before the worker is joined; destroying a std::thread that is still joinable
    // would terminate the process.
    stopTimers();
    joinSwitchWorker();
}

void TradeDates::setDaySwitchHandler(DaySwitchFn fn) {
    std::lock_guard lock(lock_);
    daySwitch_ = std::move(fn);
}

void TradeDates::setOnLineHandler(OnLineFn fn) {
    std::lock_guard lock(lock_);
    onLine_ = std::move(fn);
}

// --- current trading day -------------------------------------------------------

void TradeDates::startNewTradingDayUnsafe(uint32_t day) {
    std::lock_guard lock(dayLock_);
    const uint32_t previous = curTradingDay_.load();
    // Checked under the lock, so several sources reporting the same day cause one switch, and an
    // earlier day never takes the current one back.
    if (day <= previous) return;
    curTradingDay_.store(day);
    // The first day has no predecessor to switch from, so it is stored and logged without starting
    // the worker.
    if (previous == 0) {
        Logs::getInstance().addLog(L"交易日：{}", day);
        return;
    }
    VXLOG_INFO("trading day {} -> {}", previous, day);
    // A second switch waits for the first one under the day lock.
    if (switchRunning_.load()) VX_ASSERT_FAIL();
    // A finished worker stays joinable until joined, and assigning a new thread over a joinable
    // one terminates the process.
    if (switchWorker_.joinable()) switchWorker_.join();
    DaySwitchFn handler;
    {
        // Copied under lock_ and called without it, so the handler may use functions that take
        // that lock.
        std::lock_guard hooks(lock_);
        handler = daySwitch_;
    }
    // Set before the thread starts, so isSwitchRunning has no gap in which a started switch looks
    // finished.
    switchRunning_.store(true);
    switchWorker_ = std::thread([this, handler = std::move(handler), day] {
        try {
            // A std::exception leaving the thread function would end the process; caught here, it
            // is logged and the running flag is still cleared.
            if (handler) handler(day);
        } catch (const std::exception& e) {
            VXLOG_ERR("day switch to {} failed: {}", day, e.what());
        }
        switchRunning_.store(false);
    });
}

bool TradeDates::onQuoteTradingDay(uint32_t day) {
    // A lock-free early exit, since quotes mostly repeat the current day; startNewTradingDayUnsafe
    // compares again under its lock.
    if (day == 0 || day <= curTradingDay_.load()) return false;
    int32_t local = 0;
    if (!isNearLocalTradingDay(static_cast<int32_t>(day), &local)) {
        reportRefusedQuoteDay(day, local);
        return false;
    }
    startNewTradingDayUnsafe(day);
    return true;
}

int32_t TradeDates::getLocalTradingDayNow() const {
    if (int32_t day = localTradingDay_.load()) return day;
    // Not computed yet: compute it here, through the calendar, or a day after
    // a long holiday would look days ahead of the local day.
    std::shared_ptr<const HolidayInfos> holidays = ForexHoliday::getInstance().getHolidays();
    return computeLocalTradingDay(MarketClock::current(), holidays.get());
}

bool TradeDates::isNearLocalTradingDay(int32_t day, int32_t* localOut) const {
    const int32_t local = getLocalTradingDayNow();  // the const overloads of addDays leave it alone
    if (localOut) *localOut = local;
    // With a local day of 20240510 the window runs from 20240424 to 20240511, both ends included.
    const int32_t earliest = addDays(local, -kQuoteDayMaxDaysBefore);
    const int32_t latest = addDays(local, kQuoteDayMaxDaysAfter);
    return day >= earliest && day <= latest;
}

void TradeDates::reportRefusedQuoteDay(uint32_t day, int32_t local) {
    std::lock_guard lock(refusedLock_);
    // The size is tested before inserting, so the set stops growing at the limit; a failed insert
    // means the day was already reported.
    if (refusedQuoteDays_.size() >= kMaxReportedQuoteDays || !refusedQuoteDays_.insert(day).second) return;
    VXLOG_WARN("quote trading day {} ignored: too far from the local trading day {}", day, local);
    if (refusedQuoteDays_.size() == kMaxReportedQuoteDays)
        VXLOG_WARN("{} quote trading days ignored; further ones are not reported", kMaxReportedQuoteDays);
}

void TradeDates::joinSwitchWorker() {
    std::lock_guard lock(dayLock_);
    // Called from the switch handler itself, this would have the worker wait for its own end,
    // hence the comparison of thread ids.
    if (switchWorker_.joinable() && switchWorker_.get_id() != std::this_thread::get_id()) switchWorker_.join();
}

// --- local trading day -------------------------------------------------------------

int32_t TradeDates::getLocalTradingDay() const {
    const int32_t day = localTradingDay_.load();
    if (day == 0) VX_ASSERT_FAIL();
    return day;
}

// Friday 2024-05-10 at 16:30 starts from 20240511, skips Saturday and Sunday, and gives 20240513
// unless the calendar marks it as a holiday. The date is not const, so addDays moves it in place.
int32_t TradeDates::computeLocalTradingDay(time_point now, const HolidayInfos* holidays) {
    const std::tm local = localTm(now);
    int32_t date = dateOf(local);
    if (local.tm_hour >= kLocalDayRollHour) addDays(date, 1);
    for (int i = 0; i < kMaxDaysToTradingDay; ++i) {
        if (!isWeekend(date) && !(holidays && holidays->isHoliday(static_cast<uint32_t>(date)))) return date;
        addDays(date, 1);
    }
    VXLOG_ERR("no trading day within {} days of {}; the holiday calendar is broken", kMaxDaysToTradingDay,
              dateOf(local));
    // Reached only when every day tried was closed; the caller still gets a date, not 0.
    return date;
}

void TradeDates::calcLocalTradingDay() {
    const time_point now = MarketClock::current();
    std::shared_ptr<const HolidayInfos> holidays = ForexHoliday::getInstance().getHolidays();
    // A missing calendar, or one without markets, is recorded and then dropped, so the day is
    // computed from weekends alone.
    if (!holidays || holidays->getMarkets().empty()) {
        VX_ASSERT_FAIL();
        holidays = nullptr;
    }
    const int32_t day = computeLocalTradingDay(now, holidays.get());
    localTradingDay_.store(day);
    VXLOG_INFO("local trading day {}", day);

    const std::tm local = localTm(now);
    const int days = local.tm_hour < kLocalDayRollHour ? 0 : 1;
    // Keeps the minutes and seconds of now: a run at 10:25:07 arms 16:25:07 today, and that run
    // arms 16:25:07 tomorrow. Each firing thus falls past the roll hour, where the next day
    // counts.
    const time_point next = localAt(local, days, kLocalDayRollHour, local.tm_min, local.tm_sec);
    if (!localDayTimer_.start(waitMs(now, next), 0, [this] { calcLocalTradingDay(); }, true))
        VXLOG_WARN("calcLocalTradingDay: timer not started");
}

// --- trading day of an instrument ------------------------------------------------

int32_t TradeDates::getTradingDay(const CodeInfoPtr& info, time_point moment) {
    if (!info) {
        VX_ASSERT_FAIL();
        return 0;
    }
    const int32_t day = getInstrumentTradingDay(*info, moment);
    if (day == 0) VX_ASSERT_FAIL();
    return day;
}

// --- on-line timer -----------------------------------------------------------------

void TradeDates::setTradeTimes(std::vector<OnLineTime> times) {
    // An empty list is recorded but still stored; nextOnLineTime then uses the default hour.
    if (times.empty()) VX_ASSERT_FAIL();
    std::lock_guard lock(lock_);
    windows_ = std::move(times);
}

std::vector<TradeDates::OnLineTime> TradeDates::getTradeTimes() const {
    std::lock_guard lock(lock_);
    return windows_;
}

// Expects the windows in ascending order of start, as the first later one in the list wins. With
// starts 850 and 2050, Tuesday 12:00 gives 20:50 the same day, and Friday 21:00 gives Monday
// 08:50.
TradeDates::time_point TradeDates::nextOnLineTime(time_point now, const std::vector<OnLineTime>& windows) {
    const std::tm local = localTm(now);
    if (windows.empty()) {
        // Without windows the default hour applies on weekends too.
        return localAt(local, local.tm_hour < kDefaultOnLineHour ? 0 : 1, kDefaultOnLineHour, 0, 0);
    }
    const int first = windows.front().first;
    auto at = [&local](int days, int hhmm) { return localAt(local, days, hhmm / 100, hhmm % 100, 0); };
    // On Sunday and Saturday the answer is Monday's first window, one or two days ahead.
    if (local.tm_wday == 0) return at(1, first);
    if (local.tm_wday == 6) return at(2, first);
    const int hhmm = local.tm_hour * 100 + local.tm_min;
    // The comparison is strict, so a timer that fires in the start minute of a window picks the
    // following window and not the same one again.
    for (const OnLineTime& w : windows)
        if (w.first > hhmm) return at(0, w.first);
    // Friday's last window is followed by Monday's first.
    return at(local.tm_wday == 5 ? 3 : 1, first);
}

bool TradeDates::startTimerTradeOnLine() {
    const time_point now = MarketClock::current();
    const time_point next = nextOnLineTime(now, getTradeTimes());
    const uint32_t wait = waitMs(now, next);
    const std::tm n = localTm(now), x = localTm(next);
    const uint32_t seconds = wait / 1000;
    VXLOG_INFO("[{:%Y-%m-%d %H:%M}] Next Time: {:%Y-%m-%d %H:%M}，{:02}:{:02}:{:02}, {}", n, x, seconds / 3600,
               seconds / 60 % 60, seconds % 60, wait);
    if (!onLineTimer_.start(wait, 0, [this] { onOnLineTimer(); }, true)) {
        VXLOG_WARN("startTimerTradeOnLine failed");
        return false;
    }
    return true;
}

void TradeDates::onOnLineTimer() {
    VXLOG_INFO("尝试重连");
    OnLineFn handler;
    {
        // The handler runs on a copy, outside the lock, so it may itself set hooks or windows.
        std::lock_guard lock(lock_);
        handler = onLine_;
    }
    if (handler) handler();
    // Arms the next round from a pool thread once the handler has returned, even when no handler
    // is set; without this the timer would fire only once.
    VXThreadPool::getInstance().add([this] { startTimerTradeOnLine(); });
}

void TradeDates::stopTimers() {
    onLineTimer_.stop();
    localDayTimer_.stop();
}

void TradeDates::reset() {
    stopTimers();
    // Held to the end, so no report can start a new worker between the join and the clearing of
    // the day. The lock is recursive, which lets joinSwitchWorker take it again.
    std::lock_guard day(dayLock_);
    joinSwitchWorker();
    curTradingDay_ = 0;
    localTradingDay_ = 0;
    std::lock_guard lock(lock_);
    windows_.clear();
    daySwitch_ = nullptr;
    onLine_ = nullptr;
    std::lock_guard refused(refusedLock_);
    refusedQuoteDays_.clear();
}

// ---------------------------------------------------------------------------
// AllTradeTimes

AllTradeTimes& AllTradeTimes::getInstance() {
    static AllTradeTimes s_instance;
    return s_instance;
}

int32_t AllTradeTimes::getOffset(int index) const {
    if (index < 0 || index >= kExchangeCount) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return offsets_[index].load(std::memory_order_relaxed);
}

int32_t AllTradeTimes::getExchange(int index) const {
    if (index < 0 || index >= kExchangeCount) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return index + 1;
}

void AllTradeTimes::setTimes(const CTP_677::CThostFtdcRspUserLoginField& rec) {
    const auto now = MarketClock::current();
    const std::tm local = localTm(now);
    // Local time as seconds of the day, the base that the login time and the exchange times are
    // compared with.
    const int32_t L = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;

    const std::string_view loginText = fixedText(rec.LoginTime);
    const int32_t login = secondsOfDay(loginText);
    // Without a login time there is nothing to check the clock against.
    const bool haveD = login >= 0;
    // At local 09:00:00 (32400) a login time of 09:01:30 (32490) gives 90, which reaches the limit
    // of 60 and is shown to the user.
    const int32_t D = haveD ? login - L : 0;
    if (!haveD) VXLOG_WARN("login time \"{}\" does not parse; clock check skipped", loginText);
    if (haveD && D >= kClockAheadWarnSeconds) {
        char localText[32];
        std::strftime(localText, sizeof(localText), "%Y-%m-%d %H:%M:%S", &local);
        Logs::getInstance().logError(kLogError, {}, L"请校准时间：本地时间 {}；服务器时间 {}", to_wide(localText),
                                     to_wide(loginText));
        if (D > kClockAheadWarnSeconds) VX_ASSERT_FAIL();
    }

    const std::string_view times[kExchangeCount] = {fixedText(rec.SHFETime), fixedText(rec.DCETime),
                                                    fixedText(rec.CZCETime), fixedText(rec.FFEXTime),
                                                    fixedText(rec.INETime),  fixedText(rec.GFEXTime)};
    for (int i = 0; i < kExchangeCount; ++i) {
        // An exchange without a time, or with one that does not parse, keeps the offset of an
        // earlier login.
        if (times[i].empty()) continue;
        const int32_t t = secondsOfDay(times[i]);
        if (t < 0) {
            VXLOG_WARN("exchange time \"{}\" does not parse", times[i]);
            continue;
        }
        int32_t offset = t - L;
        // At local 09:00:00 an exchange time of 13:00:00 gives 14400, beyond the limit of 3600, so
        // the login's offset D replaces it. Without a login time the stored offset stays.
        if (offset >= kExchangeAheadLimitSeconds) {
            if (!haveD) continue;
            offset = D;
        }
        offsets_[i].store(offset, std::memory_order_relaxed);
    }
}
