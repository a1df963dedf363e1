#pragma once
// The rule manager of auxiliary conditions, "辅助条件设置": the saved split and
// pursue templates with a tick each, for dialogs whose orders carry rules
// (the stop-profit/loss dialog). Here only the list with its ticks: setRules
// ticks the templates of a rule list (rules that no template matches any
// more stay as ticked "(当前)" rows, so confirming keeps them), and
// getRulesChecked answers the ticked ones. The template buttons (add, modify,
// delete) come with the rule dialogs. UI thread only.

#include <cstdint>
#include <vector>

#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "VXCtrl/VXUIBase.h"

class DlgRuleManagerAux : public VXUIBase {
public:
    static constexpr const wchar_t* kTitle = L"辅助条件设置";
    static constexpr int kCaptionH = 24, kRowH = 24, kBox = 12;  // 96-DPI units

    struct Row {
        OrderRuleRef rule;
        bool checked = false;
        bool current = false;  // no template: the edited object's own rule
    };

    DlgRuleManagerAux();

    // The templates again, then the ticks of `rules` (matched by id, else by
    // type and name).
    void setRules(const RulePackage::Rules& rules);
    RulePackage::Rules getRulesChecked() const;
    const std::vector<Row>& rows() const { return m_rows; }
    // Flips the tick of a row; a row beyond the list changes nothing.
    void toggleRow(int32_t row);

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

private:
    void loadTemplates();
    float scale() const;

    std::vector<Row> m_rows;
};
