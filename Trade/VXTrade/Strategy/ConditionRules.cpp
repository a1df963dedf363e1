/*
 * Moves condition rules between the lists and runs what each move entails. A rule enters through
 * addRule or load, changes sublist in _setRuleState, and leaves by firing, deletion, account
 * removal or day switch. Erasing it from m_rules under the exclusive lock settles a race between a
 * firing and a removal: the path that erases it first wins, and the other finds nothing to take.
 * Removals collect the affected rules in a local vector under m_lock and pause them only after
 * releasing it. load sets the id counter and files the stored rules; startAll then starts the ones
 * the trader left running.
 */
#include "Trade/VXTrade/Strategy/ConditionRules.h"

#include <ctime>
#include <mutex>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/Triggers/TimeTriggers.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/Json.h"

namespace {

void postConditionsChanged() { CompanyMsgCenter::getInstance()._post(kMsgConditionOrdersChanged); }

// A rule carrying only a key, to search the lists by it.
ConditionRuleRef keyProbe(const ConditionRules::Key& key) {
    // Key holds the creation time first, while setKey takes the id first, so the halves swap here:
    // Key{1700000000, 12} becomes setKey(12, 1700000000). The empty account key does not matter,
    // because the live lists are ordered by time and id alone.
    auto rule = std::make_shared<ConditionRule>(SelAccGroupKey());
    rule->setKey(key.second, key.first);
    return rule;
}

// Gives the log source of a rule; when its account or group no longer resolves, the source is
// empty and the record is still written.
std::wstring conditionSource(const ConditionRule& rule) {
    const std::shared_ptr<SelAccGroupBase> ref = rule.getAccGroupKey().getSelRef();
    return ref ? ref->getShowName() : std::wstring();
}

}  // namespace

// Built on the first call, which C++ makes thread-safe for a local static. The constructor is
// public, so separate registries can exist beside this one.
ConditionRules& ConditionRules::getInstance() {
    static ConditionRules rules;
    return rules;
}

ConditionRules::ConditionRules() = default;

// The counter lives in LocalIds, not in the registry, so separate registries draw from the same
// sequence of ids.
int32_t ConditionRules::getLastID() { return LocalIds::ConditionID.load(); }

int32_t ConditionRules::nextID() { return LocalIds::take(LocalIds::ConditionID); }

// Whole seconds only: two rules added within the same second share a creation time, and the id
// half of the key tells them apart.
int64_t ConditionRules::now() const { return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr)); }

void ConditionRules::setClock(Clock clock) { m_clock = std::move(clock); }

// The acquire load pairs with the store in setTimeTriggers, so a thread that sees the pointer also
// sees the object behind it as built. The pointer is not owned and must outlive its use here.
TimeTriggers& ConditionRules::timeTriggers() const {
    TimeTriggers* own = m_timeTriggers.load(std::memory_order_acquire);
    return own ? *own : TimeTriggers::getInstance();
}

void ConditionRules::setTimeTriggers(TimeTriggers* triggers) { m_timeTriggers.store(triggers); }

// Hands out the raw deque, past the ordering of its container. Erasing through it keeps the order
// that key look-ups need, but a push can break it, which is why load checks isSorted after
// appending.
std::deque<ConditionRuleRef>& ConditionRules::getRulesUnsafe(List list) {
    switch (list) {
    case kRunningRules: return m_running.items();
    case kPausedRules: return m_paused.items();
    case kFinishedRules: return m_finished.items();
    case kRules: return m_rules.items();
    }
    // A reference has to be bound to something, so an unknown kind is recorded and answered with
    // the live list.
    VX_ASSERT_FAIL();
    return m_rules.items();
}

// Returns a snapshot: the shared pointers keep the rules alive after the lock is released, though
// a rule in it may since have fired or been deleted.
std::vector<ConditionRuleRef> ConditionRules::getRules() const {
    std::shared_lock lock(m_lock);
    return m_rules.copy();
}

