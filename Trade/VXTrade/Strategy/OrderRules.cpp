/*
 * Keeps the user's rule templates in the base class's name-ordered list and, beside it, in typed
 * lists that share the same rule objects. A change goes to the base first, which decides whether
 * it holds; only then are the typed lists brought in step and the change announced. Loading fills
 * both views from the store and announces nothing.
 */
#include "Trade/VXTrade/Strategy/OrderRules.h"

#include <algorithm>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "VXUtility/Json/Json.h"

OrderRules& OrderRules::getInstance() {
    static OrderRules rules;
    return rules;
}

bool OrderRules::listHoldsType(size_t list, uint32_t type) {
    using T = OrderRuleType;
    const auto is = [type](T t) { return type == static_cast<uint32_t>(t); };
    switch (list) {
        case kSplitRules: return is(T::Split);
        case kSplitPursueRules: return is(T::Split) || is(T::Pursue);
        case kGridRules: return is(T::Grid);
        case kOrderRules: return is(T::Split) || is(T::Pursue) || is(T::Line) || is(T::StopProfitLoss);
        default: return false;
    }
}

bool OrderRules::addRule(const OrderRuleRef& rule) {
    if (!isAcceptable(rule)) {
        // A rule turned away here still posts the message, whereas a failed insertTemplate below
        // returns without one.
        CompanyMsgCenter::getInstance()._post(kMsgRuleTemplatesChanged);
        return false;
    }
    if (!insertTemplate(rule)) return false;
    const LessOrderRule less;
    for (size_t list = 0; list < kListCount; ++list) {
        if (!listHoldsType(list, rule->getType())) continue;
        Rules& typed = m_typed[list];
        // upper_bound gives the place behind entries that are not greater, so the entry before it
        // should be strictly less; an equal one means a duplicate and is recorded.
        auto at = std::upper_bound(typed.begin(), typed.end(), rule, less);
        if (at != typed.begin() && !less(*std::prev(at), rule)) VX_ASSERT_FAIL();
        typed.insert(at, rule);
    }
    CompanyMsgCenter::getInstance()._post(kMsgRuleTemplatesChanged);
    return true;
}

bool OrderRules::delRule(const OrderRuleRef& rule) {
    if (!OrderRuleStrategyBase::delRule(rule)) {
        if (!rule) CompanyMsgCenter::getInstance()._post(kMsgRuleTemplatesChanged);
        return false;
    }
    const uint32_t type = rule->getType();
    const std::wstring name = rule->getName();
    for (size_t list = 0; list < kListCount; ++list) {
        Rules& typed = m_typed[list];
        // Matched by type and name, not by pointer: another object describing the same template
        // removes the listed one too.
        auto at = std::find_if(typed.begin(), typed.end(), [&](const OrderRuleRef& r) {
            return r->getType() == type && r->getName() == name;
        });
        if (at != typed.end()) typed.erase(at);
    }
    CompanyMsgCenter::getInstance()._post(kMsgRuleTemplatesChanged);
    return true;
}

void OrderRules::load() {
    LocalData& db = store();
    LocalIds::RuleID.store(db.loadRuleID());
    const auto loaded = db.loadRules([](const JDoc& doc) { return createOrderRule(doc.root()); });
    Rules& rules = rulesUnsafe();
    rules.clear();
    for (Rules& typed : m_typed) typed.clear();
    for (const OrderRuleRef& rule : loaded) {
        // A row that did not rebuild was recorded by the factory.
        if (!rule) continue;
        if (!isAcceptable(rule)) continue;
        rules.push_back(rule);
        for (size_t list = 0; list < kListCount; ++list)
            if (listHoldsType(list, rule->getType())) m_typed[list].push_back(rule);
    }
    // Rows are appended in stored order and sorted once at the end; addRule's binary search relies
    // on the typed lists being sorted.
    sortByName();
    for (Rules& typed : m_typed) std::stable_sort(typed.begin(), typed.end(), LessOrderRule());
}
