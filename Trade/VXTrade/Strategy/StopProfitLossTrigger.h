#pragma once
// The quote triggers of a stop watcher's lines, one class per position
// direction (48 long, 49 short) and watched price (2 the price the position
// closes at: bid 1 for a long, ask 1 for a short; 5 the last price, counted
// only on snapshots that carry a new trade).
//
// isTriggered runs on every snapshot of the instrument, on the one thread
// that delivers them (and once at arming): a few comparisons, no allocation,
// and no lock but a try of the watcher's when a stop-loss sees a new
// favourable extreme. Its counters belong to those evaluations alone.

#include <cmath>
#include <cstdint>
#include <memory>

#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "VXQuotation/QuoteTrigger.h"

template <char Dir, uint8_t PriceType>
class StopProfitTrigger : public QuoteTrigger {
    static_assert(Dir == 48 || Dir == 49);
    static_assert(PriceType == 2 || PriceType == 5);

public:
    StopProfitTrigger(const CodeKey& key, StopProfitLossRef watcher, StopProfitLossInfoRef entry, uint32_t times)
        : QuoteTrigger(key),
          m_watcher(std::move(watcher)),
          m_entry(std::move(entry)),
          m_times(times),
          m_combination(key.isComboCode()) {}
    ~StopProfitTrigger() override = default;

    bool isNewData(const QuoteDataPtr& quote) override { return quote && isTriggered(*quote); }
    void onTriggered(const QuoteDataPtr& quote) override {
        m_watcher->onTriggered(m_entry, id(), true);
        QuoteTrigger::onTriggered(quote);
    }

    bool isTriggered(const QuoteData& quote) {
        if (PriceType == 5 && !isNewTrade(quote)) return false;
        const double price = watchedPrice(quote);
        if (!isValidSPLPrice(price)) return false;
        if (!reached(price, m_entry->profit.price)) {
            m_count = 0;
            return false;
        }
        ++m_count;
        return m_count >= m_times;
    }

    uint32_t count() const { return m_count; }

protected:
    static double watchedPrice(const QuoteData& quote) {
        if (PriceType == 5) return quote.getLastPrice();
        return Dir == 48 ? quote.getBidPrice1() : quote.getAskPrice1();
    }
    // The stop-profit side: above for a long, below for a short.
    static bool reached(double price, double line) { return Dir == 48 ? price >= line : price <= line; }

    // True for a snapshot that carries a trade this trigger has not counted.
    bool isNewTrade(const QuoteData& quote) {
        if (m_combination) return true;
        const uint32_t day = static_cast<uint32_t>(quote.tradingDay);
        const int32_t volume = triggerVolume(quote.volume);
        if (day > m_lastTradingDay) {
            m_lastTradingDay = day;
            m_lastVolume = volume;
            return true;
        }
        if (volume > m_lastVolume) {
            m_lastVolume = volume;
            return true;
        }
        if (volume < m_lastVolume) assertVolumeNotBack();
        return false;
    }

    StopProfitLossRef m_watcher;
    StopProfitLossInfoRef m_entry;
    uint32_t m_times;
    uint32_t m_count = 0;
    uint32_t m_lastTradingDay = 0;
    int32_t m_lastVolume = 0;
    bool m_combination;
};

template <char Dir, uint8_t PriceType>
class StopLossTrigger : public StopProfitTrigger<Dir, PriceType> {
    using Base = StopProfitTrigger<Dir, PriceType>;

public:
    using Base::Base;

    bool isNewData(const QuoteDataPtr& quote) override { return quote && isTriggered(*quote); }
    void onTriggered(const QuoteDataPtr& quote) override {
        this->m_watcher->onTriggered(this->m_entry, this->id(), false);
        QuoteTrigger::onTriggered(quote);
    }

    bool isTriggered(const QuoteData& quote) {
        const double price = Base::watchedPrice(quote);
        if (!isValidSPLPrice(price)) return false;
        if (m_startPrice == INVALID_VALUE) m_startPrice = m_extreme = price;
        const bool fresh = PriceType != 5 || this->isNewTrade(quote);
        if (fresh && beyondLoss(price, this->m_entry->loss.price)) {
            if (better(price, m_extreme)) VX_ASSERT_FAIL();
            ++this->m_count;
            return this->m_count >= this->m_times;
        }
        if (better(price, m_extreme)) trail(quote, price);
        if (fresh) this->m_count = 0;
        return false;
    }

private:
    // The stop-loss side: below for a long, above for a short.
    static bool beyondLoss(double price, double line) { return Dir == 48 ? price <= line : price >= line; }
    static bool better(double price, double extreme) { return Dir == 48 ? price > extreme : price < extreme; }

    void trail(const QuoteData& quote, double price) {
        const double tick = quote.getPriceTick();
        // A tick that is not a positive number would divide into nonsense.
        if (!(tick > 0) || tick == INVALID_VALUE || !std::isfinite(tick)) {
            m_extreme = price;
            return;
        }
        const double moved = (Dir == 48 ? price - m_startPrice : m_startPrice - price) / tick;
        // A little slack: 3612 - 3600 over a tick of 0.2 is 59.999... in doubles.
        const double whole = moved + 1e-9;
        const uint32_t ticks = whole >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(whole);
        // The extreme moves only once the watcher took the trail: a busy
        // watcher sees it again with the next snapshot.
        if (this->m_watcher->tryFloatPrice(ticks, tick)) m_extreme = price;
    }

    double m_startPrice = INVALID_VALUE;
    double m_extreme = INVALID_VALUE;
};
