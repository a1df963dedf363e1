#pragma once
// The pursue form (rule type 2): how often and how far an order is chased.
// Builds and edits OrderRulePursue; the interval is typed in seconds and kept
// in milliseconds. UI thread only.

#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"

class DlgTickOrder : public DlgSingleOrderRuleStrategyBase {
public:
    DlgTickOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog);

    uint32_t getType() const override { return 2; }
    Created createRule(const std::wstring& name) override;
    void modRule(const OrderRuleRef& rule) override;
    // The first field whose text is no value of its own.
    std::wstring checkRule() override;
    std::wstring getTypeName() override { return L"追单"; }
    void reset() override;
    void loadRule(const OrderRuleRef& rule) override;
    void onSize() override;

    RuleSpin& countEdit() { return m_count; }
    RuleSpin& intervalEdit() { return m_interval; }
    RuleCombo& priceTypeCombo() { return m_priceType; }
    RuleSpin& overTicksEdit() { return m_overTicks; }
    RuleSpin& maxTicksEdit() { return m_maxTicks; }

private:
    // Layout in 96-DPI units.
    static constexpr int32_t g = 8, kRow = 30, kEdit = 158, kCombo = 120;

    RuleLabel m_countLabel{L"追单次数", this};
    RuleSpin m_count{this, 1, 1, 99999, 1, L"追单次数"};
    RuleLabel m_intervalLabel{L"委托间隔", this};
    RuleSpin m_interval{this, 0.1, 0.1, 3600, 0.5, L"委托间隔"};
    RuleLabel m_secondsUnit{L"秒", this};
    RuleLabel m_withLabel{L"以", this};
    RuleCombo m_priceType{this, RuleCombo::pursuePriceTypes()};
    RuleLabel m_overLabel{L"超价", this};
    RuleSpin m_overTicks{this, 1, 0, 99999, 0, L"超价"};
    RuleLabel m_sendLabel{L"发出委托", this};
    RuleLabel m_maxLabel{L"追单价格与首次下单价格之差不超过", this};
    RuleSpin m_maxTicks{this, 1, 0, 99999, 0, L"追单价差"};
    RuleLabel m_maxUnit{L"个价位", this};
};
