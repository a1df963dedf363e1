#pragma once
// The ping-pong form (rule type 3): on which fill a round repeats, from which
// price, how far the close-long and close-short take-profits lie and how many
// rounds run. Builds and edits OrderRulePingPong. UI thread only.

#include "TradeUI/DlgTrade/DlgStepRuleForm.h"

class DlgPingPongOrder : public DlgStepRuleFormBase {
public:
    DlgPingPongOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog);

    uint32_t getType() const override { return 3; }
    Created createRule(const std::wstring& name) override;
    void modRule(const OrderRuleRef& rule) override;
    std::wstring getTypeName() override { return L"乒乓单"; }
    // The base-price combo keeps its item.
    void reset() override { resetSteps(); }
    void loadRule(const OrderRuleRef& rule) override;
    void onSize() override;

private:
    RuleNote m_note{L"当撤掉委托单时，该循环终止", this};
};
