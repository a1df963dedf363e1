/*
 * Sets up, resets and places the rows shared by the step forms. A derived form passes its texts
 * and spin limit to the constructor, then calls placeStepRows from its own layout and continues at
 * the returned position.
 */
#include "TradeUI/DlgTrade/DlgStepRuleForm.h"

DlgStepRuleFormBase::DlgStepRuleFormBase(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog,
                                         const Texts& texts)
    : DlgSingleOrderRuleStrategyBase(parent, dialog),
      m_baseLabel(texts.base, this),
      m_longLabel(texts.longSide, this),
      m_long(this, 1, 1, texts.maxSpin, 1, texts.longSide),
      m_shortLabel(texts.shortSide, this),
      m_short(this, 1, 1, texts.maxSpin, 1, texts.shortSide),
      m_loops(this, 1, 1, texts.maxSpin, 1, L"循环次数") {
    m_fill.select(&m_partFill);
}

void DlgStepRuleFormBase::resetSteps() {
    m_fill.select(&m_partFill);
    for (RuleSpin* s : {&m_long, &m_short, &m_loops}) s->toDefault();
}

void DlgStepRuleFormBase::placeStepRows(int32_t& labelEdge, int32_t& nextY) {
    placeAt(m_partFill, g, g, kRadioW, kRadioH);
    placeAt(m_fullFill, g + kRadioW + g, g, kRadioW, kRadioH);
    // The short-side label sets the column width for all four rows. They start at 8 + 24 + 8 = 40
    // and lie 38 apart, so the last is at 154 and nextY becomes 192.
    const int32_t d = 2 * g + unitsWide(m_shortLabel);
    int32_t y = g + kRadioH + g;
    placeRow(m_baseLabel, m_basePrice, nullptr, d, y, kField, kRow);
    y += kRow + g;
    placeRow(m_longLabel, m_long, &m_longUnit, d, y, kField, kRow);
    y += kRow + g;
    placeRow(m_shortLabel, m_short, &m_shortUnit, d, y, kField, kRow);
    y += kRow + g;
    placeRow(m_loopsLabel, m_loops, &m_loopsUnit, d, y, kField, kRow);
    labelEdge = d;
    nextY = y + kRow + g;
}
