/*
 * Runs a container's children one at a time, with m_current naming the child whose turn it is.
 * doOrder_rw sends the first child; reports and trades then reach the derived queues, which call
 * startNextOrder_rw once the current child is placed or all traded, and that moves the index and
 * sends the next child through doNextOrder_rw. A child that cannot be sent, or that finishes with
 * an error id, ends the unsent children behind it. The root lock guards the index; the list lock
 * guards the list and is released before a child is sent.
 */
#include "Trade/VXTrade/Order/QueueSmartOrders.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include <fmt/xchar.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "VXUtility/Json/Json.h"

namespace {

// Anything but an unsigned integer that fits int32_t falls back to 0, the first child: a saved 3
// gives 3, a saved 2147483648 gives 0.
int32_t savedIndex(const JValue& obj) {
    const JValue v = obj.get("qso0");
    if (!v.isUInt()) return 0;
    const uint64_t index = v.toUInt();
    return index <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(index) : 0;
}

}  // namespace

// ---- QueueSmartOrdersBase ----

QueueSmartOrdersBase::QueueSmartOrdersBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : SmartOrdersBase(parent, obj), m_current(savedIndex(obj)) {}

void QueueSmartOrdersBase::save_rr(JObjMut& obj) const {
    SmartOrdersBase::save_rr(obj);
    obj.addInt("qso0", m_current);
}

// Compares addresses, so a late report of child 0 while m_current is 1 is not taken for the
// current child's and cannot move the queue again.
bool QueueSmartOrdersBase::isCurrent(const SmartOrderBase& child) const {
    std::shared_lock lock(listLock());
    return m_current >= 0 && ordersUnsafe().at(static_cast<size_t>(m_current)).get() == &child;
}

bool QueueSmartOrdersBase::isRootPaused() const {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    return root && root->getRootAction() == RootSmartOrderBase::kPaused;
}

bool QueueSmartOrdersBase::doOrder_rw(uint32_t logType) {
    if (m_current != 0) VX_ASSERT_FAIL();
    SmartOrderRef child;
    {
        std::shared_lock lock(listLock());
        if (m_current < 0 || static_cast<size_t>(m_current) >= ordersUnsafe().size()) {
            VX_ASSERT_FAIL();
            return false;
        }
        child = ordersUnsafe().at(static_cast<size_t>(m_current));
    }
    if (!child) {
        VX_ASSERT_FAIL();
        return false;
    }
    return child->doOrder_rw(logType);
}

bool QueueSmartOrdersBase::resume_rw(uint32_t logType) {
    const SmartOrderBasesReader children = getOrders();
    // With index 1 of 4 the loop visits children 0 and 1. A queue that has started them all holds
    // an index one past the last, and the loop then visits every child.
    const size_t current = m_current < 0 ? 0 : static_cast<size_t>(m_current);
    for (size_t i = 0; i < children.size() && i <= current; ++i) {
        const SmartOrderRef& child = children.orders()[i];
        if (!child) {
            VX_ASSERT_FAIL();
            continue;
        }
        // A current child that never sent starts as the queue's start step
        // starts one: its turn came before the pause, and the user now asks
        // for it.
        const bool fresh = i == current && !child->hasSentOrder_s() && !child->isEnd_s();
        if (!(fresh ? child->doOrder_rw(logType) : child->resume_rw(logType))) return false;
    }
    return true;
}

bool QueueSmartOrdersBase::startNextOrder_rw(uint32_t logType) {
    SmartOrderRef next;
    {
        std::shared_lock lock(listLock());
        const size_t count = ordersUnsafe().size();
        if (m_current < 0 || static_cast<size_t>(m_current) >= count) {
            VX_ASSERT_FAIL();
            return true;
        }
        // The index moves before the pause check below, so that resume_rw finds the waiting child
        // as the current one. With two children, 0 becomes 1 and child 1 is next; 1 becomes 2 and
        // nothing is left to send.
        ++m_current;
        // Past the last child: the queue has started all of them.
        if (static_cast<size_t>(m_current) >= count) return true;
        next = ordersUnsafe().at(static_cast<size_t>(m_current));
    }
    // A paused root sends nothing on a report: the child whose turn came
    // waits as the current one, and the resume starts it. Every restored
    // root is paused, so the start-up's catch-up only books.
    if (isRootPaused()) return true;
    if (doNextOrder_rw(next, logType)) return true;
    if (next) onCurrentNotSent_rw(*next);
    return false;
}

void QueueSmartOrdersBase::onCurrentNotSent_rw(SmartOrderBase& child) {
    child.setFlags(kFinished | kError);
    endChildrenBehind_rw();
}

void QueueSmartOrdersBase::endChildrenBehind_rw() {
    int32_t lots = 0;
    size_t count = 0;
    {
        std::shared_lock lock(listLock());
        const auto& children = ordersUnsafe().orders();
        // Index 1 of 4 looks at children 2 and 3. If both are unsent, with 3 and 5 lots, the
        // record names 2 orders and 8 lots.
        for (size_t i = static_cast<size_t>(std::max(m_current, 0)) + 1; i < children.size(); ++i) {
            const SmartOrderRef& one = children[i];
            if (!one || one->isEnd_s() || one->hasSentOrder_s()) continue;
            one->setFlags(kFinished);
            lots += one->getInsertOrderInfo().volume;
            ++count;
        }
    }
    if (count > 0)
        logErrorText(static_cast<int32_t>(getLogType()), fmt::format(L"前一笔未能下单，其后{}笔共{}手不再发送", count, lots));
}

bool QueueSmartOrdersBase::onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) {
    // Only an insert error carries an id: the child never reached the book.
    if (errorId != 0 && isCurrent(child)) endChildrenBehind_rw();
    // The base runs after the flagging, so it handles this finish with the children behind already
    // ended.
    return SmartOrdersBase::onSubOrderFinished_rw(child, errorId, errorText);
}

bool QueueSmartOrdersBase::doNextOrder_rw(const SmartOrderRef& child, uint32_t logType) {
    if (!child) {
        VX_ASSERT_FAIL();
        return false;
    }
    return child->doOrder_rw(logType);
}

// ---- OrderedQueueSmartOrdersBase ----

void OrderedQueueSmartOrdersBase::onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final,
                                                const OrderInfo& report) {
    // Tests the child's flags, not the report's status. Further reports of a placed child fail
    // isCurrent once the index has moved, so they do not start another one.
    if (!(child.getFlags() & kPlaced)) return;
    if (isCurrent(child)) startNextOrder_rw(getLogType());
    SmartOrdersBase::onRtnOrder_rw(child, final, report);
}

// ---- AllTradedQueueSmartOrdersBase ----

void AllTradedQueueSmartOrdersBase::startNextIfAllTraded_rw(const SmartOrderBase& child) {
    // A report and a trade may both find the child all traded; whichever comes first moves the
    // index, and the second then fails isCurrent.
    if ((child.getFlags() & kAllTraded) && isCurrent(child)) startNextOrder_rw(getLogType());
}

void AllTradedQueueSmartOrdersBase::onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final,
                                                  const OrderInfo& report) {
    startNextIfAllTraded_rw(child);
    SmartOrdersBase::onRtnOrder_rw(child, final, report);
}

void AllTradedQueueSmartOrdersBase::onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final,
                                                  const TradedInfo& trade) {
    (void)final;
    (void)trade;
    // The queue marks itself traded on a trade of any child, current or not, before the next child
    // can start.
    setFlags(kTraded);
    startNextIfAllTraded_rw(child);
}
