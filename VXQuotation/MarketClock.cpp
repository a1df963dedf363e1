#include "VXQuotation/MarketClock.h"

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

}  // namespace

std::shared_ptr<const MarketClock> MarketClock::get() { return slot().load(); }

void MarketClock::set(std::shared_ptr<const MarketClock> clock) {
    slot().store(clock ? std::move(clock) : systemClock());
}
