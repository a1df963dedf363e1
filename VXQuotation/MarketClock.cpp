/*
 * Keeps one process-wide clock in an atomic slot that starts with the system clock, plus a flag
 * that lets current() skip the slot. set() writes both, and get() reads only the slot.
 */
#include "VXQuotation/MarketClock.h"

#include <ctime>

#include <atomic>

namespace {

std::shared_ptr<const MarketClock> systemClock() {
    static const auto s_clock = std::make_shared<const MarketClock>();
    return s_clock;
}

std::atomic<std::shared_ptr<const MarketClock>>& slot() {
    static std::atomic<std::shared_ptr<const MarketClock>> s_slot{systemClock()};
    return s_slot;
}

std::atomic<bool> g_installed{false};

}  // namespace

std::shared_ptr<const MarketClock> MarketClock::get() { return slot().load(); }

void MarketClock::set(std::shared_ptr<const MarketClock> clock) {
    // Must stay above the move below, which empties clock and would spoil the null test.
    g_installed.store(clock != nullptr);
    slot().store(clock ? std::move(clock) : systemClock());
}

MarketClock::time_point MarketClock::current() {
    if (!g_installed.load(std::memory_order_acquire)) return std::chrono::system_clock::now();
    return get()->now();
}

MarketClock::time_point FixedMarketClock::atLocal(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving applies.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}
