#include "VXQuotation/QuoteTriggers.h"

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

void QuoteTriggers::addTriggerUnsafe(const TriggerPtr& trigger) {
    if (!trigger) {
        VX_ASSERT_FAIL();
        return;
    }
    trigger->addRegQuote(*trigger);
    m_byId.insert(trigger);
    m_byCode.insert(trigger);
    if (m_byId.size() != m_byCode.size()) VX_ASSERT_FAIL();
}

void QuoteTriggers::delTriggerUnsafe(const TriggerPtr& trigger) {
    if (!trigger) {
        VX_ASSERT_FAIL();
        return;
    }
    trigger->unregAll();
    m_byId.erase(trigger);
    m_byCode.erase(trigger);
    if (m_byId.size() != m_byCode.size()) VX_ASSERT_FAIL();
}

void QuoteTriggers::delTrigger(int32_t id) {
    TriggerPtr found;
    {
        std::unique_lock lock(m_lock);
        auto it = m_byId.find(id);
        if (it == m_byId.end()) {
            VX_ASSERT_FAIL();
            return;
        }
        found = *it;
        delTriggerUnsafe(found);
    }
    // An evaluation running now finishes first; none after this fires it.
    found->cancel();
}

namespace {

// The list of one quote's candidates. Each thread keeps its list between
// quotes, so a quote whose triggers do not fire allocates nothing once the
// list has grown; a quote delivered from inside a trigger's callback on the
// same thread takes a list of its own. Emptied on leaving: the registry
// alone keeps triggers alive.
class CandidateList {
public:
    CandidateList() : m_list(t_busy ? m_own : t_list), m_outer(!t_busy) { t_busy = true; }
    ~CandidateList() {
        m_list.clear();
        if (m_outer) t_busy = false;
    }
    CandidateList(const CandidateList&) = delete;
    CandidateList& operator=(const CandidateList&) = delete;
    std::vector<QuoteTriggers::TriggerPtr>& get() { return m_list; }

private:
    static thread_local std::vector<QuoteTriggers::TriggerPtr> t_list;
    static thread_local bool t_busy;
    std::vector<QuoteTriggers::TriggerPtr> m_own;
    std::vector<QuoteTriggers::TriggerPtr>& m_list;
    bool m_outer;
};

thread_local std::vector<QuoteTriggers::TriggerPtr> CandidateList::t_list;
thread_local bool CandidateList::t_busy = false;

}  // namespace

void QuoteTriggers::onQuote(const QuoteDataPtr& quote) {
    if (!quote) return;
    const CodeKey key = quote->getCodeKey().getTradeCodeKey();
    CandidateList list;
    std::vector<TriggerPtr>& candidates = list.get();
    {
        std::shared_lock lock(m_lock);
        auto [first, last] = m_byCode.equal_range(key);
        candidates.assign(first, last);
    }
    if (candidates.empty()) return;
    std::vector<TriggerPtr> fired;  // allocates only when one fires
    for (const TriggerPtr& trigger : candidates) {
        if (trigger->tradeKey() != key) VX_ASSERT_FAIL();
        if (!trigger->evaluate(quote)) continue;
        trigger->onTriggered(quote);
        fired.push_back(trigger);
    }
    if (fired.empty()) return;
    std::unique_lock lock(m_lock);
    // A trigger deleted meanwhile is no longer registered: nothing to erase.
    for (const TriggerPtr& trigger : fired)
        if (m_byId.count(trigger)) delTriggerUnsafe(trigger);
}

size_t QuoteTriggers::size() const {
    std::shared_lock lock(m_lock);
    return m_byId.size();
}
