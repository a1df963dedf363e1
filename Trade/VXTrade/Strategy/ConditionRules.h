#pragma once
// The one registry of condition orders: every live rule, the running and the
// paused ones, and the finished ones, each list under the registry's lock.
// Here only what the account manager needs when an account goes: the lists
// and the removal of the deleted account's rules.

#include <cstdint>
#include <deque>
#include <shared_mutex>
#include <vector>

#include "Trade/VXTrade/Strategy/ConditionRule.h"

class ConditionRules {
public:
    enum List { kRules, kRunningRules, kPausedRules, kFinishedRules, kListCount };
    // Log type of the rules paused because their account was deleted ("删除用户").
    static constexpr int32_t kLogTypeAccDeleted = 5;
    static constexpr uint32_t kEventChanged = 1042;

    static ConditionRules& getInstance();

    ConditionRules() = default;
    ConditionRules(const ConditionRules&) = delete;
    ConditionRules& operator=(const ConditionRules&) = delete;

    std::shared_mutex& lock() const { return m_lock; }
    // One list; the caller holds lock().
    std::deque<ConditionRuleRef>& getRulesUnsafe(List list) { return m_lists[list]; }

    // Removes the rules of a deleted account (or group) from one list, marking
    // each deleted and adding it to `removed`; true when any went. The caller
    // holds lock() exclusively. Empty slots go too, with a record.
    bool _onAccDeleted(List list, const SelAccGroupKeyView& acc, std::vector<ConditionRuleRef>& removed);

    // An account is gone: its rules leave every list, are paused after the
    // lock is released, and 1042 follows when any went.
    void onAccDeleted(const SelAccGroupKeyView& acc);

private:
    mutable std::shared_mutex m_lock;
    std::deque<ConditionRuleRef> m_lists[kListCount];
};
