#pragma once
// Quote triggers: each watches the snapshots of one instrument and fires once
// when its condition holds (a condition order waiting for a price, a stop
// watcher, a spread order). A trigger keeps its instrument subscribed through
// its embedded plain consumer while it lives.
//
// Two delivering threads may hold snapshots of one instrument at once (while
// its key moves between the CTP stream and the own push server, or a spread
// leg and the instrument itself). The registry evaluates an instrument's
// triggers under that instrument's lock, so a trigger's evaluations never
// overlap: it fires at most once and its counters stay consistent, with no
// lock of its own to take on every snapshot; a removed trigger never fires.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Include/VXBase.h"
#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuoteHandler.h"

class TriggerBase {
public:
    TriggerBase();
    virtual ~TriggerBase() = default;
    // Never 0: to callers 0 means "no trigger".
    int32_t id() const { return m_id; }

    // The next id after `last`, skipping 0 after a wrap-around.
    static int32_t nextId(std::atomic<int32_t>& counter);

private:
    int32_t m_id;
};

class QuoteTrigger : public TriggerBase, public CodeKey, public VXQuoteHandler {
public:
    explicit QuoteTrigger(const CodeKey& key);
    ~QuoteTrigger() override = default;

    // True when the condition holds with this snapshot (may count it).
    virtual bool isNewData(const QuoteDataPtr& quote) = 0;
    // Called once after isNewData held; drops the quote registration.
    virtual void onTriggered(const QuoteDataPtr& quote);

    // True only for the one evaluation that fires it. The caller keeps the
    // evaluations of one trigger from overlapping (the registry: under the
    // instrument's lock).
    bool evaluate(const QuoteDataPtr& quote) {
        if (m_fired.load(std::memory_order_relaxed)) return false;
        if (!isNewData(quote)) return false;
        m_fired.store(true, std::memory_order_release);
        return true;
    }
    // After this no evaluation fires the trigger. The registry cancels under
    // the instrument's lock, so an evaluation running then finishes first.
    void cancel() { m_fired.store(true, std::memory_order_release); }
    bool isFired() const { return m_fired.load(); }
    const CodeKey& tradeKey() const { return m_tradeKey; }

private:
    CodeKey m_tradeKey;
    std::atomic<bool> m_fired{false};
};

// A trigger that reports its firing to a callable (trigger id, snapshot).
class QuoteTriggerFun : public QuoteTrigger {
public:
    using Fun = std::function<void(int32_t id, const QuoteDataPtr& quote)>;
    QuoteTriggerFun(const CodeKey& key, Fun fun) : QuoteTrigger(key), m_fun(std::move(fun)) {}
    void onTriggered(const QuoteDataPtr& quote) override;

private:
    Fun m_fun;
};

// Fires after `times` consecutive snapshots whose price of the given kind
// compares with `price`.
class PriceTimesTriggerBase : public QuoteTrigger {
public:
    using Callback = std::function<void()>;
    PriceTimesTriggerBase(const CodeKey& key, char direction, char priceType, int32_t times, double price,
                          Callback callback);
    void onTriggered(const QuoteDataPtr& quote) override;

    int32_t count() const { return m_count; }

protected:
    template <class Cmp>
    bool countPrice(const QuoteData& quote);

    int32_t m_times;
    double m_price;
    char m_direction;
    char m_priceType;
    Callback m_callback;
    int32_t m_count = 0;
};

template <class Cmp>
class PriceTimesTriggerBaseT : public PriceTimesTriggerBase {
public:
    using PriceTimesTriggerBase::PriceTimesTriggerBase;
    bool isNewData(const QuoteDataPtr& quote) override { return quote && countPrice<Cmp>(*quote); }
};

template <class Cmp>
bool PriceTimesTriggerBase::countPrice(const QuoteData& quote) {
    const double p = quote.getPrice(m_priceType, m_direction);
    if (!isValidNumber(p)) return false;  // an absent price neither counts nor resets
    if (!Cmp()(p, m_price)) {
        m_count = 0;
        return false;
    }
    ++m_count;
    // Unsigned: times 0 and 1 fire at once, a negative count never does.
    return static_cast<uint32_t>(m_count) >= static_cast<uint32_t>(m_times);
}

// N = 0: any price type but last; N = 1: the last price, counting only
// snapshots that carry a new trade (combination instruments count all).
template <int N, class Cmp>
class PriceTimesTrigger : public PriceTimesTriggerBaseT<Cmp> {
public:
    using PriceTimesTriggerBaseT<Cmp>::PriceTimesTriggerBaseT;
};

template <class Cmp>
class PriceTimesTrigger<1, Cmp> : public PriceTimesTriggerBaseT<Cmp> {
public:
    PriceTimesTrigger(const CodeKey& key, char direction, int32_t times, double price,
                      PriceTimesTriggerBase::Callback callback)
        : PriceTimesTriggerBaseT<Cmp>(key, direction, kPriceTypeLast, times, price, std::move(callback)),
          m_comboCode(key.isComboCode()) {}

    static constexpr char kPriceTypeLast = 5;

    bool isNewData(const QuoteDataPtr& quote) override;

private:
    int32_t m_lastTradingDay = 0;
    int32_t m_lastVolume = 0;
    bool m_comboCode;
};

void assertVolumeNotBack();
// The snapshot's volume as the trigger counts it: truncated, and clamped
// (a volume from the network may be anything).
int32_t triggerVolume(double volume);

template <class Cmp>
bool PriceTimesTrigger<1, Cmp>::isNewData(const QuoteDataPtr& quote) {
    if (!quote) return false;
    const int32_t day = quote->tradingDay;
    const int32_t volume = triggerVolume(quote->volume);
    if (day <= m_lastTradingDay) {
        if (volume < m_lastVolume) assertVolumeNotBack();
        if (!m_comboCode && m_lastVolume >= volume) return false;  // no trade since the last one counted
    } else {
        m_lastTradingDay = day;
    }
    m_lastVolume = volume;
    return PriceTimesTriggerBaseT<Cmp>::isNewData(quote);
}

// Compares a quote price with a target as triggers do: equal within 1e-6.
struct TriggerPriceAtOrBelow {
    bool operator()(double price, double target) const { return price <= target + 1e-6; }
};
struct TriggerPriceAtOrAbove {
    bool operator()(double price, double target) const { return price >= target - 1e-6; }
};

// Fires on the first snapshot whose price of one type (for a direction)
// compares with the target; an absent price (an empty book side) never fires.
// A spread order waits on its counter price with this: a buy while the ask is
// above its price, a sell while the bid is below it.
template <class Cmp>
class QuoteTriggerPriceTypeT : public QuoteTriggerFun {
public:
    QuoteTriggerPriceTypeT(const CodeKey& key, char direction, char priceType, double price, Fun fun)
        : QuoteTriggerFun(key, std::move(fun)), m_price(price), m_direction(direction), m_priceType(priceType) {}
    bool isNewData(const QuoteDataPtr& quote) override {
        if (!quote) return false;
        const double p = quote->getPrice(m_priceType, m_direction);
        return isValidNumber(p) && Cmp()(p, m_price);
    }

private:
    double m_price;
    char m_direction;
    char m_priceType;
};

class QuoteTriggerFactory {
public:
    // kind 1: greater-or-equal, 2: less-or-equal. Price type 5 builds a
    // last-price trigger. Empty (with a record) for a key without trade key
    // or another kind.
    static std::shared_ptr<PriceTimesTriggerBase> createTrigger(const CodeKey& key, char direction, char priceType,
                                                               int32_t times, int kind, double price,
                                                               PriceTimesTriggerBase::Callback callback);
};
