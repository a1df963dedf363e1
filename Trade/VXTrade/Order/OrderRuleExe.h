#pragma once
// The containers a split rule builds: its parts in sequence with a pause
// between one part in the book and the next part sent (20), or as an
// iceberg, each part after the previous one traded fully (29). Each part is
// a node with its own copy of the order parameters carrying the part's
// volume. The rule itself is not saved with them: a reloaded container finds
// it in its root's rule package again.
//
// The pause runs on a timer thread. Its task holds the container weakly and
// an arming number: stopping, finishing, releasing or re-arming moves the
// number on, so a task that fires late sends nothing. Nothing here waits for
// the timer, which would deadlock with a task waiting for the root lock.

#include <atomic>
#include <cstdint>
#include <memory>

#include "Trade/VXTrade/Order/QueueSmartOrders.h"

class OrderRuleSplit;

// The split rule a container was built with, or the one of its root's
// package when rebuilt; none after a record when the package has none.
template <class Q>
class SplitOrdersT : public Q {
public:
    SplitOrdersT(const std::shared_ptr<SmartOrderBase>& parent, std::shared_ptr<const OrderRuleSplit> rule);
    SplitOrdersT(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    const std::shared_ptr<const OrderRuleSplit>& getRule() const { return m_rule; }

private:
    std::shared_ptr<const OrderRuleSplit> m_rule;
};

class SplitOrderedOrders : public SplitOrdersT<OrderedQueueSmartOrdersBase> {
public:
    static constexpr uint16_t kType = 20;
    using SplitOrdersT::SplitOrdersT;
    ~SplitOrderedOrders() override;

    uint16_t getType() const override { return kType; }
    // Waits the rule's interval, then starts the child under the root lock;
    // at once for an interval of 0.
    bool doNextOrder_rw(const SmartOrderRef& child, uint32_t logType) override;
    void stop_rw() override;
    // A pause still pending is dropped: the resume starts the current part itself.
    bool resume_rw(uint32_t logType) override;
    void release() override;
    void onFinished_rw() override;

    // The pause before the next part; a rebuilt container without its rule
    // takes the system split's pause.
    uint32_t getInterval() const;

private:
    void disarm() { m_arming->fetch_add(1, std::memory_order_acq_rel); }
    // The timer's task: the child's turn came, unless the pause was disarmed
    // meanwhile or the root no longer runs.
    void onPauseEnded(uint64_t arming, const SmartOrderRef& child, uint32_t logType);
    bool isArmed(uint64_t arming) const { return m_arming->load(std::memory_order_acquire) == arming; }

    // Shared with the pending task, which reads it after the container is gone.
    std::shared_ptr<std::atomic<uint64_t>> m_arming = std::make_shared<std::atomic<uint64_t>>(0);
};

class SplitAllTradedOrders : public SplitOrdersT<AllTradedQueueSmartOrdersBase> {
public:
    static constexpr uint16_t kType = 29;
    using SplitOrdersT::SplitOrdersT;
    uint16_t getType() const override { return kType; }
};