ConditionRuleRef ConditionRules::getRule(List list, const Key& key) const {
    // An id of 0 stands for no rule, so the lookup ends before taking the lock.
    if (key.second == 0) return nullptr;
    std::shared_lock lock(m_lock);
    // The finished list is ordered by finishing time, not by key, so it has to be scanned. Any
    // other kind, including kRunningRules and kPausedRules, searches m_rules without checking the
    // state.
    if (list == kFinishedRules) {
        for (const ConditionRuleRef& rule : m_finished.items()) {
            if (!rule) {
                VX_ASSERT_FAIL();
                continue;
            }
            if (rule->getCreateTime() == key.first && rule->getID() == key.second) return rule;
        }
        return nullptr;
    }
    const size_t at = m_rules.find(keyProbe(key));
    // An index at or beyond size() means the key was not found.
    return at < m_rules.size() ? m_rules[at] : nullptr;
}

bool ConditionRules::dropMissingKeys(std::set<Key>& keys) const {
    std::shared_lock lock(m_lock);
    // Only m_rules is asked, so the key of a rule that has fired is dropped as well. With keys {A,
    // B} and only B live, A goes and the result is true.
    return std::erase_if(keys, [&](const Key& key) { return !m_rules.contains(keyProbe(key)); }) > 0;
}

// ---------------------------------------------------------------------------
// State changes and firing

void ConditionRules::_setRuleState(const ConditionRuleRef& rule, uint8_t state) {
    if (!rule) {
        VX_ASSERT_FAIL();
        return;
    }
    // Reading the state before taking m_lock is sound only because the caller holds the rule's
    // lock and no other function writes the state; otherwise old could be outdated by the time the
    // lists change.
    const uint8_t old = rule->getState();
    if (old == state) return;
    std::unique_lock lock(m_lock);
    // The rule leaves the sublist of its old state before it may join another. A change to
    // kStopped ends here, in neither sublist, which is what onRuleTriggered expects to find.
    if (old == ConditionRule::kRunning) m_running.eraseKey(rule);
    if (old == ConditionRule::kPaused) m_paused.eraseKey(rule);
    // A deleted rule joins no list again; nor does one no longer live (a
    // late start of a rule that fired or was removed).
    if (!rule->isDeleted() && m_rules.contains(rule)) {
        // addRule puts a rule into m_running before calling start(), so the contains check keeps
        // that rule from being filed twice.
        if (state == ConditionRule::kRunning && !m_running.contains(rule)) m_running.insert(rule);
        if (state == ConditionRule::kPaused && !m_paused.contains(rule)) m_paused.insert(rule);
    }
    // Written while m_lock is still held, so that whoever holds the lock next finds the state and
    // the sublists in agreement.
    rule->setState(state);
}

// Expects the state to be kStopped already, hence the rule to be out of both sublists. The erase
// and the insert share one exclusive lock, so no reader sees the rule in both lists or in neither.
bool ConditionRules::onRuleTriggered(const ConditionRuleRef& rule) {
    if (!rule) {
        VX_ASSERT_FAIL();
        return false;
    }
    {
        std::unique_lock lock(m_lock);
        if (m_paused.contains(rule) || m_running.contains(rule)) VX_ASSERT_FAIL();
        // Taken out by a deletion, a day switch or an account's removal that
        // won the lock: the firing lost, and nothing is sent.
        if (!m_rules.eraseKey(rule)) return false;
        // Usually the newest; but two rules firing on different threads
        // stamp their order times before they meet here, in either order.
        m_finished.insert(rule);
        if (rule->getState() != ConditionRule::kStopped) VX_ASSERT_FAIL();
    }
    // The firing rule writes itself at once, before its order leaves.
    return true;
}

// ---------------------------------------------------------------------------
// Adding

void ConditionRules::announceAdded(const ConditionRuleRef& rule, int32_t logType) {
    // The log's fixed buffer cuts a long description, with a record.
    Logs::getInstance().addLog(logType, conditionSource(*rule), L"{}", rule->getDescribe());
    postConditionsChanged();
}

