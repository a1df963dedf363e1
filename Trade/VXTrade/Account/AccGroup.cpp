/*
 * Passes a group's work on to its member accounts and gathers their results. Members sit in a list
 * sorted by ID, and position and rate requests go only to those logged in. A member's position
 * answer leads to a rebuild: new totals are built aside, swapped in atomically and announced by an
 * event, while two flags merge the answers that arrive meanwhile. Order calls go to the group's
 * own order list, which also decides which member trades are filed.
 */
#include "Trade/VXTrade/Account/AccGroup.h"

#include <algorithm>
#include <mutex>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/OrderStatistic.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXUtility/Json/Json.h"

bool LessAccRefByID::operator()(const AccountRef& a, const AccountRef& b) const {
    // An empty reference sorts before a non-empty one and two empty ones compare equal, so the
    // ordering stays strict, as std::lower_bound needs.
    if (!VX_ASSERT(a && b)) return !a && b;
    return a->getID() < b->getID();
}

AccGroup::AccGroup(std::wstring_view name) : AccGroup(AccountMgr::newAccID(), name, true) {}

// The search key is set at once: name search must find a new or loaded group
// before any rename.
AccGroup::AccGroup(uint32_t id, std::wstring_view name, bool multiple)
    : AccAndGroupBase(id), m_name(cutName(name)), m_searchKey(pinyinInitialsString(m_name)), m_multiple(multiple) {
    resetMoney();
}

AccGroup::~AccGroup() {
    m_moneyTimer.stop();
    m_maxVolumeTimer.stop();
    m_orders.clear();
}

bool AccGroup::isLogined() const {
    std::shared_lock lock(m_memberLock);
    return std::any_of(m_accs.begin(), m_accs.end(), [](const AccountRef& a) { return a && a->isLogined(); });
}

std::wstring AccGroup::getName() const {
    std::shared_lock lock(m_lock);
    return m_name;
}

void AccGroup::setName(std::wstring_view name) {
    std::unique_lock lock(m_lock);
    m_name = cutName(name);
    m_searchKey = pinyinInitialsString(m_name);
}

std::wstring AccGroup::getSearchKey() const {
    std::shared_lock lock(m_lock);
    return m_searchKey;
}

// ---- members ----

AccRefSet AccGroup::getAccs() const {
    std::shared_lock lock(m_memberLock);
    return m_accs;
}

size_t AccGroup::getAccCount() const {
    std::shared_lock lock(m_memberLock);
    return m_accs.size();
}

AccRefSet AccGroup::getOnlineAccRefs() const {
    AccRefSet out;
    std::shared_lock lock(m_memberLock);
    for (const AccountRef& a : m_accs) {
        if (!a) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (a->isLogined()) out.push_back(a);
    }
    return out;
}

AccountRef AccGroup::getAccRefByIndex(size_t n) const {
    std::shared_lock lock(m_memberLock);
    return n < m_accs.size() ? m_accs[n] : nullptr;
}

std::vector<uint32_t> AccGroup::getLogoutAccKeys() const {
    std::vector<uint32_t> out;
    std::shared_lock lock(m_memberLock);
    for (const AccountRef& a : m_accs)
        if (a && !a->isLogined()) out.push_back(a->getID());
    return out;
}

void AccGroup::_addAcc0(const AccountRef& account) {
    if (!account) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(m_memberLock);
    // Finds the first ID not below the new one: with 3, 7 and 9, adding 8 stops at 9 and inserts
    // before it, while adding 7 stops at the equal entry and is refused.
    auto it = std::lower_bound(m_accs.begin(), m_accs.end(), account, LessAccRefByID());
    if (it != m_accs.end() && (*it)->getID() == account->getID()) {
        VX_ASSERT_FAIL();
        return;
    }
    m_accs.insert(it, account);
}

bool AccGroup::_addAcc(const AccountRef& account) {
    if (!account) {
        VX_ASSERT_FAIL();
        return false;
    }
    {
        // The block ends the lock before the rebuild, which takes the same non-recursive lock in
        // getAccs and would deadlock. A duplicate still gets the rebuild and returns true.
        std::unique_lock lock(m_memberLock);
        auto it = std::lower_bound(m_accs.begin(), m_accs.end(), account, LessAccRefByID());
        // The manager never adds a member twice; one entry per account all the same.
        if (it != m_accs.end() && (*it)->getID() == account->getID()) VX_ASSERT_FAIL();
        else m_accs.insert(it, account);
    }
    updateTotalPositions();
    return true;
}

