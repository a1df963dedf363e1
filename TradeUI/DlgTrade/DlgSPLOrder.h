#pragma once
// The stop-profit/loss form (rule type 5): take-profit and stop-loss distances
// in ticks with the price type each closes at, and a trailing distance.
// Builds and edits OrderRuleSPL. A rule with neither side is refused, on
// create and on modify alike: it would ride on an order and never act.
// UI thread only.

#include <limits>

#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"
#include "VXCtrl/Controls/VXSplitLine.h"

class DlgSPLOrder : public DlgSingleOrderRuleStrategyBase {
public:
    static constexpr const wchar_t* kNeitherSide = L"请设置止盈或止损价位";

    using DlgSingleOrderRuleStrategyBase::DlgSingleOrderRuleStrategyBase;

    uint32_t getType() const override { return 5; }
    Created createRule(const std::wstring& name) override;
    void modRule(const OrderRuleRef& rule) override;
    // A field that is no value of its own, or neither take-profit nor stop-loss
    // ticks (empty reads as 0).
    std::wstring checkRule() override;
    std::wstring getTypeName() override { return L"止损止盈"; }
    // Empties the three edits; the combos keep their items.
    void reset() override;
    void loadRule(const OrderRuleRef& rule) override;
    void onSize() override;

    RuleSpin& profitEdit() { return m_profit; }
    RuleCombo& profitPriceCombo() { return m_profitPrice; }
    RuleSpin& lossEdit() { return m_loss; }
    RuleCombo& lossPriceCombo() { return m_lossPrice; }
    RuleSpin& floatEdit() { return m_float; }

private:
    // Layout in 96-DPI units.
    static constexpr int32_t g = 8, kRow = 26, kField = 150;

    static constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();
    static constexpr double kMax = std::numeric_limits<double>::max();

    RuleLabel m_profitHeader{L"止盈参数设置", this};
    RuleLabel m_profitLabel{L"止盈", this};
    RuleSpin m_profit{this, 1, 0, kMax, kEmpty, L"止盈"};
    RuleLabel m_profitUnit{L"价位", this};
    RuleLabel m_profitPriceLabel{L"止盈委托价", this};
    RuleCombo m_profitPrice{this, RuleCombo::stopPriceTypes()};
    VXSplitLine m_line{this};
    RuleLabel m_lossHeader{L"止损参数设置", this};
    RuleLabel m_lossLabel{L"止损", this};
    RuleSpin m_loss{this, 1, 0, kMax, kEmpty, L"止损"};
    RuleLabel m_lossUnit{L"价位", this};
    RuleLabel m_lossPriceLabel{L"止损委托价", this};
    RuleCombo m_lossPrice{this, RuleCombo::stopPriceTypes()};
    RuleLabel m_floatLabel{L"浮动", this};
    RuleSpin m_float{this, 1, 0, kMax, kEmpty, L"浮动"};
    RuleLabel m_floatUnit{L"价位", this};
};
