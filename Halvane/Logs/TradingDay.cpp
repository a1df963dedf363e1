/*
 * Yields the trading day from an installed callback, or the local calendar date while none is
 * installed; a mutex guards the shared pointer to it.
 */
#include "Halvane/Logs/TradingDay.h"

#include <ctime>
#include <memory>
#include <mutex>

#include "Include/VXLocalTime.h"

namespace {

std::mutex g_sourceLock;
std::shared_ptr<const std::function<int32_t()>> g_source;

int32_t localDate() { return static_cast<int32_t>(toLocalDateTime(time(nullptr)).date()); }

}  // namespace

void setTradingDaySource(std::function<int32_t()> source) {
    auto fn = source ? std::make_shared<const std::function<int32_t()>>(std::move(source)) : nullptr;
    std::lock_guard<std::mutex> guard(g_sourceLock);
    g_source = std::move(fn);
}

int32_t currentTradingDay() {
    std::shared_ptr<const std::function<int32_t()>> fn;
    {
        std::lock_guard<std::mutex> guard(g_sourceLock);
        // The copy keeps the callback alive and lets it run unlocked, so it may itself call
        // setTradingDaySource.
        fn = g_source;
    }
    return fn ? (*fn)() : localDate();
}
