#pragma once
// The two INI files the quote server hands out after each login: "forex.ini"
// (the risk-free rate for option pricing) and "HolidayX.ini" (exchange holiday
// calendars by market code and year). A successful load replaces what was
// held; a failed one keeps it. The quotation facade owns the loads; the
// tables are read by the market list and the trading-day keeper.
//
// Loads report failure as the user-visible text (empty on success), which the
// caller files as an error log record of type 2; this library sits below the
// log records.

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "Include/VXBase.h"
#include "VXQuotation/Holiday.h"

class ForexHoliday {
public:
    static constexpr const char* kForexFile = "forex.ini";
    static constexpr const char* kHolidayFile = "HolidayX.ini";

    static ForexHoliday& getInstance();
    ForexHoliday(const ForexHoliday&) = delete;
    ForexHoliday& operator=(const ForexHoliday&) = delete;

    // Reads "forex.ini" from the data configuration folder, or from the
    // installation's configuration folder when the data folder has none.
    std::wstring loadForex();
    std::wstring loadForexFile(const std::string& path);
    // Reads "<folder>/<name>" and installs its tables.
    std::wstring loadHoliday(std::string_view folder, std::string_view name);

    // "riskfree" / 100; INVALID_VALUE until a file was read.
    double getRiskFreeRate() const;
    // The installed tables; null before the first successful load.
    std::shared_ptr<const HolidayInfos> getHolidays() const;
    std::shared_mutex& holidayLock() const { return holidayLock_; }
    // Forgets the installed tables: the state before the first load (tests).
    void clearHolidays();
    // The data of a fresh start (tests): no tables and no rate. The hook
    // stays with whoever set it.
    void reset();

    // Run once after the first tables are installed (the application's
    // quote side: it computes the local trading day).
    void setFirstHolidaysHook(std::function<void()> hook);

private:
    ForexHoliday() = default;

    std::atomic<double> riskFreeRate_{INVALID_VALUE};
    mutable std::shared_mutex holidayLock_;
    std::shared_ptr<const HolidayInfos> holidays_;
    std::mutex hookLock_;
    std::function<void()> firstHolidaysHook_;
};
