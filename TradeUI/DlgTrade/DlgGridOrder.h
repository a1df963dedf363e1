#pragma once
// The grid strategy form (rule type 101): on which fill the grid steps, from
// which price, the long-side and short-side distances in ticks, the loops, and
// one-way or two-way opening. Builds and edits GridStrategyRule, which keeps
// the one-way choice inverted as its two-way flag. UI thread only.

#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"

class DlgGridOrder : public DlgSingleOrderRuleStrategyBase {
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

    RuleRadio& partFillButton() { return m_partFill; }
    RuleRadio& fullFillButton() { return m_fullFill; }
    RuleCombo& basePriceCombo() { return m_basePrice; }
    RuleSpin& longEdit() { return m_long; }
    RuleSpin& shortEdit() { return m_short; }
    RuleSpin& loopsEdit() { return m_loops; }
    RuleRadio& oneWayButton() { return m_oneWay; }
    RuleRadio& twoWayButton() { return m_twoWay; }

private:
    // Layout in 96-DPI units.
    static constexpr int32_t g = 8, kRow = 30, kRadioW = 100, kRadioH = 24, kField = 158;

    static constexpr double kMax = 1.7976931348623157e308;

    VXRadioGroup m_fill, m_way;
    RuleRadio m_partFill{L"部分成交", this, nullptr, &m_fill};
    RuleRadio m_fullFill{L"全部成交", this, nullptr, &m_fill};
    RuleLabel m_baseLabel{L"触发价格", this};
    RuleCombo m_basePrice{this, RuleCombo::basePrices()};
    RuleLabel m_longLabel{L"多单参数", this};
    RuleSpin m_long{this, 1, 1, kMax, 1};
    RuleLabel m_longUnit{L"价位", this};
    RuleLabel m_shortLabel{L"空单参数", this};
    RuleSpin m_short{this, 1, 1, kMax, 1};
    RuleLabel m_shortUnit{L"价位", this};
    RuleLabel m_loopsLabel{L"循环次数", this};
    RuleSpin m_loops{this, 1, 1, kMax, 1};
    RuleLabel m_loopsUnit{L"次", this};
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