AccountRef AccGroup::_removeAcc(uint32_t accountId) {
    AccountRef removed;
    {
        std::unique_lock lock(m_memberLock);
        auto it = std::lower_bound(m_accs.begin(), m_accs.end(), accountId,
                                   [](const AccountRef& a, uint32_t id) { return a && a->getID() < id; });
        // The search stops at the next higher ID when there is no match: with 3, 7 and 9, removing
        // 8 stops at 9, so the ID is compared before the erase.
        if (it == m_accs.end() || !*it || (*it)->getID() != accountId) {
            VX_ASSERT_FAIL();
            return nullptr;
        }
        removed = *it;
        m_accs.erase(it);
    }
    updateTotalPositions();
    m_trades.removeAccount(static_cast<int32_t>(accountId));
    postEvent(kMsgOrdersChanged);
    postEvent(kMsgTradesChanged);
    return removed;
}

void AccGroup::_clearAccs() {
    std::unique_lock lock(m_memberLock);
    m_accs.clear();
}

// The list is sorted, so this is the logged-in member with the lowest ID. The returned reference
// keeps it alive after the lock is released.
AccountRef AccGroup::firstOnline() const {
    std::shared_lock lock(m_memberLock);
    for (const AccountRef& a : m_accs)
        if (a && a->isLogined()) return a;
    return nullptr;
}

// ---- positions ----

void AccGroup::queryPositions() {
    std::shared_lock lock(m_memberLock);
    for (const AccountRef& a : m_accs)
        if (a && a->isLogined()) a->queryPositions();
}

void AccGroup::onAccPositionsReceived(AccountBase& member) {
    if (!member.weak_from_this().lock()) {
        VX_ASSERT_FAIL();
        return;
    }
    // Whoever turns the busy flag from false to true rebuilds on its own thread; the others only
    // leave a mark. Three answers during one rebuild can thus be served by a single further one.
    if (!m_busy.exchange(true)) updateTotalPositions();
    else m_again.store(true);
}

AccGroup::QueuedRebuild::~QueuedRebuild() {
    // After a run the rebuild has already settled the busy flag, which may by now belong to the
    // next ticket and must not be cleared here.
    if (m_ran) return;
    if (const auto group = m_group.lock()) group->m_busy.store(false);
}

void AccGroup::QueuedRebuild::run() {
    m_ran = true;
    if (const auto group = m_group.lock()) group->updateTotalPositions();
    else VX_ASSERT_FAIL();
}

void AccGroup::updateTotalPositions() {
    // Cleared before the members are read: an earlier ask is covered by this read, a later one
    // sets the flag again and is found in the loop below.
    m_again.store(false);
    const auto self = std::static_pointer_cast<AccGroup>(weak_from_this().lock());
    if (!self) {
        // Not owned by a shared pointer (being destroyed): nothing to publish.
        VX_ASSERT_FAIL();
        m_busy.store(false);
        return;
    }
    auto totals = std::make_shared<GroupTotalPosInfos>(std::weak_ptr<AccGroup>(self));
    totals->update(getAccs());
    // Stored before the event is posted, so a listener that reads back does not get the totals
    // being replaced. Readers still holding the earlier object keep it alive.
    m_totals.store(std::move(totals));
    postEvent(kMsgPositionsQueried);
    // At most one rebuild runs and one more waits: an ask that arrives while
    // this one runs sets the again flag and is served by one pool task.
    for (;;) {
        if (m_again.exchange(false)) {
            // A task the pool drops unrun (it stops) must not leave the busy
            // flag set, or no member answer would rebuild again.
            auto ticket = std::make_shared<QueuedRebuild>(self);
            // The busy flag stays set while the task waits, so further answers only mark the again
            // flag. Copies of the lambda share one ticket, whose destructor therefore runs once.
            VXThreadPool::getInstance().add([ticket] { ticket->run(); });
            return;
        }
        m_busy.store(false);
        // An ask between the check and the clear saw the busy flag still set.
        if (!m_again.load() || m_busy.exchange(true)) return;
    }
}

std::vector<GroupTotalPosInfoPtr> AccGroup::getPosInfoBases(const CodeKey& code, char hedgeFlag) const {
    const auto totals = getTotals();
    return totals ? totals->getPosInfoBases(code, hedgeFlag) : std::vector<GroupTotalPosInfoPtr>();
}

