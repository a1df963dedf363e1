// The root orders of an account by kind (plain, spread-repair, month-roll,
// strategy), the month-roll index by position, and the six order lists the
// order grids read, kept newest first and changed only through
// onOrderKeyChanging.
//
// Lock order: the order-list lock before the key lists' lock, never the
// reverse; no root lock is taken while either is held.

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "VXUtility/Json/Json.h"

using RootRef = std::shared_ptr<RootSmartOrderBase>;

// addOrder and fileLoaded file a root in one of the four vectors; a month-roll root goes into
// monthIndex as well, so those two must be filled and emptied together. The lock covers all five
// containers. The orders of monthRoll and strategy are relied on by binary searches, so an insert
// that breaks them makes roots unfindable.
struct AccountBase::OrderLists {
    mutable std::shared_mutex lock;
    std::vector<RootRef> plain;
    std::vector<RootRef> repair;  // spread-repair roots (type 344)
    std::vector<TransMonthAccSmartOrderRef> monthRoll;  // ascending by local id
    std::vector<RootRef> strategy;  // GreaterStrategy order
    // Keyed by the position a roll has when it is filed; nothing here files it anew. Being a set,
    // it counts a roll filed twice for a position once in the reserved volume.
    std::map<PosKey, std::set<TransMonthAccSmartOrderRef>> monthIndex;
};

namespace {

constexpr uint16_t kTypeRepair = 344;

// The used slots of the nine-slot array, as changeKeyLists fills them: 0 all rows, 1 without
// options, 2 options, 6 revocable rows, 7 revocable without options, 8 revocable options. Slots 3
// to 5 stay null, and a type outside the array is refused before it can index it.
bool isKeyListType(int t) { return t == 0 || t == 1 || t == 2 || t == 6 || t == 7 || t == 8; }

using Key = AccountBase::OrderListKey;
using KeyList = AccountBase::OrderKeyList;

// Newest first: time, then kind, then id, all descending.
bool keyBefore(const Key& a, const Key& b) {
    // Two keys alike in all three fields are before each other in neither direction, which the
    // standard searches need. Times 30, 20, 20 with ids 1, 9, 4 of one kind stand in just that
    // order.
    if (a.time != b.time) return a.time > b.time;
    if (a.kind != b.kind) return a.kind > b.kind;
    return a.id > b.id;
}

// The key a report names or files is mostly the newest, at the front: it is
// taken there without the search's walk over the day's keys.
KeyList::iterator findKey(KeyList& list, const Key& key) {
    // When the front is not before the key, the front is the lower bound already. In a list with
    // times 30, 20, 10 a key of time 30 or 40 stops at the front, while one of time 20 is searched
    // for.
    auto at = list.empty() || !keyBefore(list.front(), key) ? list.begin()
                                                            : std::lower_bound(list.begin(), list.end(), key, keyBefore);
    // A lower bound is only the place where the key would stand, so the entry found there is
    // compared. The time is tested besides ==, and a key with an outdated time is thus not found.
    return at != list.end() && *at == key && at->time == key.time ? at : list.end();
}

void insertKey(KeyList& list, const Key& key) {
    auto at = list.empty() || keyBefore(key, list.front()) ? list.begin()
                                                           : std::upper_bound(list.begin(), list.end(), key, keyBefore);
    // upper_bound lands behind entries that sort the same, so a twin of the key would stand
    // directly ahead of the place. At the front no test is needed, as the key is strictly before
    // the first entry.
    if (at != list.begin() && *(at - 1) == key) VX_ASSERT_FAIL();  // "insert"
    list.insert(at, key);
}

// Files the row under its next key, taking the previous one out if it is listed. The result is
// true only when the list gained a row. A null list, as clearOrders leaves it, is made on the
// first key.
bool moveKey(std::shared_ptr<KeyList>& list, const Key& previous, const Key& next) {
    if (!list) {
        list = std::make_shared<KeyList>();
        list->push_back(next);
        return true;
    }
    auto at = findKey(*list, previous);
    if (at != list->end()) {
        // Neither identity nor time changes, so the entry can stay where it is.
        if (previous == next && previous.time == next.time) return false;
        // The erase comes first: an insert may move the vector's storage, and the iterator would
        // no longer hold.
        list->erase(at);
        insertKey(*list, next);
        return false;  // the same rows, one moved in time
    }
    // A row not listed so far: a new order, or in the revocable lists one that has just become
    // revocable.
    insertKey(*list, next);
    return true;
}

// Takes the row out by its previous key, the one it is listed under. True only when a row went; a
// null list or an unlisted row changes nothing. The next key must not be listed afterwards, or the
// row would stay on show in a list it has left.
bool removeKey(std::shared_ptr<KeyList>& list, const Key& previous, const Key& next) {
    if (!list) return false;
    auto at = findKey(*list, previous);
    if (at == list->end()) {
        if (findKey(*list, next) != list->end()) VX_ASSERT_FAIL();
        return false;
    }
    list->erase(at);
    if (findKey(*list, next) != list->end()) VX_ASSERT_FAIL();
    return true;
}

// Strategy roots: lower strategy type first, then the newer (higher id) first.
bool greaterStrategy(const RootRef& a, const RootRef& b) {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Roots of type and id (1, 9), (1, 4), (2, 7) stand in this order. A root compared with its
    // equal gives false both ways, which addOrder uses to notice a double.
    if (a->getStrategyType() != b->getStrategyType()) return a->getStrategyType() < b->getStrategyType();
    return a->getID() > b->getID();
}

// The order of monthRoll seen from a bare id, for lower_bound. It must agree with the ascending
// order in which rolls are inserted.
bool lessLocalId(const TransMonthAccSmartOrderRef& a, int32_t id) {
    if (!a) {
        VX_ASSERT_FAIL();
        return false;
    }
    return a->getID() < id;
}

// Searches by type and id without needing a root, so the comparison must mirror greaterStrategy.
// With (1, 9), (1, 4), (2, 7) listed, a search for (1, 4) lands on the second, but so does one for
// (1, 6): whoever wants one exact root must compare both values at the place found.
std::vector<RootRef>::const_iterator strategyLowerBound(const std::vector<RootRef>& list, int32_t type, int32_t id) {
    return std::lower_bound(list.begin(), list.end(), std::make_pair(type, id),
                            [](const RootRef& r, const std::pair<int32_t, int32_t>& k) {
                                if (!r) {
                                    VX_ASSERT_FAIL();
                                    return false;
                                }
                                if (r->getStrategyType() != k.first) return r->getStrategyType() < k.first;
                                return r->getID() > k.second;
                            });
}

// Without a store the root is not queued, and nothing tells the caller.
void queueSave(const RootRef& root) {
    if (LocalData* store = AccountMgr::getStore()) store->addOrderRef(root);
}

// Built from the id and the creation time. The id alone leads back to the roll in
// getOrderInfoByKey; the time only sets its place in the lists.
Key monthRollKey(const TransMonthAccSmartOrder& order) {
    return Key{Key::kMonthRoll, order.getID(), order.getCreateTime()};
}

}  // namespace

