#pragma once
// The user's rule templates: the one process-wide list, its name order and
// four typed lists that the order-entry dialogs offer as choices. Loaded once
// after the login from the RULES rows; every change is written to the store
// at once and announced with event 1039. UI thread only.

#include <cstddef>
#include <cstdint>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"

class OrderRules : public OrderRuleStrategyBaseT<0, 1, 2, 3> {
public:
    // The typed lists, each ordered by type, then name.
    enum TypedList : size_t {
        kSplitRules = 0,        // split
        kSplitPursueRules = 1,  // split, pursue
        kGridRules = 2,         // grid
        kOrderRules = 3,        // split, pursue, line, stop-profit/loss
    };

    static OrderRules& getInstance();

    // Null: the process's store.
    explicit OrderRules(LocalData* store = nullptr) : OrderRuleStrategyBaseT(store) {}

    // Whether a typed list takes rules of this type.
    static bool listHoldsType(size_t list, uint32_t type);

    // The name list, then every typed list of the rule's type; then 1039.
    // False, with the lists as they were, when the rule was not written.
    bool addRule(const OrderRuleRef& rule) override;
    // The name list, then the typed lists' entry of the same type and name;
    // then 1039. False, with the lists as they were, when not written.
    bool delRule(const OrderRuleRef& rule) override;

    // Start-up: the "RuleID" counter and the stored templates, in place of
    // whatever the lists held. Queues nothing.
    void load();
    // Shutdown: every change was written as it happened, so nothing is left
    // to do here.
    void save() {}
};
