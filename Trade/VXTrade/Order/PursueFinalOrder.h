#pragma once
// The final order that chases the market: while its exchange order rests it
// re-prices it a fixed number of times, each after the rule's interval, to
// the current price of the rule's price type plus some ticks towards a fill,
// never further than the rule's tick limit from its first price; then it
// leaves the last order one more interval and cancels it. Each re-price is a
// change of price: cancel, then the untraded rest goes out again.
//
// The chase timer's task holds a weak reference and an arming number, and
// takes the root lock shared, then the final order's own lock, as its steps'
// suffix asks: disarming is bumping the number (waiting for a running task
// could wait for our own locks). A stopped or
// finished order disarms it, and the task re-checks the root before acting,
// so no chase and no second cancel follow a stop.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "Trade/VXTrade/Order/FinalOrderBase.h"

class OrderRulePursue;

class PursueFinalOrder : public FinalOrderBase {
public:
    static constexpr uint16_t kType = 17;

    PursueFinalOrder(AccSmartOrderBase* owner, const std::shared_ptr<SmartOrderBase>& parent,
                     std::shared_ptr<OrderRulePursue> rule);
    // The rule is the pursue rule of the root's package; "pfo0" gives the
    // chases left, the first price and the last status acted on.
    PursueFinalOrder(AccSmartOrderBase* owner, const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj);

    // The final order's keys, then "pfo0".
    void save_rr(JObjMut& obj) const override;
    uint16_t getType() const override { return kType; }
    void release() override;
    // A stop ends the chase before it cancels: no timer re-prices afterwards.
    void stop_rw() override;
    void onFinished_rw() override;
    void resetOrder_rw_w() override;

    // The chase step: one re-price (now or after the interval) while chases
    // are left, else the closing cancel after one more interval.
    void startOrderOrTimer_rs_w();
    // The chase price for an order of `direction`; none (with its record)
    // without a usable quote price or beyond the tick limit. The caller
    // holds the own lock (the first price is the route's).
    std::optional<double> getNewPursuePrice(char direction) const;

    int32_t getRemainingChases() const { return m_remaining.load(); }
    std::optional<double> getFirstPrice() const;
    int32_t getLastStatus() const { return m_lastStatus.load(); }
    bool isChaseTimerPending() const { return m_timerPending.load(); }
    const std::shared_ptr<OrderRulePursue>& getRule() const { return m_rule; }

protected:
    void onRtnOrder_rw_w(const OrderInfo& report) override;

private:
    // Arms the one-shot chase timer; `closing` picks the closing cancel.
    void armChaseTimer(uint32_t interval, bool closing);
    void disarmChaseTimer();
    // The timer's tasks, under the root lock shared and the own lock.
    void onChaseTimer(uint64_t arm, bool closing);
    void chaseOnce_rs_w();

    std::shared_ptr<OrderRulePursue> m_rule;
    std::atomic<int32_t> m_lastStatus{0};
    std::optional<double> m_firstPrice;  // under the own lock
    std::atomic<int32_t> m_remaining{0};
    std::atomic<bool> m_timerPending{false};
    std::atomic<uint64_t> m_chaseArm{0};
    VXTimerHandlePtr m_chaseTimer;  // under the own lock
};
