/*
 * Keeps the child list of a node with several children, passes calls on the node down to them and
 * folds their answers and flags back into one. The list code itself takes no lock; the node's
 * methods take the list lock around it, shared to read and exclusive to change. Placing, stopping,
 * pausing, resuming and closing all fetch the list through getOrders first, so the list lock is
 * free while the children work, whereas cancelling and changing to close hold it shared
 * throughout. Loading and releasing recurse through the children to cover the tree below.
 */
#include "Trade/VXTrade/Order/SmartOrdersBase.h"

#include <functional>
#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "VXUtility/Json/Json.h"

// ---- SmartOrderBasesReader ----

int SmartOrderBasesReader::indexOf(const SmartOrderBase& child) const {
    // Compares addresses, not ids, so only the very same node object matches.
    for (size_t i = 0; i < m_orders.size(); ++i)
        if (m_orders[i].get() == &child) return static_cast<int>(i);
    return -1;
}

std::optional<int32_t> SmartOrderBasesReader::getFrozenVolume_rs() const {
    int32_t sum = 0;
    for (const SmartOrderRef& child : m_orders) {
        if (!child) {
            VX_ASSERT_FAIL();
            continue;
        }
        const std::optional<int32_t> frozen = child->getFrozenVolume_rs();
        // One unknown part makes the whole sum unknown: children holding 3 and 2 give 5, but 3 and
        // unknown give an empty result, not 3. An empty list gives 0.
        if (!frozen) return std::nullopt;
        sum += *frozen;
    }
    return sum;
}

void SmartOrderBasesReader::stop_rw() const {
    for (const SmartOrderRef& child : m_orders) {
        if (child) child->stop_rw();
        else VX_ASSERT_FAIL();
    }
}

void SmartOrderBasesReader::pause_rw() const {
    for (const SmartOrderRef& child : m_orders) {
        if (child) child->pause_rw();
        else VX_ASSERT_FAIL();
    }
}

bool SmartOrderBasesReader::resume_rw(uint32_t logType) const {
    for (const SmartOrderRef& child : m_orders) {
        if (!child) {
            VX_ASSERT_FAIL();
            continue;
        }
        // The first refusal ends the loop, so later children stay paused while earlier ones have
        // already resumed.
        if (!child->resume_rw(logType)) return false;
    }
    return true;
}

void SmartOrderBasesReader::closeAll_rw(bool closeFlag, uint32_t logType) const {
    for (const SmartOrderRef& child : m_orders) {
        if (child) child->closeAll_rw(closeFlag, logType);
        else VX_ASSERT_FAIL();
    }
}

bool SmartOrderBasesReader::isEnd_s() const {
    for (const SmartOrderRef& child : m_orders) {
        if (!child) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (!child->isEnd_s()) return false;
    }
    return true;
}

bool SmartOrderBasesReader::hasSentOrder_s() const {
    for (const SmartOrderRef& child : m_orders)
        if (child && child->hasSentOrder_s()) return true;
    return false;
}

// ---- SmartOrderBases ----

bool SmartOrderBases::erase(const SmartOrderBase& child) {
    const int at = indexOf(child);
    if (at < 0) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Only drops the list's reference. The child is not released here, so the caller has to see to
    // that before the last reference goes.
    m_orders.erase(m_orders.begin() + at);
    return true;
}

void SmartOrderBases::clear() {
    for (const SmartOrderRef& child : m_orders) {
        if (child) child->release();
        else VX_ASSERT_FAIL();
    }
    m_orders.clear();
}

bool SmartOrderBases::loadOrder(AccSmartOrderBase& accNode, const SmartOrderRef& parent, const JValue& obj) {
    const JValue obs = obj.isObj() ? obj.get("obs0") : JValue();
    // A saved node without "obs0" simply has no children, which counts as success.
    if (!obs.isValid()) return true;
    for (const JValue element : obs.toArr()) {
        SmartOrderRef child = newSmartOrder(accNode, parent, element);
        if (!child) {
            VX_ASSERT_FAIL();
            return false;
        }
        // Appended before its own children are read: what it rebuilt stays
        // reachable, and released with the tree, even when it stops part way.
        m_orders.push_back(child);
        if (!child->loadOrder(accNode, element)) {
            VX_ASSERT_FAIL();
            return false;
        }
    }
    return true;
}

// ---- _LockSmartOrdersBaseT ----

template <class B, class C>
bool _LockSmartOrdersBaseT<B, C>::genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package,
                                                size_t ruleIndex) {
    // The list is locked exclusively for the whole run, so a child must not come back to this
    // node's list while it builds its own children.
    std::unique_lock lock(m_listLock);
    if (m_orders.empty()) VX_ASSERT_FAIL();
    for (const auto& child : m_orders.orders()) {
        if (!child) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (!child->genOrderEx_rw(accNode, package, ruleIndex)) {
            VX_ASSERT_FAIL();
            return false;
        }
    }
    return true;
}

// The member's body stands in this source file only, so other files link against this
// instantiation. A further pair of base and list types needs its own line here.
template class _LockSmartOrdersBaseT<SmartOrderBase, SmartOrderBases>;

// ---- SmartOrdersBase ----

void SmartOrdersBase::addOrder(SmartOrderRef child) {
    if (!child) {
        VX_ASSERT_FAIL();
        return;
    }
    // Reports climb by the child's own parent link, not by this list, so a child that names
    // another parent would never report to this node.
    if (child->getParent().get() != this) VX_ASSERT_FAIL();
    std::unique_lock lock(listLock());
    ordersUnsafe().add(std::move(child));
}

bool SmartOrdersBase::erase(const SmartOrderBase& child) {
    std::unique_lock lock(listLock());
    return ordersUnsafe().erase(child);
}

