#pragma once
// The line rule lays a ladder of orders below one ordered queue: the entered
// order first, then `count` more, each `tickStep` price ticks further from
// the market and `volumeStep` lots larger than the one before. The queue
// sends each when the one before is in the book. Opening orders only; a
// ladder that would cross the day's limit price ends there.

#include <cstdint>
#include <memory>
#include <string>

#include "Trade/VXTrade/Strategy/OrderRuleBase.h"

class OrderRuleLine : public OrderRuleBaseType<static_cast<uint32_t>(OrderRuleType::Line)> {
public:

    OrderRuleLine(std::wstring name, uint32_t count, uint32_t tickStep, uint32_t volumeStep);
    // From the stored object: "rl0" = [count, tick step, volume step].
    explicit OrderRuleLine(const JValue& obj);

    void save(JObjMut& obj) const override;
    void getDescribe(std::wstring& text) const override;
    // The queue of the ladder below `parent`; nothing for a closing order or
    // a count of 0 (the next rule takes the order), nothing with `error` set
    // without a parent. The root learns how many lots the ladder added.
    std::shared_ptr<SmartOrderBase> newOrder(const std::shared_ptr<SmartOrderBase>& parent, InsertOrderInfo& info,
                                             bool& error, const OrderRuleRef& self) override;
    OrderRuleRef clone() const override;

    uint32_t count = 0;
    uint32_t tickStep = 0;
    uint32_t volumeStep = 0;

private:
    OrderRuleLine(const OrderRuleLine& source, CloneOf from);
};
