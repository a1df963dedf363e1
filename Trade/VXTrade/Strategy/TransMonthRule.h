#pragma once
// The month-roll rule: how a position moves from one contract month to the
// next. Its move mode decides the root order entry builds (direct, on a
// spread between the months, or one exchange swap order), its order mode the
// roll order the rule builds below that root (open as each close is accepted,
// or open what each close trade traded). The order's trade code is the
// combination "prefix close&open"; the rule supplies the price type, the
// opening account and the opening hedge flag.
//
// Parameters are set before the rule is shared and never change after.

#include <cstdint>
#include <memory>
#include <string>

#include "Trade/VXTrade/Strategy/OrderRuleBase.h"

class TransMonthRule : public OrderRuleBaseType<static_cast<uint32_t>(OrderRuleType::TransMonth)> {
public:
    enum TransMonthWay : uint8_t { kDirect = 0, kSpread = 1, kExchange = 2 };
    enum TransOrderType : uint8_t { kSameTime = 0, kCloseFirst = 1 };

    TransMonthRule();
    // From the stored object: "tmr0" = [move mode, order mode, price type,
    // account, condition type, hedge flag]; a missing element keeps its default.
    explicit TransMonthRule(const JValue& obj);

    void save(JObjMut& obj) const override;
    // Nothing for an exchange roll.
    void getDescribe(std::wstring& text) const override;
    // The roll order of the order mode below `parent`; nothing for an exchange
    // roll (the ordinary chain sends the swap order), nothing with `error` set
    // for an unknown order mode.
    std::shared_ptr<SmartOrderBase> newOrder(const std::shared_ptr<SmartOrderBase>& parent, InsertOrderInfo& info,
                                             bool& error, const OrderRuleRef& self) override;
    OrderRuleRef clone() const override;

    static const wchar_t* moveModeText(uint8_t mode);
    static const wchar_t* orderModeText(uint8_t mode);

    uint8_t moveMode = kDirect;
    uint8_t orderMode = kSameTime;
    uint8_t priceType = 2;  // the counterparty price, for both legs
    uint32_t account = 0;   // the account that opens the new month
    uint8_t conditionType = 1;  // described only: both legs keep the order's conditions
    char hedgeFlag = 0;         // of the opening leg

private:
    TransMonthRule(const TransMonthRule& source, CloneOf from);
};

using TransMonthRuleRef = std::shared_ptr<TransMonthRule>;
