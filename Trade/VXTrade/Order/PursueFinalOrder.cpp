/*
 * Chases the price with an exchange order: reports trigger re-pricing from the current quote until
 * the rule's count is spent, and the next trigger cancels the order. onRtnOrder_rw_w decides
 * whether a report calls for a step, startOrderOrTimer_rs_w spends a chase or begins the closing,
 * and the step runs at once or through onChaseTimer after the rule's interval. At most one timer
 * is awaited at a time, and an arming number makes outdated ones harmless. The root lock is taken
 * before the own lock.
 */
#include "Trade/VXTrade/Order/PursueFinalOrder.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Include/Thread/Timer.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

std::shared_ptr<OrderRulePursue> rootPursueRule(const SmartOrderBase& node) {
    const std::shared_ptr<RootSmartOrderBase> root = node.getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return root->getRulePackage().getPursueRule();
}

}  // namespace

PursueFinalOrder::PursueFinalOrder(AccSmartOrderBase* owner, const std::shared_ptr<SmartOrderBase>& parent,
                                   std::shared_ptr<OrderRulePursue> rule)
    : FinalOrderBase(owner, parent), m_rule(std::move(rule)) {
    m_remaining.store(m_rule ? static_cast<int32_t>(m_rule->count) : 0);
}

PursueFinalOrder::PursueFinalOrder(AccSmartOrderBase* owner, const std::shared_ptr<SmartOrderBase>& parent,
                                   const JValue& obj)
    : FinalOrderBase(owner, parent, obj), m_rule(rootPursueRule(*this)) {
    // The array is read by position: chases left, first price or null, last status. With a count
    // of 5, two chases spent and a first price of 3500 it could be [3, 3500, 1]. Without the array
    // no chases are left, so the next trigger closes the order.
    const JValue pfo0 = obj.get("pfo0");
    const JArr arr = pfo0.isArr() ? JArr(pfo0) : JArr();
    const JValue remaining = arr.get(0);
    m_remaining.store(remaining.isValid() ? static_cast<int32_t>(remaining.toUInt(0)) : 0);
    const JValue first = arr.get(1);
    if (first.isReal()) m_firstPrice = first.toDouble(0);
    else if (first.isValid() && !first.isNull()) VX_ASSERT_FAIL();
    const JValue status = arr.get(2);
    m_lastStatus.store(status.isValid() ? status.toInt(0) : 0);
}

void PursueFinalOrder::save_rr(JObjMut& obj) const {
    FinalOrderBase::save_rr(obj);
    const std::shared_lock<std::shared_mutex> lock = saveLock();
    JArrMut pfo0 = obj.addArr("pfo0");
    pfo0.addUInt(static_cast<uint32_t>(std::max(0, m_remaining.load())));
    if (m_firstPrice) pfo0.addDouble(*m_firstPrice);
    else pfo0.addNull();
    pfo0.addInt(m_lastStatus.load());
}

std::optional<double> PursueFinalOrder::getFirstPrice() const {
    // The price is a plain optional, not an atomic like the counters, so reading it from outside
    // needs the own lock.
    std::shared_lock lock(ownLock());
    return m_firstPrice;
}

void PursueFinalOrder::release() {
    disarmChaseTimer();
    FinalOrderBase::release();
}

void PursueFinalOrder::stop_rw() {
    disarmChaseTimer();
    FinalOrderBase::stop_rw();
}

void PursueFinalOrder::resetOrder_rw_w() {
    FinalOrderBase::resetOrder_rw_w();
    // 0 marks an order without a handled report, so the first report of the replacement order can
    // trigger a chase again. The first price and the chases left carry over from order to order.
    m_lastStatus.store(0);
}

