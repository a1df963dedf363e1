#pragma once
// The line form (rule type 4): how many orders follow the entered one, how
// many ticks apart and how many lots larger each. Builds and edits
// OrderRuleLine. UI thread only.

#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"

class DlgLineOrder : public DlgSingleOrderRuleStrategyBase {
public:
    using DlgSingleOrderRuleStrategyBase::DlgSingleOrderRuleStrategyBase;

    uint32_t getType() const override { return 4; }
    Created createRule(const std::wstring& name) override;
    void modRule(const OrderRuleRef& rule) override;
    // The first field whose text is no value of its own.
    std::wstring checkRule() override;
    std::wstring getTypeName() override { return L"排队单"; }
    void reset() override;
    void loadRule(const OrderRuleRef& rule) override;
    void onSize() override;

    RuleSpin& countEdit() { return m_count; }
    RuleSpin& spacingEdit() { return m_spacing; }
    RuleSpin& incrementEdit() { return m_increment; }

private:
    // Layout in 96-DPI units.
    static constexpr int32_t g = 8, kRow = 30, kEdit = 158;

    RuleLabel m_countLabel{L"跟随下单", this};
    RuleSpin m_count{this, 1, 1, 99999, 1, L"跟随下单"};
    RuleLabel m_countUnit{L"笔", this};
    RuleLabel m_spacingLabel{L"委托间隔", this};
    RuleSpin m_spacing{this, 1, 1, 99999, 1, L"委托间隔"};
    RuleLabel m_spacingUnit{L"价位", this};
    RuleLabel m_incrementLabel{L"逐笔增加", this};
    RuleSpin m_increment{this, 1, 0, 99999, 0, L"逐笔增加"};
    RuleLabel m_incrementUnit{L"手", this};
};