std::wstring ConditionRules::addRule(const ConditionRuleRef& rule, int32_t logType, bool start) {
    if (!rule) {
        VX_ASSERT_FAIL();
        return L"参数错误";
    }
    // The key must be final before the rule is listed, since the lists are ordered by it. If the
    // write below fails, the id is not handed back and the sequence keeps a gap.
    rule->setKey(nextID(), now());
    // On disk, as the trader will leave it, before anything can fire it: a
    // kill after the confirmation must neither lose it nor reuse its id.
    if (start) rule->setLeftState(ConditionRule::kRunning);
    if (!rule->saveNow()) return kAddNotSaved;
    {
        std::unique_lock lock(m_lock);
        // Listed before start(), because _setRuleState files only rules that m_rules holds and
        // onRuleTriggered refuses others: a rule that fires as soon as it is armed must already be
        // found here.
        m_rules.insert_back(rule);
        if (start) m_running.insert_back(rule);
        else m_paused.insert_back(rule);
    }
    if (start) {
        // Runs without m_lock: the state change comes back through _setRuleState, which takes that
        // non-recursive lock itself.
        std::wstring failure = rule->start(logType);
        if (!failure.empty()) {
            {
                std::unique_lock lock(m_lock);
                // removeLiveUnsafe picks the sublist by the rule's state, which after a failed
                // start need not be running. The extra erase from m_running undoes the insertion
                // made above in either case.
                removeLiveUnsafe(rule);
                m_running.eraseKey(rule);
            }
            // Its row was written running: deleted at once, it does not come back.
            rule->setDeleted();
            writeDeleted({rule});
            return failure;
        }
    }
    announceAdded(rule, logType);
    return {};
}

std::wstring ConditionRules::addPreOrder(const std::shared_ptr<SelAccGroupBase>& acc,
                                         const std::shared_ptr<OrderInfo>& order, uint8_t triggerType,
                                         uint8_t validity, uint32_t tradingDay) {
    if (!acc) {
        VX_ASSERT_FAIL();
        return L"账号信息不存在";
    }
    if (!order) return L"没有找到委托信息";
    auto rule = std::make_shared<ConditionRule>(acc, *order, triggerType, validity, tradingDay);
    // A volume of 0 after construction means nothing is left to order; the check comes before
    // addRule, so no id is spent.
    if (rule->volume == 0) return L"委托已完成";
    return addRule(rule, kLogUserOrderToCondition, true);
}

std::wstring ConditionRules::addOutOfHoursRule(const std::shared_ptr<RootSmartOrderBase>& root) {
    if (!root) {
        VX_ASSERT_FAIL();
        return L"参数错误";
    }
    const SmartOrderBase& order = *root->getOrder();
    std::shared_ptr<SelAccGroupBase> target = order.getAccRef();
    // The single account takes precedence; the group is used only when the order names no account.
    if (!target) target = order.getAccGroupRef();
    return addOutOfHoursRule(target, order.getTradeCodeKey(), order.getInsertOrderInfo(), root->getRulePackage());
}

std::wstring ConditionRules::addOutOfHoursRule(const std::shared_ptr<SelAccGroupBase>& target, const CodeKey& code,
                                               const InsertOrderInfo& info, const RulePackage& rules) {
    if (!code) return L"交易代码为空";
    // A non-null first member is the reason passed back to the caller. Otherwise the second is the
    // trading day to which the rule, valid for today only, is bound.
    const auto [failure, day] = checkTradeCode(code);
    if (failure) return failure;
    auto rule = std::make_shared<ConditionRule>(target, code, info, ConditionRule::kTriggerContinuous,
                                                ConditionRule::kValidToday, static_cast<uint32_t>(day));
    // Must be set before addRule, which writes the rule to disk and starts it.
    rule->rulePackage = rules;
    return addRule(rule, kLogOutOfHoursCondition, true);
}

// ---------------------------------------------------------------------------
// Removing

bool ConditionRules::removeLiveUnsafe(const ConditionRuleRef& rule) {
    // The erase from m_rules decides the result: on false the sublists are left alone, because
    // another path has already taken the rule.
    if (!m_rules.eraseKey(rule)) return false;
    const uint8_t state = rule->getState();
    if (state == ConditionRule::kRunning) m_running.eraseKey(rule);
    if (state == ConditionRule::kPaused) m_paused.eraseKey(rule);
    return true;
}

