#pragma once
// A condition order for the condition-order panel and file tests: a limit buy
// to open 2 lots at 3500 of an account, not yet in the registry.

#include <cstdint>
#include <memory>

#include "Trade/VXTrade/Strategy/ConditionRule.h"

namespace conditiontest {

inline ConditionRuleRef limitBuy(uint32_t accountId, const CodeKey& code, uint8_t triggerType) {
    auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, accountId));
    rule->codeKey = code;
    rule->hedge = '1';
    rule->direction = '0';
    rule->offset = '0';
    rule->priceType = ConditionRule::kPriceTypeLimit;
    rule->price = 3500;
    rule->volume = 2;
    rule->triggerType = triggerType;
    return rule;
}

}  // namespace conditiontest
