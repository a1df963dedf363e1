#pragma once
// The block the ping-pong and grid forms share: on which fill the next step
// is sent (part or full), from which base price, the long-side and short-side
// distances in ticks and how many loops run, laid out as the forms' first
// rows. The forms differ in the texts of those rows, the largest value a spin
// takes and what they add below. UI thread only.

#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"

class DlgStepRuleFormBase : public DlgSingleOrderRuleStrategyBase {
public:
    struct Texts {
        const wchar_t* base;
        const wchar_t* longSide;
        const wchar_t* shortSide;
        double maxSpin;  // the largest value the three spins take
    };

    DlgStepRuleFormBase(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog, const Texts& texts);
    ~DlgStepRuleFormBase() override { m_fill.clear(); }

    RuleRadio& partFillButton() { return m_partFill; }
    RuleRadio& fullFillButton() { return m_fullFill; }
    RuleCombo& basePriceCombo() { return m_basePrice; }
    RuleSpin& longEdit() { return m_long; }
    RuleSpin& shortEdit() { return m_short; }
    RuleSpin& loopsEdit() { return m_loops; }
    // The first of the three spins whose text is no value of its field.
    std::wstring checkRule() override { return refusalOf({&m_long, &m_short, &m_loops}); }

protected:
    // Layout in 96-DPI units.
    static constexpr int32_t g = 8, kRow = 30, kRadioW = 100, kRadioH = 24, kField = 158;

    bool onPartFill() const { return m_fill.selected() == &m_partFill; }
    void showFill(bool onPartFill) { m_fill.select(onPartFill ? &m_partFill : &m_fullFill); }
    // Part fill and the spins' defaults; the base price is the form's to reset.
    void resetSteps();
    // Places the shared rows; gives the label column's edge and the top of
    // the row below them.
    void placeStepRows(int32_t& labelEdge, int32_t& nextY);

    // In the order they were made in before: children keep that order.
    VXRadioGroup m_fill;
    RuleRadio m_partFill{L"部分成交", this, nullptr, &m_fill};
    RuleRadio m_fullFill{L"全部成交", this, nullptr, &m_fill};
    RuleLabel m_baseLabel;
    RuleCombo m_basePrice{this, RuleCombo::basePrices()};
    RuleLabel m_longLabel;
    RuleSpin m_long;
    RuleLabel m_longUnit{L"价位", this};
    RuleLabel m_shortLabel;
    RuleSpin m_short;
    RuleLabel m_shortUnit{L"价位", this};
    RuleLabel m_loopsLabel{L"循环次数", this};
    RuleSpin m_loops;
    RuleLabel m_loopsUnit{L"次", this};
};