bool ConditionRules::delRule(const ConditionRuleRef& rule) {
    // Id 0 means addRule never stamped the rule, so it cannot be listed.
    if (!rule || rule->getID() == 0) return false;
    {
        std::unique_lock lock(m_lock);
        if (!removeLiveUnsafe(rule)) {
            VX_ASSERT_FAIL();
            return false;
        }
    }
    // Marked deleted before the pause, so that the state change the pause brings files it nowhere;
    // written last, so that the row carries both changes.
    rule->setDeleted();
    rule->pause(kLogUserStartPageDelete);
    writeDeleted({rule});
    Logs::getInstance().addLog(kLogUserStartPageDelete, conditionSource(*rule), L"删除条件单：{}", rule->getDescribe());
    postConditionsChanged();
    return true;
}

// The whole batch goes under one lock, so a reader never sees it half removed. Any non-empty
// request returns true, even if every rule in it had already fired.
bool ConditionRules::delRules(const std::vector<ConditionRuleRef>& rules) {
    if (rules.empty()) return false;
    std::vector<ConditionRuleRef> removed;
    {
        std::unique_lock lock(m_lock);
        for (const ConditionRuleRef& rule : rules) {
            if (rule && removeLiveUnsafe(rule)) removed.push_back(rule);
            // One that fired since the user chose it stays with the finished ones.
            else if (!rule || rule->getState() != ConditionRule::kStopped) VX_ASSERT_FAIL();
        }
    }
    for (const ConditionRuleRef& rule : removed) {
        rule->setDeleted();
        rule->pause(kLogUserConditionDelete);
    }
    writeDeleted(removed);
    postConditionsChanged();
    return true;
}

// Matches by object, not by key, so callers must pass the pointers they got from the registry. A
// null request matches nothing, since empty slots are skipped. The result is true whether or not
// anything was found.
bool ConditionRules::delFinishedRules(const std::vector<ConditionRuleRef>& rules) {
    std::vector<ConditionRuleRef> removed;
    {
        std::unique_lock lock(m_lock);
        for (const ConditionRuleRef& rule : rules) {
            auto& items = m_finished.items();
            for (auto it = items.begin(); it != items.end(); ++it) {
                if (!*it) {
                    VX_ASSERT_FAIL();
                    continue;
                }
                if (*it == rule) {
                    // Erasing from a deque invalidates its iterators, so the loop must break
                    // before it is used again.
                    items.erase(it);
                    removed.push_back(rule);
                    break;
                }
            }
        }
    }
    for (const ConditionRuleRef& rule : removed) rule->setDeleted();
    writeDeleted(removed);
    postConditionsChanged();
    return true;
}

void ConditionRules::clear() {
    std::deque<ConditionRuleRef> taken;
    {
        std::unique_lock lock(m_lock);
        // The swap empties m_rules in constant time, so the lock is held only briefly and the
        // rules are marked afterwards.
        taken.swap(m_rules.items());
        m_running.clear();
        m_paused.clear();
    }
    std::vector<ConditionRuleRef> removed;
    for (const ConditionRuleRef& rule : taken) {
        if (!rule) {
            VX_ASSERT_FAIL();
            continue;
        }
        rule->setDeleted();
        removed.push_back(rule);
    }
    writeDeleted(removed);
}

void ConditionRules::onNewTradingDay() {
    std::vector<ConditionRuleRef> expired;
    size_t finishedGone = 0;
    {
        std::unique_lock lock(m_lock);
        std::erase_if(m_rules.items(), [&](const ConditionRuleRef& rule) {
            if (!rule) {
                VX_ASSERT_FAIL();
                return true;
            }
            if (!rule->isExpired()) return false;
            expired.push_back(rule);
            return true;
        });
        // Erased from both sublists whatever the state says, so this does not depend on a state
        // that may be changing meanwhile.
        for (const ConditionRuleRef& rule : expired) {
            m_running.eraseKey(rule);
            m_paused.eraseKey(rule);
        }
        // Finished rules leave the list only: their rows stay as stored, and
        // the next load skips day-valid rows of earlier days.
        finishedGone = std::erase_if(m_finished.items(), [](const ConditionRuleRef& rule) {
            if (!rule) VX_ASSERT_FAIL();
            return !rule || rule->isExpired();
        });
    }
    for (const ConditionRuleRef& rule : expired) {
        rule->setDeleted();
        if (rule->getState() == ConditionRule::kRunning) rule->pause(kLogDaySwitch);
    }
    // A day that expired nothing changed nothing the grids show.
    if (!expired.empty() || finishedGone > 0) postConditionsChanged();
}

