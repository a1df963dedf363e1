#include "Trade/VXTrade/Order/CloseSmartOrders.h"

CloseSmartOrders::Fitting CloseSmartOrders::genOrder_rw(const RulePackage& package, SmartOrderBase& node) {
    (void)package, (void)node;
    // Opening and closing orders alike go on with their own chain.
    return {};
}