AccountBase::OrderListsHolder::OrderListsHolder() : lists(std::make_unique<OrderLists>()) {}

AccountBase::OrderListsHolder::~OrderListsHolder() {
    // The account ends: its roots are let go (month-roll roots are dropped unreleased).
    for (auto* list : {&lists->plain, &lists->repair, &lists->strategy})
        for (const RootRef& root : *list)
            if (root && !root->getOrder()->isReleased()) root->getOrder()->release();
}

// The move of one row in the six lists; the caller posts the event.
static bool changeKeyLists(std::shared_ptr<KeyList> (&lists)[9], std::shared_mutex& lock, const Key& previous,
                           const Key& next, const OrderInfoBase& row) {
    // What is needed of the row is read before the lock is taken, so its methods do not run under
    // the key lists' lock.
    const bool revocable = row.isRevocable();
    const CodeInfoPtr info = row.getCodeInfo();
    // A row without code info counts as no option and goes to slots 1 and 7.
    const bool option = info && (info->commodityType & CT_OPTION) != 0;
    std::unique_lock guard(lock);
    // A revocable row that is no option stands in slots 0, 1, 6 and 7; once it can no longer be
    // revoked it leaves 6 and 7 and stays in 0 and 1. The |= evaluates its right side whatever
    // changed holds; a short-circuiting || would skip the lists after the first change.
    bool changed = moveKey(lists[0], previous, next);
    changed |= moveKey(lists[option ? 2 : 1], previous, next);
    changed |= revocable ? moveKey(lists[6], previous, next) : removeKey(lists[6], previous, next);
    std::shared_ptr<KeyList>& own = lists[option ? 8 : 7];
    changed |= revocable ? moveKey(own, previous, next) : removeKey(own, previous, next);
    return changed;
}