// Called once for each list. For a paused rule, the pass over kRules marks and collects it, and
// the pass over kPausedRules finds it marked and only erases it.
bool ConditionRules::_onAccDeleted(List list, const SelAccGroupKeyView& acc, std::vector<ConditionRuleRef>& removed) {
    bool any = false;
    std::erase_if(getRulesUnsafe(list), [&](const ConditionRuleRef& rule) {
        if (!rule) {
            VX_ASSERT_FAIL();
            return true;
        }
        if (!(rule->getAccGroupKey() == acc)) return false;
        // A rule sits in two lists: deleted and paused once.
        if (!rule->isDeleted()) {
            rule->setDeleted();
            removed.push_back(rule);
        }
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
        // All four lists are cleared under one lock. The |= matters: a short-circuiting || would
        // skip the remaining lists after the first hit.
        for (List list : {kRules, kPausedRules, kRunningRules, kFinishedRules})
            any |= _onAccDeleted(list, acc, removed);
    }
    for (const ConditionRuleRef& rule : removed)
        if (rule->getState() == ConditionRule::kRunning) rule->pause(kLogUserDeleted);
    if (any) postConditionsChanged();
}

// ---------------------------------------------------------------------------
// Starting, loading, stopping, saving

bool ConditionRules::startAll() {
    std::vector<ConditionRuleRef> rules;
    {
        std::unique_lock lock(m_lock);
        rules = m_rules.copy();
    }
    bool all = true;
    // One failure does not stop the rest: if the second of three fails, the first and third still
    // start and the result is false. A rule left paused does not count as a failure.
    for (const ConditionRuleRef& rule : rules) {
        if (!rule) {
            VX_ASSERT_FAIL();
            continue;
        }
        // What the trader paused before the program stopped stays paused.
        if (rule->getLeftState() != ConditionRule::kRunning) continue;
        const std::wstring failure = rule->start(kLogUserStartPage);
        if (failure.empty()) continue;
        Logs::getInstance().addLog(kLogUserStartPage, conditionSource(*rule), L"[{}] 条件单启动失败：{}", rule->getID(),
                                   failure);
        all = false;
    }
    return all;
}

// Pauses every rule first and then stores them in a single write, so one failed write gives one
// message for the whole batch.
std::wstring ConditionRules::pauseRules(const std::vector<ConditionRuleRef>& rules, int32_t logType) {
    std::vector<ConditionRuleRef> paused;
    for (const ConditionRuleRef& rule : rules) {
        if (!rule) {
            VX_ASSERT_FAIL();
            continue;
        }
        rule->pause(logType);
        paused.push_back(rule);
    }
    // Paused all the same: a rule that does not send is the safe side. The
    // rules stay queued for the periodic write.
    return writeNow(paused) ? std::wstring() : kPauseNotSaved;
}

std::wstring ConditionRules::resumeRules(const std::vector<ConditionRuleRef>& rules) {
    std::vector<ConditionRuleRef> resumed;
    std::wstring failure;
    for (const ConditionRuleRef& rule : rules) {
        if (!rule) {
            VX_ASSERT_FAIL();
            continue;
        }
        // Taken before resume() changes the state, so that only rules this call set going are
        // paused again if the write fails.
        const bool wasPaused = rule->getState() == ConditionRule::kPaused;
        failure = rule->resume();
        // Given A, B and C with B refused, A is resumed and still written below, C is not touched,
        // and B's reason is returned.
        if (!failure.empty()) break;
        if (wasPaused) resumed.push_back(rule);
    }
    // With nothing resumed, writeNow returns true and the refusal text goes back. If the write
    // fails, kResumeNotSaved replaces that text.
    if (writeNow(resumed)) return failure;
    // Not running on disk: not running here either, as the trader will be told.
    for (const ConditionRuleRef& rule : resumed) rule->pause(kLogCondition);
    return kResumeNotSaved;
}

bool ConditionRules::writeNow(const std::vector<ConditionRuleRef>& rules) {
    LocalData* store = AccountMgr::getStore();
    // True here means that nothing failed, so callers need no special case for an empty batch or a
    // missing store.
    if (!store || rules.empty()) return true;
    LocalData::Now now;
    now.conditions.assign(rules.begin(), rules.end());
    return store->saveNow(now);
}

void ConditionRules::writeDeleted(const std::vector<ConditionRuleRef>& rules) {
    if (writeNow(rules)) return;
    // setDeleted queued each one: the periodic write tries again.
    Logs::getInstance().logError(kLogCondition, std::wstring(), L"{}", kDeleteNotSaved);
}

bool ConditionRules::load() {
    LocalData* store = AccountMgr::getStore();
    if (!store) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The counter is restored before any rule can be added; otherwise nextID could hand out an id
    // that a stored rule already has.
    LocalIds::ConditionID.store(store->loadConditionID());
    const std::vector<ConditionRuleRef> stored = store->loadConditions(
        [](int32_t day, const JDoc& doc) { return ConditionRule::load(doc.root(), static_cast<uint32_t>(day)); });
    std::vector<ConditionRuleRef> expired;
    bool any = false;
    {
        std::unique_lock lock(m_lock);
        for (const ConditionRuleRef& rule : stored) {
            if (!rule) {
                VX_ASSERT_FAIL();
                continue;
            }
            // Tested before the state, so an expired rule is marked deleted even when it had
            // finished, and reaches no list.
            if (rule->isExpired()) {
                expired.push_back(rule);
                continue;
            }
            const uint8_t state = rule->getState();
            if (state == ConditionRule::kStopped) {
                m_finished.insert(rule);
                continue;
            }
            // Appended as stored (ascending ids); the order is checked below.
            m_rules.items().push_back(rule);
            if (state == ConditionRule::kPaused) m_paused.items().push_back(rule);
            // Stored rules are expected to arrive paused and to run only after startAll. One that
            // arrives running is recorded but still filed, so that the lists match its state.
            if (state == ConditionRule::kRunning) {
                VX_ASSERT_FAIL();
                m_running.items().push_back(rule);
            }
        }
        for (Live* list : {&m_rules, &m_running, &m_paused}) {
            if (list->isSorted()) continue;
            VX_ASSERT_FAIL();
            list->sort();
        }
        if (!m_finished.isSorted()) {
            VX_ASSERT_FAIL();
            m_finished.sort();
        }
        // Only live rules count: a store with nothing but finished rules gives false.
        any = !m_rules.empty();
    }
    for (const ConditionRuleRef& rule : expired) rule->setDeleted();
    postConditionsChanged();
    return any;
}

void ConditionRules::stop() {
    std::vector<ConditionRuleRef> rules;
    {
        std::shared_lock lock(m_lock);
        // Works on a copy because suspend() must run without the registry's lock.
        rules = m_rules.copy();
    }
    for (const ConditionRuleRef& rule : rules) {
        if (!rule) VX_ASSERT_FAIL();
        // A rule of an unknown trigger type (state 0) has nothing to stop.
        else if (rule->getState() != ConditionRule::kNone) rule->suspend(kLogAppExit);
    }
}

void ConditionRules::save() {
    // No account folder without a login: nothing was loaded either.
    const char* folder = PathConfig::getInstance().dirAccountA();
    if (folder && *folder) saveTo(folder);
}

bool ConditionRules::saveTo(const char* folder) {
    JDocMut doc;
    doc.create();
    JArrMut live = doc.addArr("crs0");
    JArrMut finished = doc.addArr("crs1");
    doc.addInt("crs3", 1);
    doc.addInt("crs2", getLastID());
    std::vector<ConditionRuleRef> liveRules, finishedRules;
    {
        // Both lists are copied under one lock, so a rule firing at this moment lands in exactly
        // one of the two arrays. The rules are then saved from the copies, with the lock released.
        std::shared_lock lock(m_lock);
        liveRules = m_rules.copy();
        finishedRules = m_finished.copy();
    }
    for (auto [rules, arr] : {std::pair{&liveRules, &live}, std::pair{&finishedRules, &finished}}) {
        for (const ConditionRuleRef& rule : *rules) {
            if (!rule) {
                VX_ASSERT_FAIL();
                continue;
            }
            JObjMut obj = arr->addObj();
            rule->save(obj);
        }
    }
    return doc.save(folder, "Conditions.json");
}
