/*
 * Stores, restores, describes and copies the parameters of three order rules, none of which builds
 * an order here. Each rule keeps its parameters in one positional JSON array under its own key,
 * beside the fields the base class writes. Loading runs the base constructor first for id and
 * name, then reads the array by index, so save and the loading constructor must agree on the order
 * of elements. A clone takes its name from the base and copies each parameter itself. The newOrder
 * methods return null without touching the error flag, which tells the caller to go on to the next
 * rule.
 */
#include "Trade/VXTrade/Strategy/OrderRule.h"

#include <iterator>
#include <utility>

#include <fmt/xchar.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

// An element of a rule's own array: missing gives the default silently, a
// value of another type the default after the wrapper's record.
uint32_t elementUInt(const JArr& arr, size_t index, uint32_t def) {
    // A short array is no error: an index past its end gives an invalid value, so objects stored
    // with fewer elements still load with the caller's default.
    const JValue v = arr.get(index);
    return v.isValid() ? static_cast<uint32_t>(v.toUInt(def)) : def;
}

uint8_t elementCode(const JArr& arr, size_t index, uint8_t def) {
    const JValue v = arr.get(index);
    return v.isValid() ? static_cast<uint8_t>(v.toInt(def)) : def;
}

}  // namespace

// ---- OrderRulePursue ----

OrderRulePursue::OrderRulePursue(std::wstring name, uint32_t overPriceTicks_, uint32_t count_, uint32_t interval_,
                                 PriceType basePriceType_, uint32_t maxTicks_)
    : OrderRuleBaseType(std::move(name)),
      overPriceTicks(overPriceTicks_),
      count(count_),
      interval(interval_),
      basePriceType(basePriceType_),
      maxTicks(maxTicks_) {}

// Restores id and name through the base, then the parameters by position. With "ru0" = [1, 3] the
// rule gets overPriceTicks 1 and count 3, while the absent elements fall back to interval 500,
// price type code 0 and maxTicks 0.
OrderRulePursue::OrderRulePursue(const JValue& obj) : OrderRuleBaseType(obj) {
    const JValue own = readOwnRuleKey(obj, "ru0");
    // readOwnRuleKey has already made its record, so leaving here keeps the member initialisers
    // from the header, for instance an interval of 500.
    if (!own.isValid()) return;
    const JArr arr(own);
    overPriceTicks = elementUInt(arr, 0, 0);
    count = elementUInt(arr, 1, 0);
    interval = elementUInt(arr, 2, 500);
    basePriceType = static_cast<PriceType>(elementCode(arr, 3, 0));
    maxTicks = elementUInt(arr, 4, 0);
}

// The base takes only the name from the source and sets id 0. A parameter added to the class must
// be listed here too, or clones would silently carry its default.
OrderRulePursue::OrderRulePursue(const OrderRulePursue& source, CloneOf from)
    : OrderRuleBaseType(from),
      overPriceTicks(source.overPriceTicks),
      count(source.count),
      interval(source.interval),
      basePriceType(source.basePriceType),
      maxTicks(source.maxTicks) {}

// The base writes name, id and type first. The order of the elements below is the stored format:
// the constructor reads them back by index, so a new one belongs at the end, where older arrays
// simply lack it.
void OrderRulePursue::save(JObjMut& obj) const {
    OrderRuleBase::save(obj);
    JArrMut arr = obj.addArr("ru0");
    arr.addUInt(overPriceTicks);
    arr.addUInt(count);
    arr.addUInt(interval);
    arr.addInt(static_cast<uint8_t>(basePriceType));
    arr.addUInt(maxTicks);
}

// Appends to the text without clearing it. The interval is held in milliseconds and shown in
// seconds with one decimal, so 500 reads as 0.5.
void OrderRulePursue::getDescribe(std::wstring& text) const {
    fmt::format_to(std::back_inserter(text), L"{} 以 {} 超{}价委托 次数{} 间隔{:.1f}秒 不超过{}个价位", getName(),
                   toText(basePriceType), overPriceTicks, count, interval / 1000.0, maxTicks);
}