// The event goes out only when some list gained or lost a row; a mere move in time returns false
// and posts nothing. For a new row the caller passes the same key twice. addOrder calls this with
// the order-list lock held, which the lock order allows.
bool AccountBase::onOrderKeyChanging(const OrderListKey& previous, const OrderListKey& next,
                                     const OrderInfoBase& row) {
    const bool changed = changeKeyLists(m_keyLists, *m_keyListsLock, previous, next, row);
    if (changed) postEvent(kMsgOrdersChanged);
    return changed;
}

AccountBase::OrderKeysView AccountBase::getOrderKeys(int listType) const {
    if (!isKeyListType(listType)) return {};
    std::shared_lock lock(*m_keyListsLock);
    // The view gets the lock along with the list, because changeKeyLists alters the list in place
    // after the lock taken here is let go.
    return {m_keyListsLock, m_keyLists[listType]};
}

// Kind 0 or id 0 names no row. Exchange orders are looked up in the suit; a key of another kind is
// searched by id among the month-roll roots. The result may be null for a key still listed, so
// callers must test it.
std::shared_ptr<OrderInfoBase> AccountBase::getOrderInfoByKey(const OrderListKey& key) const {
    if (key.kind == 0 || key.id == 0) return nullptr;
    if (key.kind == OrderListKey::kExchange) return m_suit.orders().getOrderInfo(key.id);
    std::shared_lock lock(m_orderLists.lists->lock);
    const auto& list = m_orderLists.lists->monthRoll;
    auto at = std::lower_bound(list.begin(), list.end(), key.id, lessLocalId);
    if (at == list.end() || (*at)->getID() != key.id) return nullptr;
    return (*at)->getRowRef();
}

// The strategy type is tested before the order's type, so a root with a strategy type goes to the
// strategy list whatever its order is. fileLoaded must choose the same way.
void AccountBase::addOrder(const std::shared_ptr<RootSmartOrderBase>& root) {
    if (!root) {
        VX_ASSERT_FAIL();
        return;
    }
    OrderLists& l = *m_orderLists.lists;
    bool strategyAdded = false;
    {
        std::unique_lock lock(l.lock);
        if (root->getStrategyType() != 0) {
            auto at = std::upper_bound(l.strategy.begin(), l.strategy.end(), root,
                                       [](const RootRef& a, const RootRef& b) { return greaterStrategy(a, b); });
            // The root ahead of the place must be strictly before the new one; it is not when both
            // have the same type and id.
            if (at != l.strategy.begin() && !greaterStrategy(*(at - 1), root)) VX_ASSERT_FAIL();  // "insert"
            l.strategy.insert(at, root);
            strategyAdded = true;
        } else if (root->getOrder()->getType() == TransMonthAccSmartOrder::kType) {
            auto roll = std::static_pointer_cast<TransMonthAccSmartOrder>(root->getOrder()->shared_from_this());
            // Local ids normally grow, so a roll goes to the end. After ids 3 and 7 an 8 is
            // appended, while a 5 is put between them, as getOrderInfoByKey searches by id.
            if (!l.monthRoll.empty() && roll->getID() <= l.monthRoll.back()->getID()) {
                VX_ASSERT_FAIL();
                l.monthRoll.insert(std::lower_bound(l.monthRoll.begin(), l.monthRoll.end(), roll->getID(), lessLocalId),
                                   roll);
            } else {
                l.monthRoll.push_back(roll);
            }
            l.monthIndex[roll->getPosKey()].insert(roll);
            // Previous and next are the same key: the row is not listed yet, so moveKey inserts
            // it.
            const Key key = monthRollKey(*roll);
            onOrderKeyChanging(key, key, roll->row());
        } else if (root->getOrder()->getType() == kTypeRepair) {
            l.repair.push_back(root);
        } else {
            l.plain.push_back(root);
        }
        queueSave(root);
    }
    // Posted only after the lock's block has ended, so that a handler reading the lists does not
    // meet the lock held.
    if (strategyAdded) postEvent(kMsgSmartOrderAdded);
}

void AccountBase::loadOrder(const JValue& obj) {
    // The :: picks the free function that builds a root from JSON; the plain name would mean this
    // method. When it yields null the entry is skipped.
    const RootRef root = ::loadOrder(obj);
    if (!root) return;
    fileLoaded(root);
}

