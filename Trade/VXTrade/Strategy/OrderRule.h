#pragma once
// Rules whose parameters are prices in ticks and that build no order of their
// own. The pursue rule never sits among a package's rules: the package keeps
// it in its own slot and chases its bottom orders with it. The ping-pong rule
// is kept, described and checked, but builds nothing. The stop rule declines
// quietly: an order entry turns it into the order's stop parameters.

#include <cstdint>
#include <memory>
#include <string>

#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "Trade/VXTrade/TradeType.h"

// Chases an order: re-prices it `count` times, `interval` ms apart,
// `overPriceTicks` beyond the base price, at most `maxTicks` from the first
// price (0: no limit). JSON "ru0".
class OrderRulePursue : public OrderRuleBaseType<static_cast<uint32_t>(OrderRuleType::Pursue)> {
public:
    OrderRulePursue(std::wstring name, uint32_t overPriceTicks, uint32_t count, uint32_t interval,
                    PriceType basePriceType, uint32_t maxTicks);
    explicit OrderRulePursue(const JValue& obj);

    void save(JObjMut& obj) const override;
    void getDescribe(std::wstring& text) const override;
    // Never asked by a package (the rule has its own slot): a record, nothing.
    std::shared_ptr<SmartOrderBase> newOrder(const std::shared_ptr<SmartOrderBase>& parent, InsertOrderInfo& info,
                                             bool& error, const OrderRuleRef& self) override;
    OrderRuleRef clone() const override;

    uint32_t overPriceTicks = 0;
    uint32_t count = 0;
    uint32_t interval = 500;
    PriceType basePriceType = PriceType::None;
    uint32_t maxTicks = 0;

private:
    explicit OrderRulePursue(const OrderRulePursue& source, CloneOf from);
};

// Repeats an order in rounds on partial or full fills. JSON "rpp0".
class OrderRulePingPong : public OrderRuleBaseType<static_cast<uint32_t>(OrderRuleType::PingPong)> {
public:
    enum class BasePriceType : uint8_t { OrderPrice = 0, TradePrice = 1 };

    OrderRulePingPong(std::wstring name, bool onPartFill, BasePriceType basePrice, uint32_t longTicks,
                      uint32_t shortTicks, uint32_t loops);
    explicit OrderRulePingPong(const JValue& obj);

    void save(JObjMut& obj) const override;
    void getDescribe(std::wstring& text) const override;
    // Opening orders only: "不支持平仓" for any other offset.
    bool checkInfo(const InsertOrderInfo& info, std::wstring& reason) const override;
    // Builds nothing: a record, and the error flag is left alone so that the
    // package asks the next rule.
    std::shared_ptr<SmartOrderBase> newOrder(const std::shared_ptr<SmartOrderBase>& parent, InsertOrderInfo& info,
                                             bool& error, const OrderRuleRef& self) override;
    OrderRuleRef clone() const override;

    bool onPartFill = true;
    BasePriceType basePrice = BasePriceType::OrderPrice;
    uint32_t longTicks = 0;
    uint32_t shortTicks = 0;
    uint32_t loops = 0;

private:
    explicit OrderRulePingPong(const OrderRulePingPong& source, CloneOf from);
};

// Stops what an order opens: a stop-profit and a stop-loss `profitTicks` and
// `lossTicks` from the fill price (0: none), closed at their price types; the
// stop-loss trails by `floatTicks`. JSON "rspl0".
class OrderRuleSPL : public OrderRuleBaseType<static_cast<uint32_t>(OrderRuleType::StopProfitLoss)> {
public:
    OrderRuleSPL(std::wstring name, uint32_t profitTicks, PriceType profitPriceType, uint32_t lossTicks,
                 PriceType lossPriceType, uint32_t floatTicks);
    explicit OrderRuleSPL(const JValue& obj);

    void save(JObjMut& obj) const override;
    void getDescribe(std::wstring& text) const override;
    // Builds nothing and sets no error: the package asks the next rule.
    std::shared_ptr<SmartOrderBase> newOrder(const std::shared_ptr<SmartOrderBase>& parent, InsertOrderInfo& info,
                                             bool& error, const OrderRuleRef& self) override;
    OrderRuleRef clone() const override;

    uint32_t profitTicks = 0;
    PriceType profitPriceType = PriceType::Counter;
    uint32_t lossTicks = 0;
    PriceType lossPriceType = PriceType::Counter;
    uint32_t floatTicks = 0;

private:
    explicit OrderRuleSPL(const OrderRuleSPL& source, CloneOf from);
};
