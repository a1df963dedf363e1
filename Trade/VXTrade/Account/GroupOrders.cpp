/*
 * Keeps an account group's orders in two vectors sorted by descending id, so lookups and inserts
 * are binary searches. An order enters m_orders through addOrderUnsafe or loadOrder, and
 * addGroupSmartOrder then moves it into or out of m_revocable as its hasFinalOrder() answer
 * changes. Cancels first copy references out of a list, then go through cancelCollected, which
 * takes one root lock at a time. The grid methods turn a flat row number into an order or one of
 * its members, and the final order keys sit in a separate set under their own lock.
 */
#include "Trade/VXTrade/Account/GroupOrders.h"

#include <algorithm>
#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"

// An empty reference sorts after a filled one and two empty ones rank equal, so the ordering stays
// strict and the standard algorithms can still use it once the assertion has fired.
bool GreaterGroupSmartOrder::operator()(const GroupSmartOrderRef& a, const GroupSmartOrderRef& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return a && !b;
    }
    return a->getID() > b->getID();
}

namespace {

using List = std::vector<GroupSmartOrderRef>;

// The predicate relies on descending ids: in 9, 7, 4 a search for 7 passes 9 and stops at 7, while
// a search for 5 stops at 4, fails the id comparison and yields end(). The caller holds the orders
// lock for as long as it uses the iterator.
List::iterator findById(List& list, int32_t id) {
    auto at = std::lower_bound(list.begin(), list.end(), id,
                               [](const GroupSmartOrderRef& o, int32_t v) { return o && o->getID() > v; });
    return at != list.end() && *at && (*at)->getID() == id ? at : list.end();
}

// Inserts at the sorted place; false when an order of that id is listed already.
bool insertSorted(List& list, const GroupSmartOrderRef& order) {
    // Finds the first entry that is not newer than the order. With 9, 4 listed, 7 lands on 4 and
    // is inserted before it; a second 9 lands on the first and is refused.
    auto at = std::lower_bound(list.begin(), list.end(), order, GreaterGroupSmartOrder());
    if (at != list.end() && *at && (*at)->getID() == order->getID()) return false;
    list.insert(at, order);
    return true;
}

}  // namespace

// A new order normally goes to the front. If its id is not above the front one, the assertion
// fires but the sorted insert still finds the right place, so the binary searches keep working.
void GroupOrders::addOrderUnsafe(const GroupSmartOrderRef& order) {
    if (!order) {
        VX_ASSERT_FAIL();
        return;
    }
    // Ids of new group orders increase.
    if (!m_orders.empty() && m_orders.front()->getID() >= order->getID()) VX_ASSERT_FAIL();
    if (!insertSorted(m_orders, order)) VX_ASSERT_FAIL();
    // Its first report may have listed it already.
    if (order->hasFinalOrder()) insertSorted(m_revocable, order);
    order->saveLater();
}

void GroupOrders::addGroupSmartOrder(const GroupSmartOrderRef& order) {
    if (!order) {
        VX_ASSERT_FAIL();
        return;
    }
    // The caller already holds the root lock, so taking the orders lock next keeps the
    // root-before-orders sequence. Repeated calls in the same state change nothing: the insert
    // refuses a listed id, and the erase needs a found entry.
    const bool live = order->hasFinalOrder();
    std::unique_lock lock(m_ordersLock);
    if (live) {
        insertSorted(m_revocable, order);
    } else if (auto at = findById(m_revocable, order->getID()); at != m_revocable.end()) {
        m_revocable.erase(at);
    }
}

void GroupOrders::loadOrder(const JValue& obj) {
    // Yields an empty pointer when no shared_ptr owns the group any more, and the cast passes that
    // on.
    const auto group = std::static_pointer_cast<AccGroup>(m_owner.weak_from_this().lock());
    const GroupSmartOrderRef order = __MakeOrderRef(group, obj);
    if (!order) return;
    {
        // The order is built before the lock is taken, so readers wait just for the append.
        std::unique_lock lock(m_ordersLock);
        // Appending suits input that arrives newest first. If 9, 7 is followed by 8, the
        // comparison of 7 with 8 fails and the sort restores 9, 8, 7. The revocable list is not
        // filled here but through addGroupSmartOrder.
        m_orders.push_back(order);
        // The loader hands a group's orders newest first.
        if (m_orders.size() > 1 && !GreaterGroupSmartOrder()(m_orders[m_orders.size() - 2], order)) {
            VX_ASSERT_FAIL();
            std::sort(m_orders.begin(), m_orders.end(), GreaterGroupSmartOrder());
        }
    }
}

void GroupOrders::clear() {
    // The swap empties the group in one step for other threads, and the local list keeps the
    // orders alive while they are released without the orders lock.
    List orders;
    {
        std::unique_lock lock(m_ordersLock);
        orders.swap(m_orders);
        m_revocable.clear();
    }
    // Each under its own root lock, which comes before the orders lock.
    for (const GroupSmartOrderRef& order : orders) {
        if (!order) {
            VX_ASSERT_FAIL();
            continue;
        }
        std::unique_lock rootLock(order->rootLock());
        if (!order->isReleased()) order->release();
    }
}

GroupSmartOrderRef GroupOrders::findOrder(int32_t id) const {
    std::shared_lock lock(m_ordersLock);
    // findById takes a mutable list, but nothing is modified here, so the shared lock is enough.
    // The returned copy keeps the order alive after the lock is gone.
    auto& list = const_cast<List&>(m_orders);
    auto at = findById(list, id);
    return at != list.end() ? *at : nullptr;
}

