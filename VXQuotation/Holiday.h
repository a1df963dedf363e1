#pragma once
// Exchange holiday calendars: one calendar per base name and year, and for each
// market code the calendars that apply to it. A table is built on one thread,
// then published whole and only read afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The holidays of one calendar in one year; dates are yyyymmdd.
class HolidayInfo {
public:
    HolidayInfo(std::string name, uint32_t year);

    // Appends a date; a date of another year is kept with an assertion record.
    void _addDay(uint32_t yyyymmdd);
    bool contains(uint32_t yyyymmdd) const;

    const std::string& getName() const { return name_; }
    uint32_t getYear() const { return year_; }
    const std::vector<uint32_t>& getDates() const { return dates_; }

private:
    friend class HolidayInfos;
    std::string name_;  // "{base}-{year}", such as CN-2025
    uint32_t year_;
    std::vector<uint32_t> dates_;
};

using HolidayInfoPtr = std::shared_ptr<const HolidayInfo>;

// The calendars of one market, ascending by year.
class MarketHolidayInfos {
public:
    explicit MarketHolidayInfos(std::string code) : code_(std::move(code)) {}

    // Inserted after every calendar whose year is not greater; a second
    // calendar of one year is kept with an assertion record (only the first counts).
    void add(HolidayInfoPtr calendar);
    bool isHoliday(uint32_t yyyymmdd) const;

    const std::string& getCode() const { return code_; }
    const std::vector<HolidayInfoPtr>& getCalendars() const { return calendars_; }

private:
    std::string code_;
    std::vector<HolidayInfoPtr> calendars_;
};

using MarketHolidayInfosPtr = std::shared_ptr<const MarketHolidayInfos>;

// The whole holiday table: calendars by name (byte-wise), markets by code
// (ASCII case ignored).
class HolidayInfos {
public:
    HolidayInfos() = default;
    HolidayInfos(HolidayInfos&&) noexcept = default;
    HolidayInfos& operator=(HolidayInfos&&) noexcept = default;
    HolidayInfos(const HolidayInfos&) = delete;
    HolidayInfos& operator=(const HolidayInfos&) = delete;

    // Files a finished calendar. Dates that are not ascending (a file that
    // lists months in text order gives October before February) are sorted,
    // with an assertion record, so that lookups by binary search hold.
    void addHoliday(std::shared_ptr<HolidayInfo> calendar);
    HolidayInfoPtr getHoliday(std::string_view name) const;
    void addMarketInfo(std::string_view marketCode, const HolidayInfoPtr& calendar);
    MarketHolidayInfosPtr getMarketInfo(std::string_view marketCode) const;
    // The answer of the first market record (lowest code); false without one.
    bool isHoliday(uint32_t yyyymmdd) const;

    const std::vector<HolidayInfoPtr>& getCalendars() const { return calendars_; }
    const std::vector<std::shared_ptr<MarketHolidayInfos>>& getMarkets() const { return markets_; }

private:
    std::vector<HolidayInfoPtr> calendars_;
    std::vector<std::shared_ptr<MarketHolidayInfos>> markets_;
};
