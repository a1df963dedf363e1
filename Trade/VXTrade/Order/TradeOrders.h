#pragma once
// The one door through which an order request becomes a running smart order:
// it completes the request, builds the root for the selected account, starts
// it under its root lock and hands the started root to the account. No state;
// any thread.

#include <cstdint>
#include <memory>

#include "Trade/VXTrade/Order/InsertOrderInfo.h"

class RootSmartOrderBase;

class TradeOrders {
public:
    // Resolves the request's price; false (after an error record) when it cannot.
    static bool initInfo(InsertOrderInfoEx& request, uint32_t logType);
    // The started root, empty on failure. A group's order is filed with the
    // group's orders once it started.
    static std::shared_ptr<RootSmartOrderBase> startOrder(InsertOrderInfoEx& request, uint32_t logType);

private:
    static std::shared_ptr<RootSmartOrderBase> startGroupOrder(InsertOrderInfoEx& request, uint32_t logType);
};
