#pragma once
// The grid strategy form (rule type 101): on which fill the grid steps, from
// which price, the long-side and short-side distances in ticks, the loops, and
// one-way or two-way opening. Builds and edits GridStrategyRule, which keeps
// the one-way choice inverted as its two-way flag. UI thread only.

#include "TradeUI/DlgTrade/DlgStepRuleForm.h"

class DlgGridOrder : public DlgStepRuleFormBase {
public:
    DlgGridOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog);
    ~DlgGridOrder() override;

    uint32_t getType() const override { return 101; }
    Created createRule(const std::wstring& name) override;
    void modRule(const OrderRuleRef& rule) override;
    std::wstring getTypeName() override { return L"网格策略"; }
    void reset() override;
    void loadRule(const OrderRuleRef& rule) override;
    void onSize() override;

    RuleRadio& oneWayButton() { return m_oneWay; }
    RuleRadio& twoWayButton() { return m_twoWay; }

private:
    static constexpr double kMax = 1.7976931348623157e308;

    VXRadioGroup m_way;
    RuleLabel m_wayLabel{L"交易方式", this};
    RuleRadio m_oneWay{L"单向开仓", this, nullptr, &m_way};
    RuleRadio m_twoWay{L"双向开仓", this, nullptr, &m_way};
    RuleNote m_note{L"当撤掉委托单时，该循环终止", this};
};

class DlgSetOrderRuleStrategyBase;
// The strategy forms' factory, asked for every type the rule forms' factory
// does not know: DlgGridOrder for 101, else none. The form is heap-made and a
// child of `dialog`, which releases it.
DlgSingleOrderRuleStrategyBase* newOrderStrategyForm(uint32_t type, DlgSetOrderRuleStrategyBase* dialog);
