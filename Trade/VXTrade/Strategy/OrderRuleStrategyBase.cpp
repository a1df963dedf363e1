/*
 * Keeps rule templates in a vector sorted by name and rebuilds rules from stored objects through a
 * table of type numbers. Lookups are binary searches, so the vector must stay in lessRuleName
 * order; insertTemplate keeps it and sortByName restores it. Adding and deleting both set the
 * deleted flag, write the rule and only then change the vector, so a failed write leaves the list
 * as it was.
 */
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"

#include <algorithm>
#include <memory>

#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleLine.h"
#include "Trade/VXTrade/Strategy/OrderRuleReverse.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "VXUtility/Json/Json.h"

namespace {

// The rule-type table: each rule class rebuilt from its stored object by "j".
// A rule class joins by adding its line.
struct RuleTypeEntry {
    uint32_t type;
    OrderRuleRef (*load)(const JValue& obj);
};

// Gives the rule classes one common function type for the table; a class needs a constructor from
// a JValue to fit.
template <class R>
OrderRuleRef loadRule(const JValue& obj) {
    return std::make_shared<R>(obj);
}

constexpr RuleTypeEntry kRuleTypes[] = {
    {OrderRuleSplit::kType, &loadRule<OrderRuleSplit>},
    {OrderRulePursue::kType, &loadRule<OrderRulePursue>},
    {OrderRulePingPong::kType, &loadRule<OrderRulePingPong>},
    {OrderRuleSPL::kType, &loadRule<OrderRuleSPL>},
    {OrderRuleLine::kType, &loadRule<OrderRuleLine>},
    {OrderRuleReverse::kType, &loadRule<OrderRuleReverse>},
    {GridStrategyRule::kType, &loadRule<GridStrategyRule>},
    {TransMonthRule::kType, &loadRule<TransMonthRule>},
};

// A code point's rank in UTF-16 code-unit order: characters above U+FFFF are
// written with surrogates (0xD800..0xDFFF), so they sort between U+D7FF and U+E000.
uint64_t utf16Rank(wchar_t c) {
    const auto v = static_cast<uint32_t>(c);
    // U+10000 ranks 0xD800 and U+10FFFF ranks 0x10D7FF, which stays below the 0x200000 added to
    // U+E000 and up.
    if (v >= 0x10000) return 0xD800 + static_cast<uint64_t>(v - 0x10000);
    if (v >= 0xE000) return 0x200000 + static_cast<uint64_t>(v);
    return v;
}

}  // namespace

bool lessRuleName(std::wstring_view a, std::wstring_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](wchar_t x, wchar_t y) { return utf16Rank(x) < utf16Rank(y); });
}

bool OrderRuleStrategyBase::LessOrderRule::operator()(const OrderRuleRef& a, const OrderRuleRef& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        // Two empty rules compare as equal, which keeps the strict weak ordering that sorting
        // relies on.
        return !a && b;
    }
    const uint32_t ta = a->getType(), tb = b->getType();
    if (ta != tb) return ta < tb;
    return lessRuleName(a->getName(), b->getName());
}

OrderRuleRef OrderRuleStrategyBase::createOrderRule(const JValue& obj) {
    const JValue j = obj.get("j");
    if (!j.isInt()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // Compared in 64 bits, so an oversized or negative number cannot match a type by being cut to
    // 32 bits.
    const int64_t type = j.toInt64(0);
    for (const RuleTypeEntry& entry : kRuleTypes)
        if (static_cast<int64_t>(entry.type) == type) return entry.load(obj);
    VX_ASSERT_FAIL();
    return nullptr;
}

LocalData& OrderRuleStrategyBase::store() const { return m_store ? *m_store : LocalData::getInstance(); }

bool OrderRuleStrategyBase::isAcceptable(const OrderRuleRef& rule) {
    if (rule && rule->getName() != kSystemSplitName) return true;
    VX_ASSERT_FAIL();
    return false;
}

// The check must come first, as insertTemplate dereferences the rule.
bool OrderRuleStrategyBase::addRule(const OrderRuleRef& rule) { return isAcceptable(rule) && insertTemplate(rule); }

bool OrderRuleStrategyBase::writeNow(const OrderRuleRef& rule) const {
    // Counts as written, so callers go on and the rule lives in memory only.
    if (rule->getID() == 0) return true;
    LocalData::Now now;
    now.rules.push_back(rule);
    return store().saveNow(now);
}

bool OrderRuleStrategyBase::saveRule(const OrderRuleRef& rule) {
    if (!rule) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The template has already been changed in place, so a failed write is queued again instead of
    // undone.
    if (writeNow(rule)) return true;
    if (rule->getID() != 0) store().addRuleRef(rule);
    return false;
}

bool OrderRuleStrategyBase::insertTemplate(const OrderRuleRef& rule) {
    // Cleared before the write, so that a rule deleted earlier is not stored as deleted when it is
    // added again.
    rule->setDeleted(false);
    if (!writeNow(rule)) return false;
    const std::wstring name = rule->getName();
    // upper_bound places a duplicate after its namesakes, so searches go on finding the older one,
    // and a namesake can only stand directly before this place.
    auto at = std::upper_bound(m_rules.begin(), m_rules.end(), name, [](const std::wstring& n, const OrderRuleRef& r) {
        return lessRuleName(n, r->getName());
    });
    if (at != m_rules.begin() && (*std::prev(at))->getName() == name) VX_ASSERT_FAIL();
    m_rules.insert(at, rule);
    return true;
}

bool OrderRuleStrategyBase::delRule(const OrderRuleRef& rule) {
    if (!rule) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The flag must be set before the write for the store to receive it, and is taken back when
    // the write fails.
    rule->setDeleted(true);
    if (!writeNow(rule)) {
        rule->setDeleted(false);
        return false;
    }
    const auto found = lowerBound(rule->getName());
    if (found == m_rules.end()) VX_ASSERT_FAIL();
    else m_rules.erase(found);
    return true;
}

OrderRuleStrategyBase::Rules::const_iterator OrderRuleStrategyBase::lowerBound(std::wstring_view name) const {
    auto at = std::lower_bound(m_rules.begin(), m_rules.end(), name, [](const OrderRuleRef& r, std::wstring_view n) {
        return lessRuleName(r->getName(), n);
    });
    // The search stops at the first name not less than the one sought, which may be another name.
    // That becomes end, so the result is no insertion point for a missing name.
    if (at != m_rules.end() && (*at)->getName() != name) return m_rules.end();
    return at;
}

OrderRuleRef OrderRuleStrategyBase::findRule(std::wstring_view name) const {
    const auto at = lowerBound(name);
    return at == m_rules.end() ? nullptr : *at;
}

bool OrderRuleStrategyBase::hasRuleName(std::wstring_view name) const {
    return name == kSystemSplitName || lowerBound(name) != m_rules.end();
}

void OrderRuleStrategyBase::sortByName() {
    // A stable sort keeps templates of equal name in their loaded order, and with it which of them
    // lowerBound finds.
    std::stable_sort(m_rules.begin(), m_rules.end(),
                     [](const OrderRuleRef& a, const OrderRuleRef& b) { return lessRuleName(a->getName(), b->getName()); });
}
