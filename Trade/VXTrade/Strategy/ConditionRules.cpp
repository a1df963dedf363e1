#include "Trade/VXTrade/Strategy/ConditionRules.h"

#include <mutex>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"

ConditionRules& ConditionRules::getInstance() {
    static ConditionRules rules;
    return rules;
}

bool ConditionRules::_onAccDeleted(List list, const SelAccGroupKeyView& acc, std::vector<ConditionRuleRef>& removed) {
    bool any = false;
    std::erase_if(m_lists[list], [&](const ConditionRuleRef& rule) {
        if (!rule) {
            VX_ASSERT_FAIL();
            return true;
        }
        if (!(rule->getAccGroupKey() == acc)) return false;
        rule->setDeleted();
        removed.push_back(rule);
        any = true;
        return true;
    });
    return any;
}

void ConditionRules::onAccDeleted(const SelAccGroupKeyView& acc) {
    std::vector<ConditionRuleRef> removed;
    bool any = false;
    {
        std::unique_lock lock(m_lock);
        for (int list = 0; list < kListCount; ++list) any |= _onAccDeleted(static_cast<List>(list), acc, removed);
    }
    // A rule sits in several lists; pausing it twice does no harm.
    for (const ConditionRuleRef& rule : removed) rule->pause(kLogTypeAccDeleted);
    if (any) CompanyMsgCenter::getInstance()._post(kEventChanged);
}
