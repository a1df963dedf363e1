/*
 * Holds the rules attached to one order and turns them into a chain of orders. Rules enter through
 * take, which sends a pursue rule to its own slot and the others to an ordered list. Building
 * starts at newOrder, which tries the close orders first and otherwise walks the list from an
 * index; the order a rule builds gets the index of the following rule, so the chain grows
 * downwards until newFinalOrder puts its bottom in place. That index is the whole state of the
 * walk, and the builders leave the package unchanged.
 */
#include "Trade/VXTrade/Strategy/RulePackage.h"

#include <utility>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/CloseSmartOrders.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/PursueFinalOrder.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "VXUtility/Json/Json.h"

RulePackage::RulePackage(const JValue& obj) {
    if (const JValue rp0 = obj.get("rp0"); rp0.isValid()) {
        for (const JValue element : rp0.toArr()) {
            // A rule that does not rebuild was recorded by the factory.
            if (OrderRuleRef rule = OrderRuleStrategyBase::createOrderRule(element)) take(std::move(rule));
        }
    }
    if (const JValue rp1 = obj.get("rp1"); rp1.isValid()) {
        // The slot holds a pursue rule whatever its "j" says.
        if (rp1.isObj()) take(std::make_shared<OrderRulePursue>(rp1));
        else VX_ASSERT_FAIL();
    }
    // A missing or malformed "rp2" becomes an empty array, so the close type keeps its member
    // default and the cancel flag reads as false.
    const JValue rp2 = obj.get("rp2");
    const JArr close = rp2.isArr() ? JArr(rp2) : JArr();
    if (const JValue type = close.get(0); type.isValid()) m_closeType = static_cast<uint8_t>(type.toUInt(0));
    m_cancelBeforeClose = close.get(1).toBool(false);
}

void RulePackage::save(JObjMut& obj) const {
    JArrMut rp0 = obj.addArr("rp0");
    for (const OrderRuleRef& rule : m_rules) {
        if (!rule) continue;
        JObjMut one = rp0.addObj();
        rule->save(one);
    }
    if (m_pursue) {
        JObjMut rp1 = obj.addObj("rp1");
        m_pursue->save(rp1);
    }
    // A positional pair: the constructor reads the close type at 0 and the cancel flag at 1, so
    // the order of these two calls is part of the format.
    JArrMut rp2 = obj.addArr("rp2");
    rp2.addUInt(m_closeType);
    rp2.addBool(m_cancelBeforeClose);
}

RulePackage::Rules RulePackage::getRules() const {
    Rules out;
    out.reserve(m_rules.size() + 1);
    for (const OrderRuleRef& rule : m_rules) {
        if (rule) out.push_back(rule);
        else VX_ASSERT_FAIL();
    }
    if (m_pursue) out.push_back(m_pursue);
    return out;
}

void RulePackage::setRules(const Rules& rules) {
    // The package is emptied before the argument is read, so the argument must not be this
    // package's own rules() list.
    m_rules.clear();
    m_pursue.reset();
    for (const OrderRuleRef& rule : rules) {
        if (rule) addRule(rule);
        else VX_ASSERT_FAIL();
    }
}

void RulePackage::addRule(const OrderRuleRef& rule) {
    if (!rule) return;
    OrderRuleRef copy = rule->clone();
    if (!copy) {
        VX_ASSERT_FAIL();
        return;
    }
    take(std::move(copy));
}

void RulePackage::addOwnRule(OrderRuleRef rule) {
    if (rule) take(std::move(rule));
}

// The caller must pass a rule, as its type is read at once. The slot is chosen by the type number
// and not by the class, which is why the cast below can still fail.
void RulePackage::take(OrderRuleRef rule) {
    if (rule->getType() != OrderRulePursue::kType) {
        m_rules.push_back(std::move(rule));
        return;
    }
    auto pursue = std::dynamic_pointer_cast<OrderRulePursue>(rule);
    if (!pursue) {
        VX_ASSERT_FAIL();  // a pursue type of another class
        return;
    }
    // One chase per order: the later rule wins.
    if (m_pursue) VX_ASSERT_FAIL();
    m_pursue = std::move(pursue);
}

// Rules behind the removed one move down a place, so an index taken earlier no longer fits: of
// line, split, grid the grid rule goes from 2 to 1.
OrderRuleRef RulePackage::removeSplitRule() {
    const int at = getRuleIndex(static_cast<uint32_t>(OrderRuleType::Split));
    if (at < 0) return nullptr;
    OrderRuleRef split = std::move(m_rules[static_cast<size_t>(at)]);
    m_rules.erase(m_rules.begin() + at);
    return split;
}

