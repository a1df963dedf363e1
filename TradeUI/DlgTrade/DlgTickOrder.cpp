/*
 * Moves the values of a pursue rule between the form's fields and an OrderRulePursue object.
 * createRule builds a new rule once checkRule finds nothing to refuse, modRule writes the fields
 * into an existing rule, and loadRule fills the fields from one. All three must cover the same
 * five values, or an edit would lose one.
 */
#include "TradeUI/DlgTrade/DlgTickOrder.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"


DlgTickOrder::DlgTickOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog)
    : DlgSingleOrderRuleStrategyBase(parent, dialog) {}

// An empty result means accepted. The price type is not among the checked fields.
std::wstring DlgTickOrder::checkRule() { return refusalOf({&m_count, &m_interval, &m_overTicks, &m_maxTicks}); }

DlgSingleOrderRuleStrategyBase::Created DlgTickOrder::createRule(const std::wstring& name) {
    if (std::wstring refused = checkRule(); !refused.empty()) return {std::move(refused), nullptr};
    // The constructor takes the over-price ticks before the count, unlike the form's order. Both
    // come from readCount, so swapping them would still compile.
    auto rule = std::make_shared<OrderRulePursue>(name, m_overTicks.readCount(), m_count.readCount(),
                                                  m_interval.readMillis(),
                                                  static_cast<PriceType>(m_priceType.getValue()),
                                                  m_maxTicks.readCount());
    return {{}, rule};
}

// Changes the shared rule object in place, so other holders of the reference see the new values.
// Unlike createRule, it does not call checkRule itself.
void DlgTickOrder::modRule(const OrderRuleRef& rule) {
    // The cast gives null for an empty reference or another rule class; the rule then stays
    // untouched.
    auto* r = dynamic_cast<OrderRulePursue*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    r->overPriceTicks = m_overTicks.readCount();
    r->count = m_count.readCount();
    r->interval = m_interval.readMillis();
    r->basePriceType = static_cast<PriceType>(m_priceType.getValue());
    r->maxTicks = m_maxTicks.readCount();
}

void DlgTickOrder::reset() {
    for (RuleSpin* s : {&m_count, &m_interval, &m_overTicks, &m_maxTicks}) s->toDefault();
    // The combo takes PriceType values here, as in loadRule, not list positions.
    m_priceType.setValue(2);
}

void DlgTickOrder::loadRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRulePursue*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    m_count.showCount(r->count);
    m_interval.showMillis(r->interval);
    m_priceType.setValue(static_cast<uint8_t>(r->basePriceType));
    m_overTicks.showCount(r->overPriceTicks);
    m_maxTicks.showCount(r->maxTicks);
}

void DlgTickOrder::onSize() {
    // Rows 1 and 2 share their labels' left edge; each field starts g right of
    // its label, each unit g right of its field.
    const auto w = [this](VXUIBase& v) { return unitsWide(v); };
    // The wider label sets the column: with widths 60 and 70, both fields start at 8 + 70 + 8 =
    // 86.
    const int32_t labels = std::max(w(m_countLabel), w(m_intervalLabel));
    // Row tops advance by kRow + g = 38, giving 8, 46, 84 and 122.
    int32_t y = g;
    placeAt(m_countLabel, g, y, labels, kRow);
    placeAt(m_count, g + labels + g, y, kEdit, kRow);
    y += kRow + g;
    placeAt(m_intervalLabel, g, y, labels, kRow);
    placeAt(m_interval, g + labels + g, y, kEdit, kRow);
    placeAt(m_secondsUnit, g + labels + g + kEdit + g, y, w(m_secondsUnit), kRow);
    y += kRow + g;
    // From here x runs along the row, so a wider label pushes everything after it.
    int32_t x = g;
    placeAt(m_withLabel, x, y, w(m_withLabel), kRow);
    x += w(m_withLabel) + g;
    placeAt(m_priceType, x, y, kCombo, kRow);
    x += kCombo + g;
    placeAt(m_overLabel, x, y, w(m_overLabel), kRow);
    x += w(m_overLabel) + g;
    placeAt(m_overTicks, x, y, kEdit, kRow);
    x += kEdit + g;
    placeAt(m_sendLabel, x, y, w(m_sendLabel), kRow);
    y += kRow + g;
    x = g;
    placeAt(m_maxLabel, x, y, w(m_maxLabel), kRow);
    x += w(m_maxLabel) + g;
    placeAt(m_maxTicks, x, y, kEdit, kRow);
    placeAt(m_maxUnit, x + kEdit + g, y, w(m_maxUnit), kRow);
}
