#pragma once
// Close orders: before the rule chain of an order is built, its rule package
// asks the close fitting whether the order can go on as it is or needs close
// parts of its own (close today and yesterday apart, pending closes cancelled
// first). The container of those parts holds one part per slice and builds
// each part's chain from the same package.
//
// The fitting runs under the root lock held exclusively, while the root
// builds its tree. Until the parts exist every order goes on unchanged, so no
// container is ever built yet: the class names the node type that holds them.

#include <cstdint>
#include <memory>

#include "Trade/VXTrade/Order/SmartOrderBase.h"

class RulePackage;

class CloseSmartOrders : public SmartOrderBase {
public:
    static constexpr uint16_t kType = 21;

    // The fitting's answer: the container that replaces the order's own
    // chain, or none with `goOn` telling whether the order's ordinary chain
    // is built (its offset may have been rewritten) or nothing is sent.
    struct Fitting {
        std::shared_ptr<CloseSmartOrders> orders;
        bool goOn = true;
    };

    // Fits the order of `node` to the position it closes.
    static Fitting genOrder_rw(const RulePackage& package, SmartOrderBase& node);

    uint16_t getType() const override { return kType; }

protected:
    using SmartOrderBase::SmartOrderBase;
};
