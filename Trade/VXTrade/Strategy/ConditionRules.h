#pragma once
// The one registry of condition orders: every live rule, the running and the
// paused ones (sorted by creation time, then id) and the finished ones
// (newest first), under the registry's lock. It hands out ids, reflects every
// state change of a rule in its lists, loads the rules after login, suspends
// and writes them at shutdown, and drops expired rules at a day switch.
//
// What the trader is told was taken is on disk before the words appear: an
// added rule (with the id counter), a pause, a resume, a deletion and a
// firing go through the local store's early write (writeNow); the periodic
// write keeps the rest (order outcomes, system pauses).
//
// Lock order: a rule's lock, then the registry's. The registry reads a rule's
// state as an atomic and never takes a rule lock under its own, so a trigger
// firing while the registry walks its lists cannot deadlock with it. Rule
// operations (start, pause, setDeleted) run after the registry's lock is
// released.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "Include/VXClass.h"
#include "Trade/VXTrade/Strategy/ConditionRule.h"

class OrderInfo;
class RootSmartOrderBase;
class TimeTriggers;

class ConditionRules {
public:
    // List kinds of getRulesUnsafe and getRule.
    enum List { kRunningRules = 1, kPausedRules = 2, kFinishedRules = 3, kRules = 4 };
    // What the trader is told when the early write fails.
    static constexpr const wchar_t* kAddNotSaved = L"条件单未能保存，未添加";
    static constexpr const wchar_t* kResumeNotSaved = L"条件单未能保存，未运行";
    static constexpr const wchar_t* kPauseNotSaved = L"条件单已暂停，但未能保存";
    static constexpr const wchar_t* kDeleteNotSaved = L"条件单已删除，但未能保存";

    using Key = std::pair<int64_t, int32_t>;  // (creation time, id)
    using Clock = std::function<int64_t()>;   // seconds since 1970

    static ConditionRules& getInstance();

    ConditionRules();
    ConditionRules(const ConditionRules&) = delete;
    ConditionRules& operator=(const ConditionRules&) = delete;

    // ---- after login and at shutdown ----
    // The counter and the stored rules: live ones paused (each remembering
    // whether the trader left it running), finished ones finished, expired
    // ones marked deleted. True when a live rule came.
    bool load();
    // Suspends every live rule (log type 3): what is stored stays as the
    // trader left it, so the next start page restores it.
    void stop();
    // Writes "Conditions.json" into the login account's folder (or `folder`).
    void save();
    bool saveTo(const char* folder);

    // ---- what the user does ----
    // Stamps and adds a new rule, started with the log type or paused; "" or
    // the reason it could not start (the rule is then deleted, not listed).
    // The rule and the id counter are written before it is listed or armed:
    // when that fails nothing is listed and kAddNotSaved comes back.
    std::wstring addRule(const ConditionRuleRef& rule, int32_t logType, bool start);
    // Turns what is left of an exchange order into a started condition order.
    std::wstring addPreOrder(const std::shared_ptr<SelAccGroupBase>& acc, const std::shared_ptr<OrderInfo>& order,
                             uint8_t triggerType, uint8_t validity, uint32_t tradingDay);
    // An order refused outside trading hours becomes a started rule sending
    // the same order at the next continuous trading of its product (the
    // confirmed out-of-hours offer); "" or the reason it could not.
    std::wstring addOutOfHoursRule(const std::shared_ptr<RootSmartOrderBase>& root);
    // The same for an order that was never sent (the submission gate's): the
    // rule carries a copy of the order's rules.
    std::wstring addOutOfHoursRule(const std::shared_ptr<SelAccGroupBase>& target, const CodeKey& code,
                                   const InsertOrderInfo& info, const RulePackage& rules);
    // The start page's "运行": starts every live rule the trader left running;
    // the ones they paused stay paused. False when any failed.
    bool startAll();
    // The trader's pause and resume of rules the panel lists, written at once;
    // "" or what went wrong (the first refusal ends a resume). A resume whose
    // write fails is undone; a pause stays and waits for the periodic write.
    std::wstring pauseRules(const std::vector<ConditionRuleRef>& rules, int32_t logType);
    std::wstring resumeRules(const std::vector<ConditionRuleRef>& rules);
    // Deletes every live rule (the start page's delete-all); finished ones stay.
    // Deletions are written at once; a failed write leaves an error record and
    // the rules to the periodic write.
    void clear();
    bool delRule(const ConditionRuleRef& rule);
    bool delRules(const std::vector<ConditionRuleRef>& rules);
    bool delFinishedRules(const std::vector<ConditionRuleRef>& rules);
    // The early write of these rules with the id counter (LocalData::saveNow);
    // true once on disk, or when no store is attached. Nothing is queued
    // on failure: the caller chooses.
    static bool writeNow(const std::vector<ConditionRuleRef>& rules);
    // A new trading day: expired rules leave every list and are deleted.
    void onNewTradingDay();

    // ---- what the rules and the account manager call ----
    // The only writer of a rule's state; the caller holds the rule's lock.
    void _setRuleState(const ConditionRuleRef& rule, uint8_t state);
    // A rule fires: from the live list to the front of the finished one.
    // False when it is no longer live: deleted or expired while it fired,
    // it sends nothing.
    bool onRuleTriggered(const ConditionRuleRef& rule);
    // Removes the rules of a deleted account (or group) from one list,
    // marking each deleted and adding it to `removed`; true when any went.
    // The caller holds lock() exclusively. Empty slots go too, with a record.
    bool _onAccDeleted(List list, const SelAccGroupKeyView& acc, std::vector<ConditionRuleRef>& removed);
    // An account is gone: its rules leave every list, are paused after the
    // lock is released, and 1042 follows when any went.
    void onAccDeleted(const SelAccGroupKeyView& acc);

    // ---- look-ups ----
    std::shared_mutex& lock() const { return m_lock; }
    // One list; the caller holds lock() (shared suffices to read).
    std::deque<ConditionRuleRef>& getRulesUnsafe(List list);
    std::vector<ConditionRuleRef> getRules() const;
    // The rule of a key in the finished list (kind 3) or the live one.
    ConditionRuleRef getRule(List list, const Key& key) const;
    // Drops the keys of rules no longer live; true when any went.
    bool dropMissingKeys(std::set<Key>& keys) const;
    // The last id handed out (the store keeps it as "ConditionID").
    static int32_t getLastID();

    // The time triggers and the clock the rules use: the process's own unless
    // a test hands others (null / empty restores them).
    TimeTriggers& timeTriggers() const;
    void setTimeTriggers(TimeTriggers* triggers);
    void setClock(Clock clock);

private:
    using Live = ContainerOrderBase<ConditionRuleRef, LessKey<CmpConditionRuleKey>>;
    using Finished = DequeOrder<ConditionRuleRef, CmpConditionRuleFinishedTime>;

    int32_t nextID();
    int64_t now() const;
    // Removes a live rule from `rules` and the list of its state; false when
    // it is not listed. The caller holds the lock exclusively.
    bool removeLiveUnsafe(const ConditionRuleRef& rule);
    // The record and events of a rule added and started.
    void announceAdded(const ConditionRuleRef& rule, int32_t logType);
    // Writes deleted rules at once; on failure an error record, and they stay
    // queued for the periodic write.
    void writeDeleted(const std::vector<ConditionRuleRef>& rules);

    mutable std::shared_mutex m_lock;
    Live m_rules;
    Live m_running;
    Live m_paused;
    Finished m_finished;
    std::atomic<TimeTriggers*> m_timeTriggers{nullptr};
    Clock m_clock;  // set before rules are added (tests)
};
