#pragma once
// The rules attached to one order: its rules in the order they were added,
// one pursue slot, and the two close settings the close orders read. The
// package holds its own clones (id 0), so later edits of a template do not
// reach it; it is copied with the order parameters into the root order and
// saved inside the root's JSON ("rp0", "rp1", "rp2").
//
// No lock of its own: it is filled before its owner is shared, and building
// a chain from it (under the root lock held exclusively) changes nothing here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Trade/VXTrade/Strategy/OrderRuleBase.h"

class AccKey;
class AccSmartOrderBase;
class CodeKey;
class JObjMut;
class JValue;
class OneChildSmartOrderEx;
class OneChildSmartOrderFull;
class OrderRulePursue;
class SmartOrderBase;
class GridStrategyRule;
class TransMonthRule;
struct InsertOrderInfo;

class RulePackage {
public:
    using Rules = std::vector<OrderRuleRef>;

    // Close settings.
    static constexpr uint8_t kCloseTodayFirst = 0;      // "平今优先"
    static constexpr uint8_t kCloseYesterdayFirst = 1;  // "平昨优先"

    // What the rule walk found below a node: the order the first applying
    // rule built, or the failure of a rule; `next` is the index after the
    // last rule asked.
    struct WalkResult {
        std::shared_ptr<SmartOrderBase> order;
        bool error = false;
        size_t next = 0;
    };

    RulePackage() = default;
    // Reads "rp0", "rp1" and "rp2" of the owner's object; a rule that does not
    // rebuild is skipped after a record.
    explicit RulePackage(const JValue& obj);

    // Writes "rp0" (always), "rp1" (with a pursue rule) and "rp2".
    void save(JObjMut& obj) const;

    // The rules followed by the pursue rule, if any: the pursue rule is last.
    Rules getRules() const;
    // Empties the package, then adds each rule (an empty entry is recorded).
    void setRules(const Rules& rules);
    // Adds a clone of the rule: a pursue rule takes the pursue slot (one held
    // already is replaced after a record), any other joins the rules. An empty
    // rule is ignored; a failed clone is recorded.
    void addRule(const OrderRuleRef& rule);
    // As addRule, for a rule made for this package alone: no copy is needed.
    void addOwnRule(OrderRuleRef rule);
    // Takes the first split rule out of the package; empty when there is none.
    OrderRuleRef removeSplitRule();

    // The first rule of class R (by its type), or empty.
    template <class R>
    std::shared_ptr<R> getFirstRule() const {
        const int at = getRuleIndex(R::kType);
        return at < 0 ? nullptr : std::dynamic_pointer_cast<R>(m_rules[static_cast<size_t>(at)]);
    }
    // The first month-roll rule, or empty.
    std::shared_ptr<TransMonthRule> getTransMonthRule() const;
    // The first grid rule, or empty (also when the first rule of the grid type
    // is of another class).
    std::shared_ptr<GridStrategyRule> getGridRule() const;
    // The position of the first rule of a type; -1 when there is none.
    int getRuleIndex(uint32_t type) const;
    // The first rule type above 100 (a strategy's rule); 0 when there is none.
    uint32_t getStrategyType() const;

    const Rules& rules() const { return m_rules; }
    const std::shared_ptr<OrderRulePursue>& getPursueRule() const { return m_pursue; }
    uint8_t getCloseType() const { return m_closeType; }
    void setCloseType(uint8_t closeType) { m_closeType = closeType; }
    bool isCancelBeforeClose() const { return m_cancelBeforeClose; }
    void setCancelBeforeClose(bool cancel) { m_cancelBeforeClose = cancel; }

    // The rule walk below `node` from rule `index` on: each rule is asked in
    // turn until one builds an order or fails. `info` is the node's own
    // parameters, which a rule may change. A missing node fails the walk.
    WalkResult walkRules(const std::shared_ptr<SmartOrderBase>& node, InsertOrderInfo& info, size_t index) const;

    // Building a chain below `node`, whose account node is `accNode`: each
    // builder answers the top of what it built, with `node` (or `parent`) as
    // its parent, or nothing after a record. All run under the root lock held
    // exclusively.

    // The child of `node`: the close orders when its order closes a position
    // that needs them, else the chain of the rules from `index` on.
    std::shared_ptr<SmartOrderBase> newOrder(AccSmartOrderBase& accNode, size_t index,
                                             const std::shared_ptr<SmartOrderBase>& node) const;
    // The chain of the rules from `index` on, without close orders: the first
    // rule that applies builds the child and the rules after it build that
    // child's children; when none applies, the bottom final order.
    std::shared_ptr<SmartOrderBase> newOrderNoCloseEx_rw(AccSmartOrderBase& accNode, size_t index,
                                                         const std::shared_ptr<SmartOrderBase>& node) const;
    // A plain carrier with a copy of `info` whose child is newOrder's chain.
    std::shared_ptr<OneChildSmartOrderEx> newOneChildOrder(AccSmartOrderBase& accNode, size_t index,
                                                           const std::shared_ptr<SmartOrderBase>& parent,
                                                           const InsertOrderInfo& info) const;
    // The head of a chain for another instrument and account; below it only
    // the bottom final order.
    std::shared_ptr<OneChildSmartOrderFull> newFullOrderEx_rw(AccSmartOrderBase& accNode, const AccKey& account,
                                                              const CodeKey& tradeCode, const InsertOrderInfo& info,
                                                              const std::shared_ptr<SmartOrderBase>& parent) const;
    // The bottom order of a chain: a final order of the account node's
    // account, with `node` as its parent.
    std::shared_ptr<SmartOrderBase> newFinalOrder(AccSmartOrderBase& accNode,
                                                  const std::shared_ptr<SmartOrderBase>& node) const;

private:
    // Takes a rule the package owns already (a clone, or one rebuilt from JSON).
    void take(OrderRuleRef rule);

    Rules m_rules;
    std::shared_ptr<OrderRulePursue> m_pursue;
    uint8_t m_closeType = kCloseTodayFirst;
    bool m_cancelBeforeClose = false;
};
