#pragma once
// Queues: containers whose children run one after another. The current
// index names the child that runs now; it only moves forward and is saved
// ("qso0"), so a reloaded queue goes on with the child it had reached. The
// ordered queue starts the next child once the current one is in the book,
// the all-traded queue once it is completely traded. A child that ends
// without getting there (rejected, cancelled early) starts nothing: the queue
// then waits, unfinished, until it is stopped. A child that never reached the
// broker (not sent, or its insert refused or lost) ends the children behind
// it as well: they would never get their turn, and the queue's parent, a
// group's member for one, must learn that it is done. Under a paused root
// the next child's turn comes but it is not sent: the resume sends it.

#include <cstdint>

#include "Trade/VXTrade/Order/SmartOrdersBase.h"

class QueueSmartOrdersBase : public SmartOrdersBase {
public:
    explicit QueueSmartOrdersBase(const std::shared_ptr<SmartOrderBase>& parent) : SmartOrdersBase(parent) {}
    // The node keys and the current index from "qso0" (0 unless a
    // non-negative integer); the children come with loadOrder.
    QueueSmartOrdersBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    // "obs0", then "qso0".
    void save_rr(JObjMut& obj) const override;
    // Starts the current child, the first one of a new queue.
    bool doOrder_rw(uint32_t logType) override;
    // Resumes the children up to the current one only: those behind it wait
    // for their turn. A current child that never sent anything starts at once,
    // as the queue's start step starts its first child.
    bool resume_rw(uint32_t logType) override;

    // Moves to the next child and starts it, unless the root is paused (the
    // resume starts it then); false only when the child could not be sent.
    virtual bool startNextOrder_rw(uint32_t logType);
    // Starts a child whose turn came; queues that wait between children
    // override it.
    virtual bool doNextOrder_rw(const SmartOrderRef& child, uint32_t logType);

    int32_t getCurrentIndex() const { return m_current; }

    // An insert error of the current child ends the children behind it.
    bool onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) override;

protected:
    // Whether the root's action is "paused" (a restored root's until resumed).
    bool isRootPaused() const;
    // Whether the child is the one that runs now.
    bool isCurrent(const SmartOrderBase& child) const;
    // The current child, whose turn came, could not be sent: it ends in
    // error and the children behind it end unsent. Whether the queue is then
    // finished is left to the caller's route.
    void onCurrentNotSent_rw(SmartOrderBase& child);

private:
    // Ends the children behind the current one that never started, with one record.
    void endChildrenBehind_rw();

    int32_t m_current = 0;  // under the root lock
};

class OrderedQueueSmartOrdersBase : public QueueSmartOrdersBase {
public:
    using QueueSmartOrdersBase::QueueSmartOrdersBase;

    // Only a report of a placed child counts: the current one placed starts the next.
    void onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override;
};

class AllTradedQueueSmartOrdersBase : public QueueSmartOrdersBase {
public:
    using QueueSmartOrdersBase::QueueSmartOrdersBase;

    // The current child all traded starts the next; the trade may come before
    // or after the report that ends its order, so both look.
    void onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) override;
    void onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) override;

private:
    void startNextIfAllTraded_rw(const SmartOrderBase& child);
};

// The plain ordered queue (the line rule's levels).
class OrderedQueueSmartOrders : public OrderedQueueSmartOrdersBase {
public:
    static constexpr uint16_t kType = 18;
    using OrderedQueueSmartOrdersBase::OrderedQueueSmartOrdersBase;
    uint16_t getType() const override { return kType; }
};
