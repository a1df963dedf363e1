#pragma once
// The one clock of the demo's simulated exchanges. The quote server, the
// market-data front and the broker are started with the same epoch: each
// counts market steps (half seconds) from it, so their random walks stand at
// the same step, and each derives the same trading day and time of day.
// A session clock runs a trading day whatever the wall clock says: 09:00:00
// at the epoch, then on with the wall clock, through the day session's
// breaks; the wall clock gives the real hours. Every answer takes the moment
// asked about, so tests need no real time. The trading day passes over the
// holidays of the calendar file the terminal is handed, so the simulated
// exchanges and the terminal name the same day.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/sim/SimStatus.h"

class HolidayInfos;

namespace vxsim {

class SimClock {
public:
    using time_point = std::chrono::system_clock::time_point;
    static constexpr int kStepMs = 500;
    static constexpr int32_t kSessionStartMs = 9 * 3600 * 1000;

    // Trading phases, as the exchanges' status pushes name them.
    static constexpr char kBeforeTrading = '0';
    static constexpr char kNoTrading = '1';
    static constexpr char kContinuous = '2';
    static constexpr char kClosed = '6';

    static SimClock session(time_point epoch);
    static SimClock wall(time_point epoch);
    // "<epoch seconds>" (a session) or "real:<epoch seconds>"; nullopt for
    // anything else.
    static std::optional<SimClock> parse(std::string_view text);

    // The holidays of a calendar file ("HolidayX.ini") count as closed days
    // from now on; a file that cannot be read leaves weekends only.
    SimStatus useHolidayFile(const std::string& path);
    void setHolidays(std::shared_ptr<const HolidayInfos> holidays) { m_holidays = std::move(holidays); }

    bool isSession() const { return m_session; }
    // The session's day is the epoch's; the wall clock's day is that of `now`.
    int32_t tradingDay(time_point now) const;
    int32_t msOfDay(time_point now) const;
    // "HH:MM:SS" of msOfDay.
    std::string timeText(time_point now) const;
    // Whole steps since the epoch (0 before it).
    int64_t steps(time_point now) const;
    // When the next step begins.
    time_point nextStep(time_point now) const;
    // The trading phase at `now`: the day session 09:00-10:15, 10:30-11:30,
    // 13:30-15:00 and the night session 21:00-23:00 trade continuously.
    char phase(time_point now) const;
    static char phaseAt(int32_t msOfDay);

    // The trading day of a local moment as the terminal reckons it: the
    // date, the next one from 16:00, Saturdays, Sundays and the calendar's
    // holidays (none without one) passed over.
    static int32_t tradingDayOf(time_point t, const HolidayInfos* holidays = nullptr);

private:
    SimClock(time_point epoch, bool session) : m_epoch(epoch), m_session(session) {}

    time_point m_epoch;
    bool m_session = true;
    std::shared_ptr<const HolidayInfos> m_holidays;
};

}  // namespace vxsim
