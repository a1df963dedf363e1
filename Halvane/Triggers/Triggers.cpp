/*
 * Keeps callbacks filed by instrument key and runs them once when that key reaches a given market
 * phase. A status change picks the sets concerned, and each set moves its matching entries out
 * under its own lock before calling them. The sets share no state, so an id must be deleted from
 * the set that issued it.
 */
#include "Halvane/Triggers/Triggers.h"

#include <mutex>
#include <string_view>
#include <vector>

#include "Include/VXLog.h"

namespace {

std::string_view codeText(const CodeKey& key) {
    if (const TradeCodeKey* trade = key.asTradeCodeKey()) return trade->text();
    if (const VXCodeKey* quote = key.asVXCodeKey()) return quote->code();
    return {};
}

constexpr char kStatusContinuous = '2';
constexpr char kStatusCallAuction = '3';

}  // namespace

TradingStatusTriggerKey::TradingStatusTriggerKey(CodeKey key) : m_key(std::move(key)) {
    if (m_key.empty()) VX_ASSERT_FAIL();
}

TradingStatusTrigger::TradingStatusTrigger(CodeKey key, Callback callback)
    : TradingStatusTriggerKey(std::move(key)), m_callback(std::move(callback)) {}

bool Triggers::LessByCodeText::operator()(const CodeKey& a, const CodeKey& b) const {
    // Two empty keys compare equivalent, as a strict weak ordering requires.
    if (a.empty() || b.empty()) return a.empty() && !b.empty();
    return codeText(a) < codeText(b);
}

int32_t Triggers::SetTradingStatusTriggers::add(const CodeKey& key, TradingStatusTrigger::Callback callback) {
    if (key.empty()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    auto trigger = std::make_shared<TradingStatusTrigger>(key, std::move(callback));
    CodeKey filed = key;
    // With legs X and Y the trigger is filed under X, so a status change of Y alone does not fire
    // it. If the legs cannot be parsed, it stays under the whole key.
    if (codeText(key).find('&') != std::string_view::npos) {
        auto [leg0, leg1] = CodeKey::parseComboCode(key);
        if (leg0 && leg1) filed = leg0;
        else VX_ASSERT_FAIL();
    }
    std::unique_lock lock(m_lock);
    // A multimap inserts behind entries with an equivalent key, which gives the firing order.
    m_triggers.emplace(filed, trigger);
    return trigger->id();
}

void Triggers::SetTradingStatusTriggers::del(int32_t id) {
    std::unique_lock lock(m_lock);
    for (auto it = m_triggers.begin(); it != m_triggers.end(); ++it) {
        if (it->second && it->second->id() == id) {
            m_triggers.erase(it);
            return;
        }
    }
}

void Triggers::SetTradingStatusTriggers::trigger(const CodeKey& key) {
    std::vector<TradingStatusTriggerPtr> fired;
    {
        std::unique_lock lock(m_lock);
        auto it = m_triggers.lower_bound(key);
        while (it != m_triggers.end()) {
            if (it->first.empty() || !it->second) {
                VX_ASSERT_FAIL();
                ++it;
                continue;
            }
            if (!(it->first == key)) break;
            // Taken out under the exclusive lock, so two threads reporting the same key cannot
            // both fire it; a later del no longer finds it.
            fired.push_back(std::move(it->second));
            it = m_triggers.erase(it);
        }
    }
    for (const TradingStatusTriggerPtr& t : fired) (*t)();
}

size_t Triggers::SetTradingStatusTriggers::size() const {
    std::shared_lock lock(m_lock);
    return m_triggers.size();
}

Triggers& Triggers::getInstance() {
    static Triggers triggers;
    return triggers;
}

// One change can fire two sets: '2' with trading true runs the continuous triggers, then the
// opening ones. An absent or false trading leaves openSet alone.
void Triggers::onTradeStatusChanged(const CodeKey& key, char oldStatus, char newStatus, std::optional<bool> trading) {
    if (oldStatus == newStatus) VX_ASSERT_FAIL();
    if (newStatus == kStatusContinuous) continuousSet.trigger(key);
    if (newStatus == kStatusCallAuction) callAuctionSet.trigger(key);
    if (trading && *trading) openSet.trigger(key);
}