SmartOrderBasesReader SmartOrdersBase::getOrders() const {
    std::shared_lock lock(listLock());
    return SmartOrderBasesReader(ordersUnsafe().orders());
}

size_t SmartOrdersBase::getOrderCount() const {
    std::shared_lock lock(listLock());
    return ordersUnsafe().size();
}

void SmartOrdersBase::save_rr(JObjMut& obj) const {
    SmartOrderBase::save_rr(obj);
    std::shared_lock lock(listLock());
    JArrMut obs = obj.addArr("obs0");
    // Written in list order, which is the order loadOrder appends them in again.
    for (const SmartOrderRef& child : ordersUnsafe().orders()) {
        if (!child) {
            VX_ASSERT_FAIL();
            continue;
        }
        JObjMut one = obs.addObj();
        child->save_rr(one);
    }
}

void SmartOrdersBase::release() {
    SmartOrderBase::release();
    std::vector<SmartOrderRef> children;
    {
        // The lock covers only taking the list over. The children are released after it is
        // dropped, so a child's release can reach this node without blocking on the list.
        std::unique_lock lock(listLock());
        children = ordersUnsafe().takeAll();
    }
    for (const SmartOrderRef& child : children) {
        if (child) child->release();
        else VX_ASSERT_FAIL();
    }
}

std::optional<int32_t> SmartOrdersBase::getFrozenVolume_rs() const {
    std::shared_lock lock(listLock());
    return ordersUnsafe().getFrozenVolume_rs();
}

bool SmartOrdersBase::hasSentOrder_s() const {
    std::shared_lock lock(listLock());
    return ordersUnsafe().hasSentOrder_s();
}

bool SmartOrdersBase::doOrder_rw(uint32_t logType) {
    for (const SmartOrderRef& child : getOrders().orders()) {
        if (!child) {
            VX_ASSERT_FAIL();
            return false;
        }
        // Stops at the first refusal; nothing here takes back what the earlier children have
        // already placed.
        if (!child->doOrder_rw(logType)) return false;
    }
    return true;
}

bool SmartOrdersBase::askEveryChild(const std::function<bool(SmartOrderBase&)>& ask) const {
    std::shared_lock lock(listLock());
    bool all = true;
    for (const SmartOrderRef& child : ordersUnsafe().orders()) {
        if (!child) {
            VX_ASSERT_FAIL();
            continue;
        }
        // A refusal is remembered but does not end the loop: with answers true, false, true all
        // three children are asked and the result is false. The list stays locked shared
        // meanwhile, so `ask` must not add or erase children of this node.
        if (!ask(*child)) all = false;
    }
    return all;
}

bool SmartOrdersBase::cancelOrder_rw(uint32_t logType) {
    return askEveryChild([logType](SmartOrderBase& child) { return child.cancelOrder_rw(logType); });
}

bool SmartOrdersBase::changeOrderToClose_rw(bool cancelOpening, uint32_t logType) {
    // As with cancels: one child that cannot close must not leave the others open.
    return askEveryChild([cancelOpening, logType](SmartOrderBase& child) {
        return child.changeOrderToClose_rw(cancelOpening, logType);
    });
}

void SmartOrdersBase::stop_rw() { getOrders().stop_rw(); }

void SmartOrdersBase::pause_rw() { getOrders().pause_rw(); }

bool SmartOrdersBase::resume_rw(uint32_t logType) { return getOrders().resume_rw(logType); }

void SmartOrdersBase::closeAll_rw(bool closeFlag, uint32_t logType) { getOrders().closeAll_rw(closeFlag, logType); }

bool SmartOrdersBase::loadOrder(AccSmartOrderBase& accNode, const JValue& obj) {
    std::unique_lock lock(listLock());
    // shared_from_this needs a node that is already owned by a shared pointer, so loading cannot
    // run from a constructor.
    return ordersUnsafe().loadOrder(accNode, shared_from_this(), obj);
}

void SmartOrdersBase::copyChildStatus(const SmartOrderBase& child) {
    // Takes over only bits that hold for the node as soon as one child has them. A child at 0x8A
    // (finished, cancelled, accepted) passes on 0x0A; its finished bit stays behind, since the
    // other children may still be working.
    setFlags(static_cast<uint16_t>(child.getFlags() & (kError | kCancelled | kAccepted)));
}

void SmartOrdersBase::onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) {
    (void)final;
    (void)report;
    copyChildStatus(child);
    // Placed is never taken back here, so the list need not be walked again. Until then each child
    // has to be placed, and an empty entry also holds the bit back.
    if (getFlags() & kPlaced) return;
    std::shared_lock lock(listLock());
    for (const SmartOrderRef& one : ordersUnsafe().orders())
        if (!one || !(one->getFlags() & kPlaced)) return;
    setFlags(kPlaced);
}

bool SmartOrdersBase::onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) {
    (void)errorId;
    (void)errorText;
    copyChildStatus(child);
    bool allTraded = true;
    {
        std::shared_lock lock(listLock());
        for (const SmartOrderRef& one : ordersUnsafe().orders()) {
            if (!one) {
                VX_ASSERT_FAIL();
                continue;
            }
            // One child still working keeps the node open, whatever the others did. With all ended
            // the node gets 0x80, and 0x20 as well only if each child traded in full: one full and
            // one cancelled child give 0x80 without 0x20.
            if (!one->isEnd_s()) return false;
            if (!(one->getFlags() & kAllTraded)) allTraded = false;
        }
    }
    setFlags(static_cast<uint16_t>(kFinished | (allTraded ? kAllTraded : 0)));
    return true;
}