std::shared_ptr<SmartOrderBase> OrderRulePursue::newOrder(const std::shared_ptr<SmartOrderBase>& parent,
                                                          InsertOrderInfo& info, bool& error,
                                                          const OrderRuleRef& self) {
    (void)parent, (void)info, (void)error, (void)self;
    // Reaching this point means a package asked a rule that belongs in its own slot, so it is
    // recorded. The error flag stays as the caller set it.
    VX_ASSERT_FAIL();
    return nullptr;
}

OrderRuleRef OrderRulePursue::clone() const {
    // The copying constructor is private, which std::make_shared could not reach, hence the plain
    // new inside a member. CloneOf only holds a reference to this rule, and the base reads the
    // name from it under the name lock.
    return std::shared_ptr<OrderRulePursue>(new OrderRulePursue(*this, CloneOf{*this}));
}

// ---- OrderRulePingPong ----

OrderRulePingPong::OrderRulePingPong(std::wstring name, bool onPartFill_, BasePriceType basePrice_,
                                     uint32_t longTicks_, uint32_t shortTicks_, uint32_t loops_)
    : OrderRuleBaseType(std::move(name)),
      onPartFill(onPartFill_),
      basePrice(basePrice_),
      longTicks(longTicks_),
      shortTicks(shortTicks_),
      loops(loops_) {}

// With "rpp0" = [false, 1, 5, 4, 3] the rule waits for full fills, takes the trade price as its
// base, uses 5 ticks for long and 4 for short, and runs 3 loops.
OrderRulePingPong::OrderRulePingPong(const JValue& obj) : OrderRuleBaseType(obj) {
    const JValue own = readOwnRuleKey(obj, "rpp0");
    if (!own.isValid()) return;
    const JArr arr(own);
    // Read directly rather than through a helper, with true as the fallback, the same value the
    // header gives the member.
    onPartFill = arr.get(0).toBool(true);
    basePrice = static_cast<BasePriceType>(elementCode(arr, 1, 0));
    longTicks = elementUInt(arr, 2, 0);
    shortTicks = elementUInt(arr, 3, 0);
    loops = elementUInt(arr, 4, 0);
}

OrderRulePingPong::OrderRulePingPong(const OrderRulePingPong& source, CloneOf from)
    : OrderRuleBaseType(from),
      onPartFill(source.onPartFill),
      basePrice(source.basePrice),
      longTicks(source.longTicks),
      shortTicks(source.shortTicks),
      loops(source.loops) {}

void OrderRulePingPong::save(JObjMut& obj) const {
    OrderRuleBase::save(obj);
    JArrMut arr = obj.addArr("rpp0");
    arr.addBool(onPartFill);
    arr.addInt(static_cast<uint8_t>(basePrice));
    arr.addUInt(longTicks);
    arr.addUInt(shortTicks);
    arr.addUInt(loops);
}

// A base price code other than TradePrice is described as the order price.
void OrderRulePingPong::getDescribe(std::wstring& text) const {
    fmt::format_to(std::back_inserter(text), L"{} 以{}为基准 多单止盈{}个价位 空单止盈{}个价位 循环{}次 {}时触发", getName(),
                   basePrice == BasePriceType::TradePrice ? L"成交价" : L"委托价", longTicks, shortTicks, loops,
                   onPartFill ? L"部分成交" : L"全部成交");
}

// Adds no test of its own parameters: zero ticks or zero loops pass, and only the offset flag
// decides.
bool OrderRulePingPong::checkInfo(const InsertOrderInfo& info, std::wstring& reason) const {
    return checkOpeningOrder(info, reason);
}

