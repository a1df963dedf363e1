#include "VXQuotation/QuoteTriggers.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Include/VXLog.h"
#include "VXQuotation/VXQuotation.h"

QuoteTriggers& QuoteTriggers::getInstance() {
    static QuoteTriggers instance;
    return instance;
}

std::pair<int32_t, QuoteDataPtr> QuoteTriggers::addTrigger(const TriggerPtr& trigger) {
    if (!trigger) return {0, nullptr};
    QuoteDataPtr current = VXQuotation::getInstance().getQuoteData(*trigger);
    std::unique_lock lock(m_lock);
    if (current && trigger->evaluate(current)) return {0, current};
    addTriggerUnsafe(trigger);
    return {trigger->id(), nullptr};
}

QuoteTriggers::Bucket* QuoteTriggers::bucketOf(const CodeKey& tradeKey) const {
    auto it = m_byCode.find(tradeKey);
    return it == m_byCode.end() ? nullptr : it->second.get();
}

void QuoteTriggers::addTriggerUnsafe(const TriggerPtr& trigger) {
    if (!trigger) {
        VX_ASSERT_FAIL();
        return;
    }
    trigger->addRegQuote(*trigger);
    if (!m_byId.insert(trigger).second) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_ptr<Bucket>& bucket = m_byCode[trigger->tradeKey()];
    if (!bucket) bucket = std::make_unique<Bucket>();
    std::lock_guard eval(bucket->evalLock);
    bucket->triggers.push_back(trigger);
}

void QuoteTriggers::delTriggerUnsafe(const TriggerPtr& trigger) {
    if (!trigger) {
        VX_ASSERT_FAIL();
        return;
    }
    trigger->unregAll();
    m_byId.erase(trigger);
    Bucket* bucket = bucketOf(trigger->tradeKey());
    if (!bucket) {
        VX_ASSERT_FAIL();
        return;
    }
    // Under the walk's lock: an evaluation running now finishes first, and
    // none after this sees the trigger.
    std::lock_guard eval(bucket->evalLock);
    auto& list = bucket->triggers;
    auto it = std::find(list.begin(), list.end(), trigger);
    if (it == list.end()) {
        VX_ASSERT_FAIL();
        return;
    }
    list.erase(it);
    trigger->cancel();
}

void QuoteTriggers::delTrigger(int32_t id) {
    // Kept alive past the lock: its last owner may be the registry.
    TriggerPtr found;
    std::unique_lock lock(m_lock);
    auto it = m_byId.find(id);
    if (it == m_byId.end()) {
        VX_ASSERT_FAIL();
        return;
    }
    found = *it;
    delTriggerUnsafe(found);
}

namespace {

// The triggers one snapshot fired. Each thread keeps its list between
// snapshots; a snapshot delivered from inside a firing's callback on the
// same thread takes a list of its own. Emptied on leaving: the registry
// alone keeps triggers alive.
class FiredList {
public:
    FiredList() : m_list(t_busy ? m_own : t_list), m_outer(!t_busy) { t_busy = true; }
    ~FiredList() {
        m_list.clear();
        if (m_outer) t_busy = false;
    }
    FiredList(const FiredList&) = delete;
    FiredList& operator=(const FiredList&) = delete;
    std::vector<QuoteTriggers::TriggerPtr>& get() { return m_list; }

private:
    static thread_local std::vector<QuoteTriggers::TriggerPtr> t_list;
    static thread_local bool t_busy;
    std::vector<QuoteTriggers::TriggerPtr> m_own;
    std::vector<QuoteTriggers::TriggerPtr>& m_list;
    bool m_outer;
};

thread_local std::vector<QuoteTriggers::TriggerPtr> FiredList::t_list;
thread_local bool FiredList::t_busy = false;

}  // namespace

void QuoteTriggers::onQuote(const QuoteDataPtr& quote) {
    if (!quote) return;
    const CodeKey key = quote->getCodeKey().getTradeCodeKey();
    Bucket* bucket = nullptr;
    {
        std::shared_lock lock(m_lock);
        bucket = bucketOf(key);
    }
    if (!bucket) return;
    FiredList list;
    std::vector<TriggerPtr>& fired = list.get();
    {
        std::lock_guard eval(bucket->evalLock);
        for (const TriggerPtr& trigger : bucket->triggers)
            if (trigger->evaluate(quote)) fired.push_back(trigger);
    }
    if (fired.empty()) return;
    // The callbacks may arm, delete or deliver (also this instrument's
    // snapshots): no lock of the registry is held. One deleted meanwhile, as
    // by an earlier callback of this snapshot (a stop's other side), does not
    // fire.
    for (const TriggerPtr& trigger : fired) {
        {
            std::shared_lock lock(m_lock);
            if (!m_byId.count(trigger)) continue;
        }
        trigger->onTriggered(quote);
    }
    std::unique_lock lock(m_lock);
    // A trigger deleted meanwhile is no longer registered: nothing to erase.
    for (const TriggerPtr& trigger : fired)
        if (m_byId.count(trigger)) delTriggerUnsafe(trigger);
}

size_t QuoteTriggers::size() const {
    std::shared_lock lock(m_lock);
    return m_byId.size();
}
