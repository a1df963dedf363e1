#pragma once
// A list of named rule templates kept sorted by name, and the factory that
// rebuilds any rule from its stored JSON by its "j".
//
// Names compare as the UTF-16 texts they are on screen and in the store: code
// unit by code unit, a prefix first. Templates are used on the UI thread only
// (dialogs, start-up, shutdown); the list has no lock. Every change the user
// makes is written to the local store at once (its early write), before the
// dialog says it was taken: a deleted template with its lock on must not come
// back after a kill and ride on the next order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/OrderRuleBase.h"

class LocalData;

// Less-than of two names in UTF-16 code-unit order (wchar_t holds code points
// here, whose order differs for characters above U+FFFF).
bool lessRuleName(std::wstring_view a, std::wstring_view b);

class OrderRuleStrategyBase {
public:
    using Rules = std::vector<OrderRuleRef>;

    // The name that is never free for a template: the automatic split rule's.
    static constexpr std::wstring_view kSystemSplitName = L"_系统拆单_";

    // The order of the typed lists: by type number, then by name. An empty
    // rule writes a record and sorts first.
    struct LessOrderRule {
        bool operator()(const OrderRuleRef& a, const OrderRuleRef& b) const;
    };

    // The rule of the object's "j", rebuilt from the same object; empty, with
    // a record, for a missing, non-integer or unknown "j".
    static OrderRuleRef createOrderRule(const JValue& obj);

    virtual ~OrderRuleStrategyBase() = default;
    OrderRuleStrategyBase(const OrderRuleStrategyBase&) = delete;
    OrderRuleStrategyBase& operator=(const OrderRuleStrategyBase&) = delete;

    // Adds a template at its place by name; a duplicate name writes a record
    // and is added all the same. A rule with an id is written first; when
    // that fails nothing is added and the answer is false. An empty rule or
    // one with the reserved name is refused with a record (false).
    virtual bool addRule(const OrderRuleRef& rule);
    // Removes the first template of the rule's name (deletion goes by name)
    // and flags the rule deleted, written first (one with id 0 is not
    // stored); when that fails the template stays and the answer is false.
    virtual bool delRule(const OrderRuleRef& rule);
    // A template changed in place: written at once; false when not, and then
    // it waits for the periodic write.
    bool saveRule(const OrderRuleRef& rule);

    const Rules& getRules() const { return m_rules; }
    OrderRuleRef findRule(std::wstring_view name) const;
    // The first template of exactly that name, or end.
    Rules::const_iterator lowerBound(std::wstring_view name) const;
    // True for the reserved name and for any template's name.
    bool hasRuleName(std::wstring_view name) const;

protected:
    // Null: the process's store.
    explicit OrderRuleStrategyBase(LocalData* store) : m_store(store) {}
    LocalData& store() const;
    // False, with a record, for an empty rule and for the reserved name (the
    // dialogs refuse it through hasRuleName; a caller that did not ask is at fault).
    static bool isAcceptable(const OrderRuleRef& rule);
    // The name list's part of addRule, for a rule that is acceptable and
    // written: false when the write failed.
    bool insertTemplate(const OrderRuleRef& rule);
    // The early write of one template (nothing for id 0).
    bool writeNow(const OrderRuleRef& rule) const;
    // Sorts the list by name (after a load appended unsorted).
    void sortByName();
    Rules& rulesUnsafe() { return m_rules; }

private:
    LocalData* m_store;  // not owned; outlives the list
    Rules m_rules;
};

// A template list with typed lists beside the name list, one per index; the
// derived class says which types each list takes.
template <size_t... Lists>
class OrderRuleStrategyBaseT : public OrderRuleStrategyBase {
public:
    static constexpr size_t kListCount = sizeof...(Lists);

    // One typed list; another index writes a record and gives an empty list.
    const Rules& getTypedRules(size_t list) const {
        static const Rules none;
        if (list >= kListCount) {
            VX_ASSERT_FAIL();
            return none;
        }
        return m_typed[list];
    }

protected:
    using OrderRuleStrategyBase::OrderRuleStrategyBase;
    std::array<Rules, kListCount> m_typed;
};
