/*
 * Keeps the settings of a grid and turns them into grid containers and follow-up prices. The
 * settings come from the constructor arguments, a JSON record or another rule, and save writes
 * them back under the keys the JSON constructor reads. newOrder picks the container by fill mode
 * and hands it shared ownership of the rule, so the settings outlive the caller's reference.
 * stepPrice does the price arithmetic without changing the rule.
 */
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"

#include <iterator>
#include <utility>

#include <fmt/xchar.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/GridStrategyOrder.h"
#include "VXUtility/Json/Json.h"

namespace {

// A non-negative integer, else 0.
uint8_t readSmall(const JValue& v) { return v.isUInt() ? static_cast<uint8_t>(v.toUInt()) : 0; }

// Any integer, its low 32 bits; else 0.
uint32_t readLow32(const JValue& v) { return v.isInt() ? static_cast<uint32_t>(v.toInt64()) : 0; }

}  // namespace

// Zero is refused separately because stepPrice multiplies by the tick: every step would land on
// the base price itself.
bool isUsableGridTick(double tick) { return tick != 0 && isValidSPLPrice(tick); }

GridStrategyRule::GridStrategyRule(std::wstring name, bool onPartFills_, uint8_t basePriceType_, uint32_t longStep_,
                                   uint32_t shortStep_, uint32_t loops_, bool oneWay)
    : OrderRuleBaseType(std::move(name)),
      onPartFills(onPartFills_),
      basePriceType(basePriceType_),
      longStep(longStep_),
      shortStep(shortStep_),
      loops(loops_),
      twoWay(!oneWay) {}

GridStrategyRule::GridStrategyRule(const JValue& obj) : OrderRuleBaseType(obj) {
    const JValue sob0 = obj.get("sob0");
    // A missing or non-boolean value selects part mode, whereas the numeric settings below fall
    // back to 0.
    onPartFills = sob0.isBool() ? sob0.toBool() : true;
    basePriceType = readSmall(obj.get("m"));
    longStep = readLow32(obj.get("sob1"));
    shortStep = readLow32(obj.get("sob2"));
    loops = readLow32(obj.get("c"));
    // The record stores the two-way sense, the reverse of the oneWay constructor argument; a
    // missing key therefore loads as one-way.
    twoWay = readSmall(obj.get("sob3")) != 0;
}

GridStrategyRule::GridStrategyRule(const GridStrategyRule& source, CloneOf from)
    : OrderRuleBaseType(from),
      onPartFills(source.onPartFills),
      basePriceType(source.basePriceType),
      longStep(source.longStep),
      shortStep(source.shortStep),
      loops(source.loops),
      twoWay(source.twoWay) {}

OrderRuleRef GridStrategyRule::clone() const {
    return std::shared_ptr<GridStrategyRule>(new GridStrategyRule(*this, CloneOf{*this}));
}

void GridStrategyRule::save(JObjMut& obj) const {
    OrderRuleBase::save(obj);
    obj.addBool("sob0", onPartFills);
    obj.addUInt("m", basePriceType);
    obj.addUInt("sob1", longStep);
    obj.addUInt("sob2", shortStep);
    obj.addUInt("c", loops);
    obj.addUInt("sob3", twoWay ? 1 : 0);
}

void GridStrategyRule::getDescribe(std::wstring& text) const {
    fmt::format_to(std::back_inserter(text), L"{} {} 多参{} 空参{} 循环{} {} {}", getName(),
                   basePriceType == kOrderPrice ? L"委托价" : L"成交价", longStep, shortStep, loops,
                   twoWay ? L"双向" : L"单向", onPartFills ? L"部成" : L"全成");
}

bool GridStrategyRule::checkInfo(const InsertOrderInfo& info, std::wstring& reason) const {
    return checkOpeningOrder(info, reason);
}

std::shared_ptr<SmartOrderBase> GridStrategyRule::newOrder(const std::shared_ptr<SmartOrderBase>& parent,
                                                           InsertOrderInfo& info, bool& error,
                                                           const OrderRuleRef& self) {
    (void)info;
    (void)error;
    // The container needs an owning pointer to this very rule. If self is another object, the
    // assertion records it and a clone with the same settings takes its place.
    auto rule = std::dynamic_pointer_cast<const GridStrategyRule>(self);
    if (!rule || rule.get() != this) {
        VX_ASSERT_FAIL();
        rule = std::static_pointer_cast<const GridStrategyRule>(clone());
    }
    if (onPartFills) return std::make_shared<GridStrategyOrder_Part>(parent, rule);
    return std::make_shared<GridStrategyOrder_All>(parent, rule);
}

// Field 8115 is left to the container, which knows the loop progress; for a field not listed, text
// stays untouched.
bool GridStrategyRule::getText(int field, std::wstring& text) const {
    switch (field) {
    case 8111: text = onPartFills ? L"部分成交" : L"全部成交"; return true;
    case 8112: text = basePriceType == kOrderPrice ? L"委托价" : L"成交价"; return true;
    case 8113: text = std::to_wstring(longStep); return true;
    case 8114: text = std::to_wstring(shortStep); return true;
    case 8116: text = twoWay ? L"双向开仓" : L"单向开仓"; return true;
    default: return false;
    }
}

// Moves one step from base and flips the direction. With tick 0.5, longStep 4 and shortStep 3, a
// base of 100 gives 102 and '1' for '0', but 98.5 and '0' for '1'. Any other direction returns
// false with price 0 and stepped unchanged, so check the result before using the price.
bool GridStrategyRule::stepPrice(char direction, double base, double tick, double& price, char& stepped) const {
    stepped = direction;
    switch (direction) {
    case '0':
        stepped = '1';
        price = base + static_cast<double>(longStep) * tick;
        return true;
    case '1':
        stepped = '0';
        price = base - static_cast<double>(shortStep) * tick;
        return true;
    default: VX_ASSERT_FAIL(); price = 0; return false;
    }
}
