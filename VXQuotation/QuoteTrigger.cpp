/*
 * Gives triggers their ids, runs what follows a firing, and builds the price-count triggers. The
 * conditions themselves are templates in the header; here the price type and kind pick which one
 * is built. The registry calls onTriggered once an evaluation has held, and an override that holds
 * a callable runs it before dropping the trigger's quote registration.
 */
#include "VXQuotation/QuoteTrigger.h"

#include <cmath>
#include <functional>
#include <limits>

#include "Include/VXLog.h"

namespace {

std::atomic<int32_t> g_lastTriggerId{0};

}  // namespace

int32_t TriggerBase::nextId(std::atomic<int32_t>& counter) {
    // Unsigned arithmetic: the wrap-around is defined, and 0 is skipped.
    auto bump = [&counter] {
        // A failed exchange reloads old, so a retry counts from the current value and two racing
        // threads get different ids.
        uint32_t old = static_cast<uint32_t>(counter.load());
        while (!counter.compare_exchange_weak(reinterpret_cast<int32_t&>(old), static_cast<int32_t>(old + 1u))) {
        }
        return static_cast<int32_t>(old + 1u);
    };
    int32_t id = bump();
    // With the counter at -1 the first bump yields 0 and the second yields 1.
    if (id == 0) id = bump();
    return id;
}

TriggerBase::TriggerBase() : m_id(nextId(g_lastTriggerId)) {}

// Resolved once: the registry files and removes the trigger by this stored key, so both reach the
// same bucket.
QuoteTrigger::QuoteTrigger(const CodeKey& key) : CodeKey(key), m_tradeKey(key.getTradeCodeKey()) {}

void QuoteTrigger::onTriggered(const QuoteDataPtr&) { unregAll(); }

void QuoteTriggerFun::onTriggered(const QuoteDataPtr& quote) {
    if (m_fun) m_fun(id(), quote);
    unregAll();
}

PriceTimesTriggerBase::PriceTimesTriggerBase(const CodeKey& key, char direction, char priceType, int32_t times,
                                             double price, Callback callback)
    : QuoteTrigger(key),
      m_times(times),
      m_price(price),
      m_direction(direction),
      m_priceType(priceType),
      m_callback(std::move(callback)) {}

void PriceTimesTriggerBase::onTriggered(const QuoteDataPtr&) {
    if (m_callback) m_callback();
    unregAll();
}

void assertVolumeNotBack() { VX_ASSERT_FAIL(); }

int32_t triggerVolume(double volume) {
    // Converting a double outside the int32 range is undefined, so 3e9 is clamped to 2147483647
    // first; NaN and infinities count as 0.
    if (!std::isfinite(volume)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(std::fmin(std::fmax(volume, lo), hi)));
}

std::shared_ptr<PriceTimesTriggerBase> QuoteTriggerFactory::createTrigger(const CodeKey& key, char direction,
                                                                         char priceType, int32_t times, int kind,
                                                                         double price,
                                                                         PriceTimesTriggerBase::Callback callback) {
    if (!key || !key.getTradeCodeKey()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    using Ge = std::greater_equal<double>;
    using Le = std::less_equal<double>;
    // The last-price constructor sets the price type itself, so it is not passed on. Both
    // comparisons are exact, without the 1e-6 tolerance of TriggerPriceAtOrBelow.
    const bool last = priceType == 5;
    if (kind == 1) {
        if (last) return std::make_shared<PriceTimesTrigger<1, Ge>>(key, direction, times, price, std::move(callback));
        return std::make_shared<PriceTimesTrigger<0, Ge>>(key, direction, priceType, times, price, std::move(callback));
    }
    if (kind == 2) {
        if (last) return std::make_shared<PriceTimesTrigger<1, Le>>(key, direction, times, price, std::move(callback));
        return std::make_shared<PriceTimesTrigger<0, Le>>(key, direction, priceType, times, price, std::move(callback));
    }
    VX_ASSERT_FAIL();
    return nullptr;
}