// The root must not be null; loadOrder sees to that.
void AccountBase::fileLoaded(const std::shared_ptr<RootSmartOrderBase>& root) {
    OrderLists& l = *m_orderLists.lists;
    std::unique_lock lock(l.lock);
    if (root->getStrategyType() != 0) {
        // Roots are expected in list order, the order in which saveOrders writes them, so each is
        // appended. One out of order is put in its sorted place, since the searches depend on it.
        if (!l.strategy.empty() && !greaterStrategy(l.strategy.back(), root)) {
            VX_ASSERT_FAIL();
            l.strategy.insert(std::upper_bound(l.strategy.begin(), l.strategy.end(), root, greaterStrategy), root);
        } else {
            l.strategy.push_back(root);
        }
    } else if (root->getOrder()->getType() == kTypeRepair) {
        l.repair.push_back(root);
    } else if (root->getOrder()->getType() == TransMonthAccSmartOrder::kType) {
        // Filed as when it was added, so that its row can stop it and its
        // position keeps its volume reserved; nothing saved, nothing posted.
        auto roll = std::static_pointer_cast<TransMonthAccSmartOrder>(root->getOrder()->shared_from_this());
        l.monthRoll.insert(std::lower_bound(l.monthRoll.begin(), l.monthRoll.end(), roll->getID(), lessLocalId), roll);
        l.monthIndex[roll->getPosKey()].insert(roll);
        const Key key = monthRollKey(*roll);
        changeKeyLists(m_keyLists, *m_keyListsLock, key, key, roll->row());
    } else {
        l.plain.push_back(root);
    }
}

void AccountBase::saveOrders(JObjMut& obj) const {
    const OrderLists& l = *m_orderLists.lists;
    std::shared_lock lock(l.lock);
    auto write = [](JArrMut arr, const RootRef& root, bool releasedIsFault) {
        if (!root) {
            VX_ASSERT_FAIL();
            return;
        }
        // Tested before the array gets a new object, so a released root leaves no empty entry
        // behind.
        if (root->getOrder()->isReleased()) {
            if (releasedIsFault) VX_ASSERT_FAIL();
            return;
        }
        JObjMut one = arr.addObj();
        std::shared_lock rootLock(root->rootLock());
        root->save(one);
    };
    JArrMut acc0 = obj.addArr("acc0");
    for (const RootRef& root : l.repair) write(acc0, root, false);
    JArrMut acc1 = obj.addArr("acc1");
    for (const RootRef& root : l.strategy) write(acc1, root, true);
}

// Releases the roots before the lists let go of them. The key lists are reset last, after the
// order-list lock is freed; in between, a month-roll key can still be listed while its roll is
// gone, and getOrderInfoByKey gives null for it.
void AccountBase::clearOrders() {
    m_finals.clear();
    {
        std::lock_guard lock(m_restoredLock);
        m_restored.clear();
    }
    {
        OrderLists& l = *m_orderLists.lists;
        std::unique_lock lock(l.lock);
        for (auto* list : {&l.plain, &l.repair}) {
            for (const RootRef& root : *list) {
                if (!root) VX_ASSERT_FAIL();
                else if (!root->getOrder()->isReleased()) root->getOrder()->release();
            }
        }
        // An armed roll watches its months' quotes: after a logout it must
        // not go on and send for an account that is gone.
        for (const TransMonthAccSmartOrderRef& roll : l.monthRoll) {
            if (!roll) VX_ASSERT_FAIL();
            else if (!roll->isReleased()) roll->release();
        }
        l.repair.clear();
        l.plain.clear();
        l.monthRoll.clear();
        // Left filled, the index would keep the rolls alive and their volume reserved.
        l.monthIndex.clear();
        m_orderNotifys.clear();
        // The lock is held already and a shared_mutex is not recursive, so clearStrategyOrders
        // must not be called here.
        clearStrategyOrdersUnsafe();
    }
    std::unique_lock lock(*m_keyListsLock);
    // The pointers are dropped, not the lists emptied: whoever still shares an old list sees it
    // unchanged, and moveKey makes a new one.
    for (auto& list : m_keyLists) list.reset();
}

// The caller holds the order-list lock exclusively.
void AccountBase::clearStrategyOrdersUnsafe() {
    OrderLists& l = *m_orderLists.lists;
    for (const RootRef& root : l.strategy) {
        if (!root) VX_ASSERT_FAIL();
        else if (!root->getOrder()->isReleased()) root->getOrder()->release();
    }
    l.strategy.clear();
}

void AccountBase::clearStrategyOrders() {
    std::unique_lock lock(m_orderLists.lists->lock);
    clearStrategyOrdersUnsafe();
}

