#pragma once
// The condition-order editor, opened modal on an existing condition order.
// For now it shows the order's description and changes nothing; the full
// editor with its trigger, price and stop fields is still to be built here.
// UI thread only.

#include <cstdint>

#include "Trade/VXTrade/Strategy/ConditionRule.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/VXUIBase.h"

class DlgCondition : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int32_t kMargin = 8, kButtonWidth = 80, kButtonHeight = 26;

    explicit DlgCondition(ConditionRuleRef rule);
    // Shows the editor over the parent's window until it closes: 2 confirmed, 4 closed.
    int doModal(VXUIBase* parent);

    SIZE getSize(int32_t width, int32_t height) override;
    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;
    const ConditionRuleRef& rule() const { return m_rule; }

private:
    ConditionRuleRef m_rule;
    VXLabelText<0x2010> m_text{this};
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{nullptr, this};
};
