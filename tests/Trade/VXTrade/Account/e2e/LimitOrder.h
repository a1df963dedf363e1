#pragma once
// A limit order placed through the smart-order entry (log type 3306), as the
// order panel places it, for an account or a group.

#include <memory>

#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "VXQuotation/CodeInfos.h"

namespace vxtest {

// The root's order as `Order` (AccSmartOrder for an account, GroupSmartOrder
// for a group), or null when it was not started.
template <class Order = AccSmartOrder>
std::shared_ptr<Order> startLimitOrder(const SelAccGroup& target, const char* code, char direction, char offset,
                                       int volume, double price) {
    InsertOrderInfoEx r;
    r.code = CodeInfos::getInstance().getOrNewTradeCodeKey(code);
    r.target = target;
    r.direction = direction;
    r.offsetFlag = offset;
    r.price = price;
    r.volume = volume;
    r.priceType = PriceType::Limit;
    auto root = TradeOrders::startOrder(r, 3306);
    if (!root) return nullptr;
    return std::static_pointer_cast<Order>(root->getOrder()->shared_from_this());
}

}  // namespace vxtest