// The copy shares the roots, so a caller can walk it without the lock. It includes roots deleted
// by delStrategyOrder, which stay listed.
std::vector<std::shared_ptr<RootSmartOrderBase>> AccountBase::copyStrategyOrders() const {
    std::shared_lock lock(m_orderLists.lists->lock);
    return m_orderLists.lists->strategy;
}

// Releases the order under its root's lock and queues the save once that lock is free. The list is
// left as it is, so this needs no order-list lock.
void AccountBase::delStrategyOrder(const std::shared_ptr<RootSmartOrderBase>& root) {
    if (!root) {
        VX_ASSERT_FAIL();
        return;
    }
    {
        std::unique_lock rootLock(root->rootLock());
        root->getOrder()->release();
    }
    queueSave(root);
}

// Returns null on success and the text to show otherwise.
const wchar_t* AccountBase::delStrategyOrderByID(int32_t strategyType, int32_t localId) {
    RootRef found;
    {
        std::shared_lock lock(m_orderLists.lists->lock);
        const auto& list = m_orderLists.lists->strategy;
        auto at = strategyLowerBound(list, strategyType, localId);
        // The reference is copied out so that the root stays alive and the list lock is gone
        // before delStrategyOrder takes the root's lock.
        if (at != list.end() && (*at)->getStrategyType() == strategyType && (*at)->getID() == localId) found = *at;
    }
    // A deleted root stays listed, released, until the list is rebuilt: it is
    // gone for the user, and releasing it again would save it twice.
    if (!found || found->getOrder()->isReleased()) return kNoStrategyText;
    delStrategyOrder(found);
    return nullptr;
}

std::vector<int32_t> AccountBase::getStrategyOrders(int32_t strategyType) const {
    std::vector<int32_t> ids;
    std::shared_lock lock(m_orderLists.lists->lock);
    const auto& list = m_orderLists.lists->strategy;
    for (auto at = strategyLowerBound(list, strategyType, INT32_MAX); at != list.end(); ++at)
        if (!(*at)->getOrder()->isReleased()) ids.push_back((*at)->getID());
    return ids;
}

std::vector<std::shared_ptr<RootSmartOrderBase>> AccountBase::getUnfinishedStrategyOrders() const {
    std::vector<RootRef> out;
    std::shared_lock lock(m_orderLists.lists->lock);
    for (const RootRef& root : m_orderLists.lists->strategy) {
        if (!root) {
            VX_ASSERT_FAIL();
            continue;
        }
        // A deleted root stays listed until the lists are next rebuilt, but
        // has nothing left to resume.
        if (root->isMainOrderReleased()) continue;
        // Both must hold: a stopped root is left out even if its order has not ended, and an ended
        // order even if its root was never stopped.
        if (root->getRootAction() != RootSmartOrderBase::kStopped && !root->getOrder()->isEnd_s()) out.push_back(root);
    }
    return out;
}

// Counts released roots too, as a plain root leaves its list only in clearOrders.
size_t AccountBase::plainOrderCount() const {
    std::shared_lock lock(m_orderLists.lists->lock);
    return m_orderLists.lists->plain.size();
}

std::vector<std::shared_ptr<RootSmartOrderBase>> AccountBase::copyPlainOrders() const {
    std::shared_lock lock(m_orderLists.lists->lock);
    return m_orderLists.lists->plain;
}

std::vector<std::shared_ptr<RootSmartOrderBase>> AccountBase::getTransMonthOrders() const {
    std::shared_lock lock(m_orderLists.lists->lock);
    std::vector<RootRef> out;
    // The aliasing constructor: the new reference shares the roll's ownership and points to its
    // RootSmartOrderBase part.
    for (const auto& roll : m_orderLists.lists->monthRoll) out.emplace_back(roll, roll.get());
    return out;
}

// The sum over the rolls filed for the position, 0 when there are none: rolls reserving 3 and 2
// give 5. A released roll stays in the index until clearOrders, so what it adds is up to its
// getReservedVolume.
int32_t AccountBase::getTransMonthReservedVolume(const PosKey& pos) const {
    std::shared_lock lock(m_orderLists.lists->lock);
    const auto& index = m_orderLists.lists->monthIndex;
    auto it = index.find(pos);
    if (it == index.end()) return 0;
    int32_t reserved = 0;
    for (const auto& roll : it->second) reserved += roll->getReservedVolume();
    return reserved;
}
