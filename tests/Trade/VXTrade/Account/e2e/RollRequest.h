#pragma once
// The month-roll request the roll tests send: sell the old month of the
// spread code and buy the new one, at counterparty prices, under `move` and
// `order` of the roll rule (a rule before it, if given).

#include <memory>

#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"

namespace vxtest {

inline InsertOrderInfoEx rollRequest(const CodeKey& roll, const SelAccGroup& accounts, uint8_t move, uint8_t order,
                                     int volume, double limit, const OrderRuleRef& before = nullptr) {
    InsertOrderInfoEx r(roll, accounts);
    r.direction = '1';
    r.offsetFlag = '1';
    r.price = limit;
    r.volume = volume;
    r.priceType = PriceType::Limit;
    r.swapOrder = move == TransMonthRule::kExchange;
    if (before) r.rules.addRule(before);
    auto rule = std::make_shared<TransMonthRule>();
    rule->moveMode = move;
    rule->orderMode = order;
    rule->priceType = static_cast<uint8_t>(PriceType::Counter);
    r.rules.addRule(rule);
    return r;
}

}  // namespace vxtest
