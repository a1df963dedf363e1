#pragma once
// The wall clock that quote snapshots and the trading-day keeper read. It is
// the system clock unless a test installs its own, so day boundaries, weekends
// and the on-line windows can be checked at any moment without waiting.

#include <chrono>
#include <memory>

class MarketClock {
public:
    using time_point = std::chrono::system_clock::time_point;

    virtual ~MarketClock() = default;
    virtual time_point now() const { return std::chrono::system_clock::now(); }

    // The clock in use; never null.
    static std::shared_ptr<const MarketClock> get();
    // Installs a clock; null restores the system clock.
    static void set(std::shared_ptr<const MarketClock> clock);

    // Read once per quote: without an installed clock it costs no shared
    // pointer load (an atomic shared_ptr serialises the quote threads).
    static time_point current();
};

// A clock that stands still: pictures and checks of one moment.
class FixedMarketClock : public MarketClock {
public:
    explicit FixedMarketClock(time_point at) : m_at(at) {}
    time_point now() const override { return m_at; }

    // The moment of a local date and time (month 1-12), as mktime reads it.
    static time_point atLocal(int year, int month, int day, int hour, int minute, int second);

private:
    time_point m_at;
};
