#pragma once
// A market clock that stands still where a test puts it.

#include <atomic>
#include <chrono>
#include <memory>

#include "Include/VXFunctions.h"
#include "VXQuotation/MarketClock.h"

namespace vxtest {

class TestClock {
public:
    TestClock() : impl_(std::make_shared<Impl>()) { MarketClock::set(impl_); }
    ~TestClock() { MarketClock::set(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void set(std::chrono::system_clock::time_point tp) { impl_->ticks.store(tp.time_since_epoch().count()); }
    void set(TimePoint100ns tp) {
        set(std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(tp.time_since_epoch())));
    }
    // Local date and time (yyyymmdd, HHMMSS) plus milliseconds.
    void setLocal(uint32_t yyyymmdd, uint32_t hhmmss, int millis = 0) {
        set(zonedTimeFromDateTime(yyyymmdd, hhmmss) + std::chrono::milliseconds(millis));
    }

private:
    struct Impl : MarketClock {
        std::atomic<std::chrono::system_clock::rep> ticks{0};
        time_point now() const override { return time_point(time_point::duration(ticks.load())); }
    };
    std::shared_ptr<Impl> impl_;
};

}  // namespace vxtest