void PursueFinalOrder::onRtnOrder_rw_w(const OrderInfo& report) {
    if (report.orderKey != getOrderKey()) VX_ASSERT_FAIL();
    if (!m_firstPrice) {
        // Set once, from the first report, and kept through later re-prices: the maxTicks limit is
        // measured from it, not from the previous price.
        m_firstPrice = report.getPrice();
        if ((m_rule && m_remaining.load() != static_cast<int32_t>(m_rule->count)) || !earlierOrderIDsUnsafe().empty())
            VX_ASSERT_FAIL();
    } else if (m_rule && m_rule->count > 0 && m_remaining.load() == static_cast<int32_t>(m_rule->count)) {
        // A later report of a chased order: its first report spent a chase.
        VX_ASSERT_FAIL();
    }
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) VX_ASSERT_FAIL();
    // No chase while the tree is new, paused, stopped or completed.
    if (!root || root->getRootAction() != RootSmartOrderBase::kRunning) return;
    const auto status = static_cast<int32_t>(report.status);
    if (status == 0 || status >= 4 || isEnd_s()) return;
    const int32_t last = m_lastStatus.load();
    // Repeated reports of one status do not trigger twice, except status 3. For the statuses 1, 1,
    // 2, 2 after a reset, the first 1 and the first 2 get through.
    if (last == 0 || (last == 1 && status == 2) || status == 3) startOrderOrTimer_rs_w();
    // Reports dropped above are not remembered. One that arrives during a pause leaves the old
    // status, so the next report after the resume can still trigger the chase.
    m_lastStatus.store(status);
}

void PursueFinalOrder::startOrderOrTimer_rs_w() {
    if (m_timerPending.load()) return;
    // One chase per exchange order: a later report of an order whose re-price
    // or closing cancel is already on its way spends nothing more.
    if (hasPendingActionUnsafe() || getFinalAction() == kClosed) return;
    if (!m_rule) {
        VX_ASSERT_FAIL();
        return;
    }
    if (m_remaining.load() > 0) {
        // Spent when the step is scheduled, not when it runs, so a disarmed timer does not give it
        // back. With a count of 3, three triggers leave 2, 1 and 0, and the fourth goes on to the
        // closing below.
        m_remaining.fetch_sub(1);
        if (m_rule->interval != 0) armChaseTimer(m_rule->interval, false);
        else chaseOnce_rs_w();
        return;
    }
    if (isEnd_s()) return;
    logMsgText(kLogPursue, L"追单已完成");
    if (getFinalAction() != kOrdering) VX_ASSERT_FAIL();
    // Set before the cancel or its timer, so that further reports stop at the test above and
    // onFinished_rw does not log this ending as a termination.
    setFinalAction(kClosed);
    // The last price also gets the full interval in the book before it is cancelled.
    if (m_rule->interval != 0) armChaseTimer(m_rule->interval, true);
    else cancelOrder_rs_w(kLogPursue);
}

void PursueFinalOrder::chaseOnce_rs_w() {
    const std::optional<double> price = getNewPursuePrice(getInsertOrderInfo().direction);
    // Without a price the order stays as it is; the chase spent stays spent.
    if (price) changeOrderPrice_rs_w(getOrderKey(), *price, kLogPursue);
}

void PursueFinalOrder::armChaseTimer(uint32_t interval, bool closing) {
    const uint64_t arm = m_chaseArm.fetch_add(1) + 1;
    // Set before the timer starts, so a task that fires very early cannot have its reset of the
    // flag overwritten.
    m_timerPending.store(true);
    std::weak_ptr<SmartOrderBase> weak = weak_from_this();
    m_chaseTimer = Timers::getInstance().startTimer(interval, [weak, arm, closing] {
        if (auto self = std::static_pointer_cast<PursueFinalOrder>(weak.lock())) self->onChaseTimer(arm, closing);
    });
}

// Works on atomics alone, so it needs no lock and does not wait for the timer. A task already
// started may still fire; its number no longer matches and it returns.
void PursueFinalOrder::disarmChaseTimer() {
    m_chaseArm.fetch_add(1);
    m_timerPending.store(false);
}

