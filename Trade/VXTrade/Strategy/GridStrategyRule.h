#pragma once
// The grid rule turns one opening order into a strategy that trades a price
// grid: each fill of a grid order brings the opposite order a number of
// price ticks away (or, in two-way mode after a close, the other side's
// opening order at the same price), for a number of loops or without end.
// On part fills every trade gets its follow-up at once; on full fills the
// trades of a layer are collected until the order's volume has traded.
//
// The rule rides in the root's rule package and is read without a lock: its
// parameters are set before the package is copied into the root.

#include <cstdint>
#include <memory>
#include <string>

#include "Trade/VXTrade/Strategy/OrderRuleBase.h"

class GridStrategyRule : public OrderRuleBaseType<static_cast<uint32_t>(OrderRuleType::Grid)> {
public:
    enum BasePriceType : uint8_t { kOrderPrice = 0, kTradePrice = 1 };

    GridStrategyRule(std::wstring name, bool onPartFills, uint8_t basePriceType, uint32_t longStep,
                     uint32_t shortStep, uint32_t loops, bool oneWay);
    // From the stored object: "sob0" to "sob3", "m", "c".
    explicit GridStrategyRule(const JValue& obj);

    void save(JObjMut& obj) const override;
    // "{name} {委托价|成交价} 多参{} 空参{} 循环{} {单向|双向} {部成|全成}".
    void getDescribe(std::wstring& text) const override;
    // Refuses closing orders: a grid starts from an opening.
    bool checkInfo(const InsertOrderInfo& info, std::wstring& reason) const override;
    // The grid container of the mode below `parent`; never declines.
    std::shared_ptr<SmartOrderBase> newOrder(const std::shared_ptr<SmartOrderBase>& parent, InsertOrderInfo& info,
                                             bool& error, const OrderRuleRef& self) override;
    // The strategy columns 8111 to 8114 and 8116; 8115 is the grid's own.
    bool getText(int field, std::wstring& text) const override;
    OrderRuleRef clone() const override;

    // The step rule: the price on the other side of a fill at `base`, and the
    // direction there. False (price 0, direction kept) for a direction that
    // is neither buy nor sell. The steps enter as unsigned numbers.
    bool stepPrice(char direction, double base, double tick, double& price, char& stepped) const;

    bool onPartFills = true;
    uint8_t basePriceType = kOrderPrice;
    uint32_t longStep = 0;
    uint32_t shortStep = 0;
    uint32_t loops = 0;  // 0: without end
    bool twoWay = false;

private:
    GridStrategyRule(const GridStrategyRule& source, CloneOf from);
};

// A price tick a grid can step with: a valid price and not 0.
bool isUsableGridTick(double tick);
