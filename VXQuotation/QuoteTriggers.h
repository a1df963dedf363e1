#pragma once
// The process-wide registry of active quote triggers, by id and by
// instrument. A pushed snapshot (or a recomputed spread snapshot) evaluates
// the triggers of its instrument outside the registry lock; each trigger that
// fires is removed at once, so it fires at most once.
// A snapshot whose triggers do not fire allocates nothing.

#include <memory>
#include <set>
#include <shared_mutex>
#include <utility>

#include "VXQuotation/QuoteTrigger.h"

class QuoteTriggers {
public:
    using TriggerPtr = std::shared_ptr<QuoteTrigger>;

    static QuoteTriggers& getInstance();

    // (id, empty) when registered; (0, snapshot) when the condition already
    // holds with the current snapshot (the caller acts on it itself).
    std::pair<int32_t, QuoteDataPtr> addTrigger(const TriggerPtr& trigger);
    void delTrigger(int32_t id);
    void onQuote(const QuoteDataPtr& quote);

    size_t size() const;

private:
    QuoteTriggers() = default;
    void addTriggerUnsafe(const TriggerPtr& trigger);
    void delTriggerUnsafe(const TriggerPtr& trigger);

    struct ById {
        using is_transparent = void;
        bool operator()(const TriggerPtr& a, const TriggerPtr& b) const { return a->id() < b->id(); }
        bool operator()(const TriggerPtr& a, int32_t b) const { return a->id() < b; }
        bool operator()(int32_t a, const TriggerPtr& b) const { return a < b->id(); }
    };
    struct ByCode {
        using is_transparent = void;
        bool operator()(const TriggerPtr& a, const TriggerPtr& b) const {
            if (a->tradeKey() != b->tradeKey()) return a->tradeKey() < b->tradeKey();
            return std::less<const QuoteTrigger*>()(a.get(), b.get());
        }
        bool operator()(const TriggerPtr& a, const CodeKey& b) const { return a->tradeKey() < b; }
        bool operator()(const CodeKey& a, const TriggerPtr& b) const { return a < b->tradeKey(); }
    };

    mutable std::shared_mutex m_lock;
    std::set<TriggerPtr, ById> m_byId;
    std::set<TriggerPtr, ByCode> m_byCode;
};
