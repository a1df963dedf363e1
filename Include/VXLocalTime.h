#pragma once
// The machine's local time without the C library on the hot path. localtime_r
// takes a process-wide lock, and mktime re-reads the zone file (a stat of
// /etc/localtime) on every call when TZ is unset, as on a normal desktop; a
// quote or a log record must not pay that. The zone's offsets are read once
// into a table of spans (read again when TZ or the zone file changes, checked
// every few seconds, or when an instant falls outside the years it covers);
// conversions read the published table without a lock. glibc itself fills the
// table, so results equal localtime_r and mktime with tm_isdst = -1.

#include <cstdint>
#include <ctime>

// Local calendar fields of one instant, as localtime_r gives them.
struct LocalDateTime {
    int64_t year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 Sunday .. 6 Saturday
    int yearDay = 0;  // 0..365
    bool dst = false;
    int32_t utcOffset = 0;         // seconds east of UTC
    const char* zoneName = "UTC";  // abbreviation; lives as long as the process

    uint32_t date() const { return uint32_t(year * 10000 + month * 100 + day); }  // yyyymmdd
    uint32_t timeOfDay() const { return uint32_t(hour * 10000 + minute * 100 + second); }  // HHMMSS
};

LocalDateTime toLocalDateTime(int64_t epochSeconds);
// Seconds east of UTC in force at that instant.
int32_t localUtcOffset(int64_t epochSeconds);
// localtime_r's form; false (tm untouched) when the year does not fit a tm.
bool toLocalTm(int64_t epochSeconds, std::tm& out);

// The instant of a local date and time. Fields past their range carry over as
// in mktime (25:00 is 01:00 of the next day, month 13 is January of the next
// year). A local time that occurs twice (clocks set back) gives the earlier
// instant; one that clocks set forward skip is read with the offset before the
// change (02:30 becomes 03:30), as mktime does.
int64_t localToEpoch(int64_t year, int month, int day, int hour, int minute, int second);

// Reads the zone again now; for a program that has just changed TZ.
void reloadLocalZone();

// Days since 1970-01-01 of a proleptic Gregorian date, and back; month 1..12.
int64_t daysFromCivil(int64_t year, int month, int day);
void civilFromDays(int64_t days, int64_t& year, int& month, int& day);
