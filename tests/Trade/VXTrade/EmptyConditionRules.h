#pragma once
// Empties the condition-order registry's four lists, so that a test starts
// from no rules whatever the tests before it left.

#include <mutex>

#include "Trade/VXTrade/Strategy/ConditionRules.h"

namespace vxtest {
inline void emptyConditionRules() {
    ConditionRules& rules = ConditionRules::getInstance();
    std::unique_lock lock(rules.lock());
    for (auto list : {ConditionRules::kRules, ConditionRules::kRunningRules, ConditionRules::kPausedRules,
                      ConditionRules::kFinishedRules})
        rules.getRulesUnsafe(list).clear();
}
}  // namespace vxtest
