#pragma once
// An account's margin-rate and commission-rate caches for one trading day.
// They only grow: an entry, once stored, is never replaced (a reader that got
// a rate keeps seeing the same object), and both are emptied together at a new
// trading day. Writers are the account's library thread; readers any thread.

#include <map>
#include <memory>
#include <shared_mutex>
#include <utility>

#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeRequest.h"
#include "VXQuotation/CodeKey.h"

using MarginRatePtr = std::shared_ptr<const MarginRateInfo>;
using CommissionRatePtr = std::shared_ptr<const CommissionRateInfo>;

// Instrument (by the identity of its interned key), then hedge flag.
struct MarginRateKey {
    const CodeKeyBase* instrument = nullptr;
    char hedgeFlag = 0;
    friend auto operator<=>(const MarginRateKey&, const MarginRateKey&) = default;
};

class AccRateCaches {
public:
    enum class Added { kNew, kKept, kRefused };

    // kKept when an entry of that key exists already (it stays); kRefused for
    // a null rate or one without an instrument.
    Added addMarginRate(const MarginRatePtr& rate);
    // As addMarginRate; an existing entry that differs from the new one writes
    // an "assert" record.
    Added addCommissionRate(const CommissionRatePtr& rate);

    MarginRatePtr findMarginRate(const CodeKey& key, char hedgeFlag) const;
    // The instrument's own rate, else its product's (brokers answer per product).
    CommissionRatePtr findCommissionRate(const CodeKey& key) const;

    // The query of a missing rate while the queue still holds it: a reader
    // that misses again meanwhile sends no second one. A query the queue
    // dropped, closed or answered no longer counts.
    bool isMarginQueryPending(const CodeKey& key, char hedgeFlag) const;
    void setMarginQuery(const CodeKey& key, char hedgeFlag, const TradeRequestPtr& request);
    bool isCommissionQueryPending(const CodeKey& key) const;
    void setCommissionQuery(const CodeKey& key, const TradeRequestPtr& request);

    void clear();
    size_t marginRateCount() const;
    size_t commissionRateCount() const;

private:
    mutable std::shared_mutex m_marginLock;
    std::map<MarginRateKey, MarginRatePtr> m_margin;
    std::map<MarginRateKey, std::weak_ptr<TradeRequestBase>> m_marginQueries;
    mutable std::shared_mutex m_commissionLock;
    // Keyed by identity; the key object is held by the rate itself.
    std::map<const CodeKeyBase*, CommissionRatePtr> m_commission;
    std::map<CodeKey, std::weak_ptr<TradeRequestBase>, std::less<>> m_commissionQueries;
};
