#pragma once
// The process-wide keeper of the trading day. Futures trade in sessions that
// cross midnight, so the trading day is not the calendar day: the broker, the
// account service and the quotes report it, and until they do a local
// trading day is computed from the clock and the holiday calendar.
//
// Also runs the trade on-line timer, which logs accounts in again whenever an
// on-line window of the trade servers opens. Every reading of "now" goes
// through MarketClock, so tests can place the clock anywhere.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "Include/Thread/Timer.h"
#include "VXQuotation/CodeInfo.h"

class HolidayInfos;

namespace CTP_677 {
struct CThostFtdcRspUserLoginField;
}

class TradeDates {
public:
    using time_point = std::chrono::system_clock::time_point;
    using OnLineTime = std::pair<uint16_t, uint16_t>;  // HHMM start, end
    using DaySwitchFn = std::function<void(uint32_t newDay)>;
    using OnLineFn = std::function<void()>;

    // From this local hour on, the local trading day is the next day.
    static constexpr int kLocalDayRollHour = 16;
    // Without on-line windows the timer fires daily at this hour.
    static constexpr int kDefaultOnLineHour = 20;
    // A quote's trading day counts only this near the local trading day
    // (calendar days): older covers a long holiday, newer a clock slightly ahead.
    static constexpr int kQuoteDayMaxDaysBefore = 16;
    static constexpr int kQuoteDayMaxDaysAfter = 1;
    // Distinct refused quote days that are reported; later ones go unreported.
    static constexpr size_t kMaxReportedQuoteDays = 64;

    static TradeDates& getInstance();
    ~TradeDates();
    TradeDates(const TradeDates&) = delete;
    TradeDates& operator=(const TradeDates&) = delete;

    // --- hooks of the application ---
    // The day-switch processing, run on the switch worker with the new day.
    void setDaySwitchHandler(DaySwitchFn fn);
    // Expiry of the on-line timer: log in again every enabled account that is
    // not logged in.
    void setOnLineHandler(OnLineFn fn);

    // --- current trading day ---
    // Reports a trading day (yyyymmdd); a later day than the current one
    // becomes current and, when there was one before, starts a day switch.
    void startNewTradingDayUnsafe(uint32_t day);
    // A trading day carried by a quote: taken only when it lies near the
    // local trading day, so one broken quote cannot switch the day. True
    // when it was passed on. A refused day is reported once, not once per
    // quote that carries it.
    bool onQuoteTradingDay(uint32_t day);
    // Whether a trading day lies near the local trading day (the window a
    // quote's day must keep); `local` gets the day compared with.
    bool isNearLocalTradingDay(int32_t day, int32_t* local = nullptr) const;
    // The current trading day; 0 until the first report.
    uint32_t getCurTradingDay() const { return curTradingDay_.load(); }
    bool isSwitchRunning() const { return switchRunning_.load(); }
    // Waits for the worker of the last switch (shutdown, tests).
    void joinSwitchWorker();

    // --- local trading day ---
    // The local trading day; 0 with an assertion record before it was computed.
    int32_t getLocalTradingDay() const;
    // The local trading day, computed from the clock and the calendar now
    // when it was not computed yet (no record).
    int32_t getLocalTradingDayNow() const;
    // Computes it from the clock and the facade's holiday calendar, and arms
    // the timer that computes it again after the next 16 o'clock.
    void calcLocalTradingDay();
    // From `now`: from 16:00 the next day, then the first day that is neither
    // a weekend day nor a holiday of the calendar (null: weekends only).
    static int32_t computeLocalTradingDay(time_point now, const HolidayInfos* holidays);

    // --- trading day of an instrument at a moment ---
    // By the session group of the instrument's quote market; 0 with an
    // assertion record without instrument, market or session group.
    static int32_t getTradingDay(const CodeInfoPtr& info, time_point moment);

    // --- on-line timer ---
    void setTradeTimes(std::vector<OnLineTime> times);
    std::vector<OnLineTime> getTradeTimes() const;
    // Arms the one-shot timer to the next window start; false when it could not.
    bool startTimerTradeOnLine();
    // The next window start after `now` (only the start times count).
    static time_point nextOnLineTime(time_point now, const std::vector<OnLineTime>& windows);

    // Stops the on-line and the local-day timer (second exit callback).
    void stopTimers();
    // Stops the timers, waits for the switch worker and forgets the days, the
    // windows and the hooks: the state of a fresh start (tests).
    void reset();

private:
    TradeDates();
    void onOnLineTimer();
    void reportRefusedQuoteDay(uint32_t day, int32_t local);

    // Guards the current day and the switch worker; recursive because a
    // switch handler may report a day itself.
    mutable std::recursive_mutex dayLock_;
    std::atomic<bool> switchRunning_{false};
    std::thread switchWorker_;
    std::atomic<uint32_t> curTradingDay_{0};

    mutable std::mutex lock_;  // windows and hooks
    std::vector<OnLineTime> windows_;
    DaySwitchFn daySwitch_;
    OnLineFn onLine_;

    std::atomic<int32_t> localTradingDay_{0};

    // Every pushed quote carries its day: the days already reported as refused.
    std::mutex refusedLock_;
    std::set<uint32_t> refusedQuoteDays_;
    Timer localDayTimer_;
    Timer onLineTimer_;
};

// Per exchange, how far its clock is from the local clock, as reported at
// each trader login.
class AllTradeTimes {
public:
    static constexpr int kExchangeCount = 6;  // SHFE, DCE, CZCE, CFFEX, INE, GFEX
    // A login time this far ahead of the local clock is reported to the user.
    static constexpr int32_t kClockAheadWarnSeconds = 60;
    // An exchange time this far ahead is not believed; the login's offset is used.
    static constexpr int32_t kExchangeAheadLimitSeconds = 3600;

    static AllTradeTimes& getInstance();

    void setTimes(const CTP_677::CThostFtdcRspUserLoginField& rec);

    // Offset in seconds (exchange clock minus local clock) of entry 0..5.
    int32_t getOffset(int index) const;
    // Exchange number (1 SHFE ... 6 GFEX) of entry 0..5.
    int32_t getExchange(int index) const;

private:
    AllTradeTimes() = default;
    std::atomic<int32_t> offsets_[kExchangeCount] = {};
};