void PursueFinalOrder::onChaseTimer(uint64_t arm, bool closing) {
    // The steps below are _rs_w: the root lock shared before the own lock,
    // the order every route takes them in, so no route changes the tree
    // (a pause, a stop, a report) halfway through the step.
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        // Only the current timer may clear the flag; an outdated one would clear it for its
        // successor, and a second chase could start during the wait.
        if (m_chaseArm.load() == arm) m_timerPending.store(false);
        return;
    }
    std::shared_lock rootLock(root->rootLock());
    std::unique_lock lock(ownLock());
    if (m_chaseArm.load() != arm) return;
    m_timerPending.store(false);
    if (isEnd_s() || isReleased()) return;
    // A pause affects the two tasks differently: the closing cancel still goes out, while a
    // re-price is dropped and its chase stays spent.
    const uint8_t action = root->getRootAction();
    if (closing) {
        // A stopped tree cancelled its orders when it stopped.
        if (action == RootSmartOrderBase::kStopped || action == RootSmartOrderBase::kCompleted) return;
        cancelOrder_rs_w(kLogPursue);
        return;
    }
    // A re-price after a stop would send the rest again from its cancellation.
    if (action != RootSmartOrderBase::kRunning || getFinalAction() == kClosed) return;
    chaseOnce_rs_w();
}

std::optional<double> PursueFinalOrder::getNewPursuePrice(char direction) const {
    if (!m_rule) {
        VXLOG_ERR("Pursue no rule");
        return std::nullopt;
    }
    if (m_rule->basePriceType == PriceType::Market) VX_ASSERT_FAIL();
    const CodeKey code = getTradeCodeKey();
    const CodeInfoBasePtr info = code ? code->getCodeInfoBase() : nullptr;
    if (!getAccRef() || !info) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    const QuoteDataPtr quote = TradeQuotes::find(code);
    if (!quote) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    const double base = quote->getPrice(static_cast<int>(m_rule->basePriceType), direction);
    if (!isValidSPLPrice(base)) {
        logErrorText(kLogPursue, fmt::format(L"获取 {} 失败", toText(m_rule->basePriceType)));
        return std::nullopt;
    }
    // With a base of 3500, 2 over-price ticks and a price tick of 1 the move is 2: direction '0'
    // gets 3502 and '1' gets 3498.
    const double move = static_cast<double>(m_rule->overPriceTicks) * info->priceTick;
    double price = 0;
    if (direction == '0') price = base + move;
    else if (direction == '1') price = base - move;
    else {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    // Read directly because the chase timer already holds the own lock exclusively here;
    // getFirstPrice would lock it a second time on the same thread.
    const std::optional<double>& first = m_firstPrice;
    // A maxTicks of 0 means no limit. With a first price of 3500, a limit of 5 and a tick of 1,
    // 3505 passes and 3506 is refused, as is 3494 on the other side. The price is not clamped to
    // the limit: the order keeps its old one. The 1e-9 absorbs rounding for ticks such as 0.2.
    if (first && m_rule->maxTicks > 0 &&
        std::abs(*first - price) > static_cast<double>(m_rule->maxTicks) * info->priceTick + 1e-9) {
        logErrorText(kLogPursue, fmt::format(L"追单价格({}) 超过 首次下单价格({})", price, *first));
        return std::nullopt;
    }
    return price;
}

void PursueFinalOrder::onFinished_rw() {
    {
        std::shared_lock lock(ownLock());
        // With kClosed already set the ending was under way, as after the last chase, and nothing
        // is logged. Otherwise the cancellation cut the chase short, and setting kClosed keeps
        // later steps from starting.
        if ((getFlags() & kCancelled) && getFinalAction() != kClosed) {
            if (!(getFlags() & kFinished)) VX_ASSERT_FAIL();
            logErrorText(kLogPursue, L"追单已终止");
            setFinalAction(kClosed);
        }
    }
    disarmChaseTimer();
}