GroupTotalPosInfoPtr AccGroup::getPosInfo(const PosKey& key) const {
    const auto totals = getTotals();
    return totals ? totals->getPosInfo(key) : nullptr;
}

void AccGroup::getPositionCodeKeys(CodeKeySet& keys) const {
    if (const auto totals = getTotals()) totals->getCodeKeys(keys);
}

void AccGroup::closeAllPosition() { VX_ASSERT_FAIL(); }

// ---- orders and trades ----

std::wstring AccGroup::cancelOrder(const OrderKeyEx& key, int32_t logType) {
    return m_orders.cancelOrder(key.getOrderLID(), logType);
}

OrderKeyEx AccGroup::getLastRevocableOrderKey(const CodeKey& code) const {
    if (!code) return {};
    return OrderKeyEx(OrderKeyEx::OrderLID, m_orders.getLastRevocableOrderLID(code));
}

bool AccGroup::cancelCodeOrders(const CodeKey& code, int32_t logType) {
    return code && m_orders.cancelCodeOrders(code, logType);
}

bool AccGroup::cancelAllOrders(int32_t logType, std::wstring* refusal) {
    return m_orders.cancelAllOrders(logType, refusal);
}

std::shared_ptr<OrderStatistic> AccGroup::getOrderStatistic() const {
    auto merged = std::make_shared<OrderStatistic>();
    std::shared_lock lock(m_memberLock);
    for (const AccountRef& a : m_accs) {
        if (!a) continue;
        const std::shared_ptr<OrderStatistic>& own = a->positionSuit().orders().statistic();
        // Held for one member's entries at a time. The merged object needs no lock here, since no
        // other thread can reach it yet.
        std::shared_lock ownLock(own->lock());
        for (const auto& entry : own->entriesUnsafe()) merged->addEntry(entry);
    }
    return merged;
}

void AccGroup::onAccTraded(const AccountBase& member, const TradedInfo& trade) {
    // The check takes the member's ID along with the order key; a trade that matches no group
    // order is dropped without an event.
    if (!m_orders.hasFinalOrderKey(static_cast<int32_t>(member.getID()), trade.orderKey)) return;
    if (m_trades.add(static_cast<int32_t>(member.getID()), trade)) postEvent(kMsgTradesChanged);
}

void AccGroup::onAccNewTradingDay(AccountBase& member) {
    (void)member;  // the lists are cleared as a whole whichever member starts a new day
    m_orders.clear();
    m_trades.clear();
    postEvent(kMsgOrdersChanged);
    postEvent(kMsgTradesChanged);
}

// ---- forwarding ----

MarginRatePtr AccGroup::getMarginRate(const CodeKey& key, char hedgeFlag) {
    // The group's rate is that of a single member, not a merge, and null when nobody is logged in.
    // The member lock is already released when the account is called.
    const AccountRef a = firstOnline();
    return a ? a->getMarginRate(key, hedgeFlag) : nullptr;
}

CommissionRatePtr AccGroup::queryCommissionRate(const CodeKey& key) {
    const AccountRef a = firstOnline();
    return a ? a->queryCommissionRate(key) : nullptr;
}

// ---- the stored forms ----

void AccGroup::save(JObjMut& obj) const {
    obj.addBool("ismultiple", isMultiple());
    obj.addUInt("ID", getID());
    JArrMut accs = obj.addArr("accs");
    std::shared_lock lock(m_memberLock);
    for (const AccountRef& a : m_accs) {
        if (!a) continue;
        JObjMut one = accs.addObj();
        a->save(one);
    }
}

std::shared_ptr<StoredGroup> AccGroup::storedRef() {
    auto self = std::static_pointer_cast<AccGroup>(shared_from_this());
    // The aliasing constructor points at the m_stored field but shares the group's reference
    // count, so holding the view keeps the whole group, and the field in it, alive.
    return std::shared_ptr<StoredGroup>(self, &m_stored);
}

std::shared_ptr<AccGroup> AccGroup::fromStored(const std::shared_ptr<StoredGroup>& stored) {
    const auto* view = dynamic_cast<const Stored*>(stored.get());
    if (!view) return nullptr;
    // Ownership comes from the group itself, not from the view pointer; shared_from_this throws
    // when no shared pointer owns the group.
    return std::static_pointer_cast<AccGroup>(view->group().shared_from_this());
}
