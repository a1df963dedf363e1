/*
 * Turns a moment of the system clock into market time: step number, time of day, trading phase and
 * trading day. Each answer is worked out from the epoch, the mode and the moment passed in, so
 * asking changes nothing. The two modes part in msOfDay, which timeText and phase build on, while
 * steps and nextStep count from the epoch in both. The trading day also depends on the calendar,
 * so set one before asking for days.
 */
#include "tools/sim/market/SimClock.h"

#include <charconv>
#include <ctime>

#include <fmt/format.h>

#include "VXQuotation/Calendar/HolidayFile.h"

namespace vxsim {

namespace {

constexpr int64_t kClockDayMs = 24LL * 3600 * 1000;
// Long enough for the longest run of holidays and weekends (a golden week).
constexpr int kMaxDaysToTradingDay = 31;

std::tm localOf(SimClock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm out{};
    localtime_r(&seconds, &out);
    return out;
}

int64_t msSince(SimClock::time_point from, SimClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

SimClock SimClock::session(time_point epoch) { return SimClock(epoch, true); }

SimClock SimClock::wall(time_point epoch) { return SimClock(epoch, false); }

// A bare "real:", trailing characters as in "12x", an overflow and a negative number all give
// nullopt.
std::optional<SimClock> SimClock::parse(std::string_view text) {
    const bool real = text.starts_with("real:");
    if (real) text.remove_prefix(5);
    int64_t seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || seconds < 0) return std::nullopt;
    const time_point epoch{std::chrono::seconds(seconds)};
    return real ? wall(epoch) : session(epoch);
}

SimStatus SimClock::useHolidayFile(const std::string& path) {
    // Read into a fresh table that is swapped in only on success, so a failed read keeps the
    // calendar already set.
    auto tables = std::make_shared<HolidayInfos>();
    if (!HolidayFile::read(path, *tables).empty() || tables->getMarkets().empty())
        return SimStatus::failed("no holiday calendar in " + path);
    m_holidays = std::move(tables);
    return SimStatus::ok();
}

int32_t SimClock::tradingDay(time_point now) const {
    return tradingDayOf(m_session ? m_epoch : now, m_holidays.get());
}

int32_t SimClock::msOfDay(time_point now) const {
    if (m_session) {
        const int64_t elapsed = std::max<int64_t>(0, msSince(m_epoch, now));
        // A moment before the epoch counts as 09:00:00, and the sum wraps at midnight: 15 hours
        // after the epoch gives 0.
        return static_cast<int32_t>((kSessionStartMs + elapsed) % kClockDayMs);
    }
    const std::tm local = localOf(now);
    // std::tm holds whole seconds, so the milliseconds come from the moment itself.
    const int64_t ms = msSince(std::chrono::time_point_cast<std::chrono::seconds>(now), now);
    return static_cast<int32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000LL + ms);
}

std::string SimClock::timeText(time_point now) const {
    const int32_t s = msOfDay(now) / 1000;
    return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

int64_t SimClock::steps(time_point now) const { return std::max<int64_t>(0, msSince(m_epoch, now)) / kStepMs; }

// From the epoch on, the answer is strictly later than now: at epoch + 500 ms steps is 1, which
// gives epoch + 1000 ms.
SimClock::time_point SimClock::nextStep(time_point now) const {
    return m_epoch + std::chrono::milliseconds((steps(now) + 1) * kStepMs);
}

char SimClock::phase(time_point now) const { return phaseAt(msOfDay(now)); }

char SimClock::phaseAt(int32_t msOfDay) {
    // 36,900,000 ms is minute 615, so 10 * 100 + 15 = 1015, the first minute of the morning break.
    const int32_t hhmm = msOfDay / 60000 / 60 * 100 + msOfDay / 60000 % 60;
    struct Span {
        int32_t from, to;  // HHMM, the end excluded
        char phase;
    };
    static constexpr Span kDay[] = {
        {0, 855, kClosed},         {855, 900, kBeforeTrading}, {900, 1015, kContinuous}, {1015, 1030, kNoTrading},
        {1030, 1130, kContinuous}, {1130, 1330, kNoTrading},   {1330, 1500, kContinuous}, {1500, 2100, kClosed},
        {2100, 2300, kContinuous}, {2300, 2400, kClosed},
    };
    for (const Span& s : kDay)
        if (hhmm >= s.from && hhmm < s.to) return s.phase;
    return kClosed;
}

int32_t SimClock::tradingDayOf(time_point t, const HolidayInfos* holidays) {
    std::tm local = localOf(t);
    // From 16:00 the next day is traded (its night session), as the terminal reckons.
    int add = local.tm_hour >= 16 ? 1 : 0;
    local.tm_hour = 12;  // away from daylight-saving edges
    local.tm_min = local.tm_sec = 0;
    for (int i = 0; i < kMaxDaysToTradingDay; ++i) {
        std::tm day = local;
        // mktime carries a day past the month's end into the next month and fills in tm_wday. Each
        // pass starts from the same date, so Friday 17:00 tries Saturday, Sunday, then Monday.
        day.tm_mday += add;
        day.tm_isdst = -1;
        std::mktime(&day);
        const int32_t date = (day.tm_year + 1900) * 10000 + (day.tm_mon + 1) * 100 + day.tm_mday;
        const bool holiday = holidays && holidays->isHoliday(static_cast<uint32_t>(date));
        if (day.tm_wday != 0 && day.tm_wday != 6 && !holiday) return date;
        ++add;
    }
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace vxsim
