#pragma once
// The process-wide registry of active quote triggers, by id and by
// instrument. A pushed snapshot (or a recomputed spread snapshot) evaluates
// the triggers of its instrument outside the registry lock, under the
// instrument's own lock: one lock a snapshot, not one a trigger, and two
// threads delivering the same instrument take turns. Each trigger that fires
// is removed at once, so it fires at most once; the firings' callbacks run
// after the evaluation, under no lock of the registry.
// A snapshot whose triggers do not fire allocates nothing.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <utility>
#include <vector>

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
    // One instrument's triggers in the order they were armed, walked as one
    // array. Kept once made (an instrument that had triggers keeps its empty
    // bucket), so a snapshot may hold its bucket after leaving m_lock.
    struct Bucket {
        std::mutex evalLock;  // the walk; changes take it after m_lock
        std::vector<TriggerPtr> triggers;
    };
    Bucket* bucketOf(const CodeKey& tradeKey) const;

    mutable std::shared_mutex m_lock;
    std::set<TriggerPtr, ById> m_byId;
    std::map<CodeKey, std::unique_ptr<Bucket>> m_byCode;
};
