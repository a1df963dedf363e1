/*
 * Puts the pause between the parts of a split order and finds the split rule again for a rebuilt
 * container. When a part's turn comes, doNextOrder_rw draws an arming number and starts a timer;
 * the timer's task goes through onPauseEnded, which takes the root lock, tests the number again
 * and lets the queue base send the part. Stop, resume, release, finish and destruction move the
 * number on, which turns a pending task into one that does nothing.
 */
#include "Trade/VXTrade/Order/OrderRuleExe.h"

#include <mutex>

#include "Include/Thread/Timer.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"

namespace {

std::shared_ptr<const OrderRuleSplit> splitRuleOfRoot(const SmartOrderBase& node) {
    const std::shared_ptr<RootSmartOrderBase> root = node.getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // A spread order took its split rule out of its package and keeps it itself.
    const auto* spread = dynamic_cast<const ArbSmartOrder*>(root->getOrder());
    // Without a rule null is returned after the record, so users of the container's rule must test
    // it, as getInterval does.
    std::shared_ptr<const OrderRuleSplit> rule =
        spread ? spread->getSplitRule() : root->getRulePackage().getFirstRule<OrderRuleSplit>();
    if (!rule) VX_ASSERT_FAIL();
    return rule;
}

}  // namespace

// ---- SplitOrdersT ----

template <class Q>
SplitOrdersT<Q>::SplitOrdersT(const std::shared_ptr<SmartOrderBase>& parent,
                              std::shared_ptr<const OrderRuleSplit> rule)
    : Q(parent), m_rule(std::move(rule)) {
    if (!m_rule) VX_ASSERT_FAIL();
}

// The rule is searched from this node upwards, so the base Q has to be constructed before m_rule.
template <class Q>
SplitOrdersT<Q>::SplitOrdersT(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : Q(parent, obj), m_rule(splitRuleOfRoot(*this)) {}

template class SplitOrdersT<OrderedQueueSmartOrdersBase>;
template class SplitOrdersT<AllTradedQueueSmartOrdersBase>;

// ---- SplitOrderedOrders ----

SplitOrderedOrders::~SplitOrderedOrders() { disarm(); }

uint32_t SplitOrderedOrders::getInterval() const {
    if (const auto& rule = getRule()) return rule->interval;
    return static_cast<uint32_t>(TimingProfile::getInstance().splitPause.count());
}

bool SplitOrderedOrders::doNextOrder_rw(const SmartOrderRef& child, uint32_t logType) {
    disarm();
    const uint32_t interval = getInterval();
    if (interval == 0) return OrderedQueueSmartOrdersBase::doNextOrder_rw(child, logType);
    if (!child) {
        VX_ASSERT_FAIL();
        return false;
    }
    const uint64_t arm = m_arming->fetch_add(1, std::memory_order_acq_rel) + 1;
    std::weak_ptr<SmartOrderBase> weakSelf = weak_from_this();
    std::weak_ptr<SmartOrderBase> weakChild = child;
    std::shared_ptr<std::atomic<uint64_t>> arming = m_arming;
    const VXTimerHandlePtr timer =
        Timers::getInstance().startTimer(interval, [weakSelf, weakChild, arming, arm, logType] {
            // Disarmed: stopped, finished, released or re-armed meanwhile.
            if (arming->load(std::memory_order_acquire) != arm) return;
            // The destructor moves the number on, so a task that starts after the container is
            // gone normally returns at the test above and does not reach the record below.
            auto self = std::static_pointer_cast<SplitOrderedOrders>(weakSelf.lock());
            if (!self) {
                VX_ASSERT_FAIL();
                return;
            }
            self->onPauseEnded(arm, weakChild.lock(), logType);
        });
    if (!timer) {
        VX_ASSERT_FAIL();
        return false;
    }
    // True says only that the pause has begun; a failure to send shows up later, in onPauseEnded.
    return true;
}

void SplitOrderedOrders::onPauseEnded(uint64_t arming, const SmartOrderRef& child, uint32_t logType) {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VXLOG_WARN("SplitOrderedOrders::doNextOrder_rw timer no root");
        return;
    }
    std::unique_lock lock(root->rootLock());
    // The task's first test ran without a lock, so a stop could have come in between. This one,
    // under the exclusive root lock, is the one that decides.
    if (!isArmed(arming) || isReleased()) return;
    // Only a running tree sends: a paused one's resume starts the part whose
    // turn came (the current one), a stopped or completed one sends nothing.
    if (root->getRootAction() != RootSmartOrderBase::kRunning) return;
    if (OrderedQueueSmartOrdersBase::doNextOrder_rw(child, logType) || !child) return;
    // No report will come for this part: the split ends here, and its parent
    // hears of it once the parts sent before have ended too.
    onCurrentNotSent_rw(*child);
    onSubOrderFinishedRoute_rw(*child, 0, {});
}

void SplitOrderedOrders::stop_rw() {
    disarm();
    OrderedQueueSmartOrdersBase::stop_rw();
}

bool SplitOrderedOrders::resume_rw(uint32_t logType) {
    disarm();
    return OrderedQueueSmartOrdersBase::resume_rw(logType);
}

void SplitOrderedOrders::release() {
    disarm();
    OrderedQueueSmartOrdersBase::release();
}

void SplitOrderedOrders::onFinished_rw() {
    disarm();
    OrderedQueueSmartOrdersBase::onFinished_rw();
}
