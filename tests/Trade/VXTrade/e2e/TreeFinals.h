#pragma once
// The final orders of an order tree, in tree order: a split's parts, a close
// fitting's parts, a roll's legs and a spread's legs and follow-ups each give
// theirs. Callers hold the root's lock while the tree may change.

#include <memory>
#include <vector>

#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/SmartOrdersBase.h"

namespace vxtest {

inline void collectFinals(const SmartOrderBase& node, std::vector<std::shared_ptr<FinalOrderBase>>& out) {
    if (node.isFinalOrder()) {
        out.push_back(std::static_pointer_cast<FinalOrderBase>(
            std::const_pointer_cast<SmartOrderBase>(node.shared_from_this())));
    } else if (const auto* one = dynamic_cast<const OneChildSmartOrderBaseT<SmartOrderExBase>*>(&node)) {
        if (one->getChild()) collectFinals(*one->getChild(), out);
    } else if (const auto* leg = dynamic_cast<const OneChildSmartOrderFull*>(&node)) {
        if (leg->getChild()) collectFinals(*leg->getChild(), out);
    } else if (const auto* many = dynamic_cast<const SmartOrdersBase*>(&node)) {
        for (const SmartOrderRef& child : many->getOrders().orders())
            if (child) collectFinals(*child, out);
    }
}

inline std::vector<std::shared_ptr<FinalOrderBase>> finalsOf(const SmartOrderBase& node) {
    std::vector<std::shared_ptr<FinalOrderBase>> out;
    collectFinals(node, out);
    return out;
}

}  // namespace vxtest
