#pragma once
// The ping-pong form (rule type 3): on which fill a round repeats, from which
// price, how far the close-long and close-short take-profits lie and how many
// rounds run. Builds and edits OrderRulePingPong. UI thread only.

#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"

class DlgPingPongOrder : public DlgSingleOrderRuleStrategyBase {
public:
    DlgPingPongOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog);
    ~DlgPingPongOrder() override { m_fill.clear(); }

    uint32_t getType() const override { return 3; }
    Created createRule(const std::wstring& name) override;
    void modRule(const OrderRuleRef& rule) override;
    std::wstring getTypeName() override { return L"乒乓单"; }
    // The base-price combo keeps its item.
    void reset() override;
    void loadRule(const OrderRuleRef& rule) override;
    void onSize() override;

    VXButtonRadioView& partFillButton() { return m_partFill; }
    VXButtonRadioView& fullFillButton() { return m_fullFill; }
    RuleCombo& basePriceCombo() { return m_basePrice; }
    RuleSpin& longEdit() { return m_long; }
    RuleSpin& shortEdit() { return m_short; }
    RuleSpin& loopsEdit() { return m_loops; }

private:
    // Layout in 96-DPI units.
    static constexpr int32_t g = 8, kRow = 30, kRadioW = 100, kRadioH = 24, kField = 158;

    VXRadioGroup m_fill;
    RuleRadio m_partFill{L"部分成交", this, nullptr, &m_fill};
    RuleRadio m_fullFill{L"全部成交", this, nullptr, &m_fill};
    RuleLabel m_baseLabel{L"基准价格", this};
    RuleCombo m_basePrice{this, RuleCombo::basePrices()};
    RuleLabel m_longLabel{L"平多单止盈", this};
    RuleSpin m_long{this, 1, 1, 99999, 1};
    RuleLabel m_longUnit{L"价位", this};
    RuleLabel m_shortLabel{L"平空单止盈", this};
    RuleSpin m_short{this, 1, 1, 99999, 1};
    RuleLabel m_shortUnit{L"价位", this};
    RuleLabel m_loopsLabel{L"循环次数", this};
    RuleSpin m_loops{this, 1, 1, 99999, 1};
    RuleLabel m_loopsUnit{L"次", this};
    RuleNote m_note{L"当撤掉委托单时，该循环终止", this};
};