int RulePackage::getRuleIndex(uint32_t type) const {
    for (size_t i = 0; i < m_rules.size(); ++i)
        if (m_rules[i] && m_rules[i]->getType() == type) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<TransMonthRule> RulePackage::getTransMonthRule() const { return getFirstRule<TransMonthRule>(); }
std::shared_ptr<GridStrategyRule> RulePackage::getGridRule() const { return getFirstRule<GridStrategyRule>(); }

// The bound is strict: a rule of type 100 is passed over, one of 101 is answered.
uint32_t RulePackage::getStrategyType() const {
    for (const OrderRuleRef& rule : m_rules)
        if (rule && rule->getType() > 100) return rule->getType();
    return 0;
}

RulePackage::WalkResult RulePackage::walkRules(const std::shared_ptr<SmartOrderBase>& node, InsertOrderInfo& info,
                                               size_t index) const {
    WalkResult result;
    result.next = index;
    if (!node) {
        VX_ASSERT_FAIL();
        result.error = true;
        return result;
    }
    while (result.next < m_rules.size()) {
        // The index moves on before the rule is asked, so it names the rule after the one that
        // answered. Starting at 0, if rule 0 declines and rule 1 builds, next is 2 and the new
        // order's children continue from there.
        const OrderRuleRef& rule = m_rules[result.next++];
        if (!rule) {
            VX_ASSERT_FAIL();
            continue;
        }
        // The rule reports failure through the error reference; no order and no error means that
        // it does not apply, and the next rule is asked.
        result.order = rule->newOrder(node, info, result.error, rule);
        if (result.order || result.error) break;
    }
    return result;
}

std::shared_ptr<SmartOrderBase> RulePackage::newOrder(AccSmartOrderBase& accNode, size_t index,
                                                      const std::shared_ptr<SmartOrderBase>& node) const {
    if (!node) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // A roll of months closes a leg of its combination code, which its own
    // closing chain names: there is no position of the combination to fit.
    if (const auto roll = getTransMonthRule(); roll && roll->moveMode != TransMonthRule::kExchange)
        return newOrderNoCloseEx_rw(accNode, index, node);
    // Three outcomes follow: close orders are the answer, no orders with goOn set leads to the
    // plain rule chain, and no orders without it builds nothing.
    CloseSmartOrders::Fitting fitting = CloseSmartOrders::genOrder_rw(*this, *node);
    if (fitting.orders) {
        // Each close part builds its own chain; a part without one has logged why.
        fitting.orders->genOrderEx_rw(accNode, *this, index);
        return std::move(fitting.orders);
    }
    if (!fitting.goOn) return nullptr;
    return newOrderNoCloseEx_rw(accNode, index, node);
}

std::shared_ptr<SmartOrderBase> RulePackage::newOrderNoCloseEx_rw(AccSmartOrderBase& accNode, size_t index,
                                                                  const std::shared_ptr<SmartOrderBase>& node) const {
    if (!node) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // The node's own parameters go in by reference, so a change made by a rule that then declines
    // is still seen by the rules after it.
    const WalkResult walk = walkRules(node, node->getInsertOrderInfo(), index);
    if (walk.error) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    if (walk.order) {
        // The rules after the one that built it build below each of its pieces.
        if (!walk.order->genOrderEx_rw(accNode, *this, walk.next)) {
            VX_ASSERT_FAIL();
            // The order exists already when its children fail, so it is released here and the
            // caller gets no head without a chain below it.
            walk.order->release();
            return nullptr;
        }
        return walk.order;
    }
    // Reached when no rule from the index on applied, also for an empty list or an index past the
    // last rule.
    SmartOrderRef bottom = newFinalOrder(accNode, node);
    if (!bottom) VX_ASSERT_FAIL();
    return bottom;
}

std::shared_ptr<OneChildSmartOrderEx> RulePackage::newOneChildOrder(AccSmartOrderBase& accNode, size_t index,
                                                                    const std::shared_ptr<SmartOrderBase>& parent,
                                                                    const InsertOrderInfo& info) const {
    // The carrier has to exist first because the chain below takes it as its parent; the link down
    // to the child is set only once that chain is complete.
    auto carrier = std::make_shared<OneChildSmartOrderEx>(info, parent);
    SmartOrderRef child = newOrder(accNode, index, carrier);
    if (!child) {
        carrier->release();
        return nullptr;
    }
    carrier->setOrder(std::move(child));
    return carrier;
}

std::shared_ptr<OneChildSmartOrderFull> RulePackage::newFullOrderEx_rw(
    AccSmartOrderBase& accNode, const AccKey& account, const CodeKey& tradeCode, const InsertOrderInfo& info,
    const std::shared_ptr<SmartOrderBase>& parent) const {
    auto head = std::make_shared<OneChildSmartOrderFull>(account, tradeCode, info, parent);
    // Past the last rule: only the bottom final order is built below it.
    if (!head->genOrderEx_rw(accNode, *this, m_rules.size())) {
        VX_ASSERT_FAIL();
        head->release();
        return nullptr;
    }
    return head;
}

std::shared_ptr<SmartOrderBase> RulePackage::newFinalOrder(AccSmartOrderBase& accNode,
                                                           const std::shared_ptr<SmartOrderBase>& node) const {
    if (!node) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // An order with a pursue rule chases at the bottom of every chain.
    if (m_pursue) return std::make_shared<PursueFinalOrder>(&accNode, node, m_pursue);
    return std::make_shared<PlainFinalOrder>(&accNode, node);
}
