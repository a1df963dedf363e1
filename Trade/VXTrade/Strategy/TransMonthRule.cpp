/*
 * Keeps the settings of a month roll, moves them to and from their stored form, puts them into
 * words and builds the roll order they ask for. The loading constructor and save share one
 * positional array, so both must list the six settings in the same order. newOrder reads only the
 * move mode and the order mode; the other settings are just carried, stored and described here. An
 * exchange roll is left out twice: it adds no description and builds no order.
 */
#include "Trade/VXTrade/Strategy/TransMonthRule.h"

#include <iterator>

#include <fmt/xchar.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/TransMonthOrders.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXUtility/Json/Json.h"

TransMonthRule::TransMonthRule() : OrderRuleBaseType(L"移仓换月") {}

TransMonthRule::TransMonthRule(const JValue& obj) : OrderRuleBaseType(obj) {
    // Without the array the rule keeps the defaults of its member initialisers; the base part has
    // been read by then.
    const JValue own = readOwnRuleKey(obj, "tmr0");
    if (!own.isValid()) return;
    // A stored [1, 0, 2] gives a spread roll, same-time orders and price type 2, then reading
    // stops: account stays 0, condition type 1 and hedge flag 0.
    const JArr arr(own);
    // Reading stops at the end of the array; each missing element keeps its default.
    if (const JValue v = arr.get(0); v.isValid()) moveMode = static_cast<uint8_t>(v.toInt(moveMode));
    else return;
    if (const JValue v = arr.get(1); v.isValid()) orderMode = static_cast<uint8_t>(v.toInt(orderMode));
    else return;
    if (const JValue v = arr.get(2); v.isValid()) priceType = static_cast<uint8_t>(v.toInt(priceType));
    else return;
    if (const JValue v = arr.get(3); v.isValid()) account = static_cast<uint32_t>(v.toUInt(account));
    else return;
    if (const JValue v = arr.get(4); v.isValid()) conditionType = static_cast<uint8_t>(v.toInt(conditionType));
    else return;
    if (const JValue v = arr.get(5); v.isValid()) hedgeFlag = static_cast<char>(v.toInt(hedgeFlag));
}

TransMonthRule::TransMonthRule(const TransMonthRule& source, CloneOf from)
    : OrderRuleBaseType(from),
      moveMode(source.moveMode),
      orderMode(source.orderMode),
      priceType(source.priceType),
      account(source.account),
      conditionType(source.conditionType),
      hedgeFlag(source.hedgeFlag) {}

OrderRuleRef TransMonthRule::clone() const {
    // The copying constructor is private, so std::make_shared could not call it; a member can use
    // new directly.
    return std::shared_ptr<TransMonthRule>(new TransMonthRule(*this, CloneOf{*this}));
}

void TransMonthRule::save(JObjMut& obj) const {
    OrderRuleBase::save(obj);
    // The position is the only label a value has, so a new setting belongs at the end, where
    // shorter arrays still load.
    JArrMut arr = obj.addArr("tmr0");
    arr.addInt(moveMode);
    arr.addInt(orderMode);
    arr.addInt(priceType);
    arr.addUInt(account);
    arr.addInt(conditionType);
    arr.addInt(hedgeFlag);
}

const wchar_t* TransMonthRule::moveModeText(uint8_t mode) {
    switch (mode) {
    case kDirect: return L"直接移仓";
    case kSpread: return L"价差移仓";
    case kExchange: return L"交易所移仓";
    default: return L"";
    }
}

const wchar_t* TransMonthRule::orderModeText(uint8_t mode) {
    switch (mode) {
    case kSameTime: return L"同时报单";
    case kCloseFirst: return L"先平后开";
    default: return L"";
    }
}

void TransMonthRule::getDescribe(std::wstring& text) const {
    if (moveMode == kExchange) return;
    text += L"移仓换月:";
    // An account that is not found is left out of the text, and the rest still follows.
    if (const auto acc = AccountMgr::getInstance().getAccRef(account))
        fmt::format_to(std::back_inserter(text), L" {}", acc->getShowName());
    fmt::format_to(std::back_inserter(text), L" {} {} {} {} {}", toText(static_cast<PriceType>(priceType)),
                   toText(static_cast<OrderConditionType>(conditionType)), toText(static_cast<HedgeType>(hedgeFlag)),
                   moveModeText(moveMode), orderModeText(orderMode));
}

std::shared_ptr<SmartOrderBase> TransMonthRule::newOrder(const std::shared_ptr<SmartOrderBase>& parent,
                                                         InsertOrderInfo& info, bool& error, const OrderRuleRef& self) {
    (void)self;
    // The exchange swaps the months itself: the ordinary chain sends the order.
    if (moveMode == kExchange) return nullptr;
    // A roll closes the old month; an opening order here is a caller's slip.
    if (info.offsetFlag == '0') VX_ASSERT_FAIL();
    // Direct and spread rolls both come here. Only an unknown order mode sets error, which tells
    // its null result from that of an exchange roll.
    switch (orderMode) {
    case kSameTime: return std::make_shared<TransMonthOrderSameTime>(parent);
    case kCloseFirst: return std::make_shared<TransMonthOrderCloseFirst>(parent);
    default:
        VX_ASSERT_FAIL();
        error = true;
        return nullptr;
    }
}