std::shared_ptr<SmartOrderBase> OrderRulePingPong::newOrder(const std::shared_ptr<SmartOrderBase>& parent,
                                                            InsertOrderInfo& info, bool& error,
                                                            const OrderRuleRef& self) {
    (void)parent, (void)info, (void)error, (void)self;
    VX_ASSERT_FAIL();
    return nullptr;
}

OrderRuleRef OrderRulePingPong::clone() const {
    return std::shared_ptr<OrderRulePingPong>(new OrderRulePingPong(*this, CloneOf{*this}));
}

// ---- OrderRuleSPL ----

OrderRuleSPL::OrderRuleSPL(std::wstring name, uint32_t profitTicks_, PriceType profitPriceType_, uint32_t lossTicks_,
                           PriceType lossPriceType_, uint32_t floatTicks_)
    : OrderRuleBaseType(std::move(name)),
      profitTicks(profitTicks_),
      profitPriceType(profitPriceType_),
      lossTicks(lossTicks_),
      lossPriceType(lossPriceType_),
      floatTicks(floatTicks_) {}

// The two price types fall back to code 2 when their element is missing, while the tick counts
// fall back to 0, which leaves that stop out.
OrderRuleSPL::OrderRuleSPL(const JValue& obj) : OrderRuleBaseType(obj) {
    const JValue own = readOwnRuleKey(obj, "rspl0");
    if (!own.isValid()) return;
    const JArr arr(own);
    profitTicks = elementUInt(arr, 0, 0);
    profitPriceType = static_cast<PriceType>(elementCode(arr, 1, 2));
    lossTicks = elementUInt(arr, 2, 0);
    lossPriceType = static_cast<PriceType>(elementCode(arr, 3, 2));
    floatTicks = elementUInt(arr, 4, 0);
}

OrderRuleSPL::OrderRuleSPL(const OrderRuleSPL& source, CloneOf from)
    : OrderRuleBaseType(from),
      profitTicks(source.profitTicks),
      profitPriceType(source.profitPriceType),
      lossTicks(source.lossTicks),
      lossPriceType(source.lossPriceType),
      floatTicks(source.floatTicks) {}

// Profit comes before loss in the array, each followed by its price type, and the trailing
// distance is last. getDescribe shows the loss first, so its order is no guide to the stored one.
void OrderRuleSPL::save(JObjMut& obj) const {
    OrderRuleBase::save(obj);
    JArrMut arr = obj.addArr("rspl0");
    arr.addUInt(profitTicks);
    arr.addInt(static_cast<uint8_t>(profitPriceType));
    arr.addUInt(lossTicks);
    arr.addInt(static_cast<uint8_t>(lossPriceType));
    arr.addUInt(floatTicks);
}

// Leaves out the rule's name, unlike the other two rules, and appends nothing when both distances
// are 0. With lossTicks 10 and floatTicks 2 the loss part begins "止损：10价位(2)"; floatTicks is shown
// only together with a stop-loss.
void OrderRuleSPL::getDescribe(std::wstring& text) const {
    if (lossTicks != 0)
        fmt::format_to(std::back_inserter(text), L"止损：{}价位({}) {}；", lossTicks, floatTicks, toText(lossPriceType));
    if (profitTicks != 0)
        fmt::format_to(std::back_inserter(text), L"止盈：{}价位 {}；", profitTicks, toText(profitPriceType));
}

std::shared_ptr<SmartOrderBase> OrderRuleSPL::newOrder(const std::shared_ptr<SmartOrderBase>& parent,
                                                       InsertOrderInfo& info, bool& error, const OrderRuleRef& self) {
    (void)parent, (void)info, (void)error, (void)self;
    // No assertion here, unlike the two rules above: being asked is normal for this rule, and null
    // with the error flag untouched lets the next rule take the order.
    return nullptr;
}

OrderRuleRef OrderRuleSPL::clone() const {
    return std::shared_ptr<OrderRuleSPL>(new OrderRuleSPL(*this, CloneOf{*this}));
}