std::wstring GroupOrders::cancelOrder(int32_t id, int32_t logType) {
    // Id 0 stands for no order, which is also what getLastRevocableOrderLID returns when nothing
    // matches.
    if (id == 0) {
        VX_ASSERT_FAIL();
        return kNoOrderIdText;
    }
    const GroupSmartOrderRef order = findOrder(id);
    if (!order) {
        VX_ASSERT_FAIL();
        return kOrderNotFoundText;
    }
    return cancelCollected({order}, logType);
}

// Expects non-empty references and no orders lock held by the caller. One refusal string is passed
// through the whole loop, and a refusal does not stop the orders that follow.
std::wstring GroupOrders::cancelCollected(const std::vector<GroupSmartOrderRef>& orders, int32_t logType) {
    std::wstring firstRefusal;
    for (const GroupSmartOrderRef& order : orders) {
        bool asked;
        {
            std::unique_lock rootLock(order->rootLock());
            // clear() may have released the order after it was collected, so the released state is
            // checked again under the root lock.
            asked = !order->isReleased() && order->cancelMembers_rw(static_cast<uint32_t>(logType), firstRefusal);
        }
        // Saving is requested after the root lock is dropped, and just for orders whose
        // cancelMembers_rw returned true.
        if (asked) order->saveLater();
    }
    return firstRefusal;
}

int32_t GroupOrders::getLastRevocableOrderLID(const CodeKey& code) const {
    std::shared_lock lock(m_ordersLock);
    for (const GroupSmartOrderRef& order : m_revocable) {
        if (!order) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (!order->hasFinalOrder()) VX_ASSERT_FAIL();  // still considered
        // The list is newest first, so the first match is the latest revocable order of the code.
        if (order->getTradeCode() == code) return order->getID();
    }
    return 0;
}

bool GroupOrders::cancelCodeOrders(const CodeKey& code, int32_t logType) {
    List matched;
    {
        std::shared_lock lock(m_ordersLock);
        for (const GroupSmartOrderRef& order : m_revocable)
            if (order && order->getTradeCode() == code) matched.push_back(order);
    }
    cancelCollected(matched, logType);
    // Tells whether an order matched, not whether its cancel was accepted; the refusal text is
    // dropped.
    return !matched.empty();
}

bool GroupOrders::cancelAllOrders(int32_t logType, std::wstring* refusal) {
    // Walks a copy of the full list rather than the revocable one, so the orders lock is already
    // free when the root locks are taken.
    const List all = getOrders();
    std::wstring first = cancelCollected(all, logType);
    if (refusal) *refusal = std::move(first);
    return !all.empty();
}

std::vector<GroupSmartOrderRef> GroupOrders::getOrders() const {
    std::shared_lock lock(m_ordersLock);
    return m_orders;
}

std::vector<GroupSmartOrderRef> GroupOrders::getRevocableOrders() const {
    std::shared_lock lock(m_ordersLock);
    return m_revocable;
}

// Counts rows as the grid shows them. With A expanded to two members and then B, row 0 is A, rows
// 1 and 2 are A's members 0 and 1, and row 3 is B. A row past the end gives the default item with
// index -1. The caller holds the orders lock, since the list is passed by reference.
GroupOrders::RowItem GroupOrders::rowOf(const std::vector<GroupSmartOrderRef>& list, size_t row,
                                        const std::set<int32_t>& expanded, bool revocable) const {
    size_t r = 0;
    for (const GroupSmartOrderRef& order : list) {
        if (!order) continue;
        if (row == r) return {static_cast<int>(row), order, nullptr, nullptr};
        ++r;
        if (!expanded.count(order->getID())) continue;
        const size_t members = revocable ? order->getAccRevocableOrderCount() : order->getAccOrderCount();
        // Here r is the row of the first member and never exceeds row, because an equal header row
        // has already returned, so the unsigned row - r cannot wrap.
        if (row < r + members) {
            auto [member, record] = revocable ? order->getAccRevocableOrderIndexInfoByIndex(row - r)
                                              : order->getAccOrderIndexInfoByIndex(row - r);
            return {static_cast<int>(row), order, std::move(member), std::move(record)};
        }
        r += members;
    }
    return {};
}

GroupOrders::RowItem GroupOrders::getRowItem(size_t row, const std::set<int32_t>& expanded) const {
    std::shared_lock lock(m_ordersLock);
    return rowOf(m_orders, row, expanded, false);
}

GroupOrders::RowItem GroupOrders::getRevocableRowItem(size_t row, const std::set<int32_t>& expanded) const {
    std::shared_lock lock(m_ordersLock);
    return rowOf(m_revocable, row, expanded, true);
}

void GroupOrders::addFinalOrder(const FinalOrderBase& final) {
    const std::shared_ptr<AccountBase> account = final.getAccRef();
    if (!account) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(m_keyLock);
    // Being a set, it ignores a key filed twice, so both the filing and the receipt of an exchange
    // order may report it.
    m_finalOrderKeys.insert({static_cast<int32_t>(account->getID()), final.getOrderKey()});
}

bool GroupOrders::hasFinalOrderKey(int32_t accountId, int32_t orderKey) const {
    std::shared_lock lock(m_keyLock);
    return m_finalOrderKeys.count({accountId, orderKey}) != 0;
}
