/*
 * Moves values between the stop-profit/loss fields and an OrderRuleSPL, and lays the fields out.
 * createRule validates through checkRule and builds a new rule, while loadRule and modRule are a
 * pair that shows an existing rule and writes the edits back into it. An empty distance and 0
 * ticks mean the same in both directions.
 */
#include "TradeUI/DlgTrade/DlgSPLOrder.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"


// Refusals of single fields come first. A trailing distance alone is not enough: 5 in m_float with
// the other two empty still gives kNeitherSide.
std::wstring DlgSPLOrder::checkRule() {
    if (std::wstring refused = refusalOf({&m_profit, &m_loss, &m_float}); !refused.empty()) return refused;
    if (m_profit.readCount() == 0 && m_loss.readCount() == 0) return kNeitherSide;
    return {};
}

DlgSingleOrderRuleStrategyBase::Created DlgSPLOrder::createRule(const std::wstring& name) {
    if (std::wstring refused = checkRule(); !refused.empty()) return {std::move(refused), nullptr};
    return {{}, std::make_shared<OrderRuleSPL>(name, m_profit.readCount(),
                                               static_cast<PriceType>(m_profitPrice.getValue()), m_loss.readCount(),
                                               static_cast<PriceType>(m_lossPrice.getValue()), m_float.readCount())};
}

// Changes the object in place, so other holders of the same rule see the new values. It checks no
// field itself, so checkRule must have passed before. A rule of another class asserts and stays
// untouched.
void DlgSPLOrder::modRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRuleSPL*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    r->profitTicks = m_profit.readCount();
    r->profitPriceType = static_cast<PriceType>(m_profitPrice.getValue());
    r->lossTicks = m_loss.readCount();
    r->lossPriceType = static_cast<PriceType>(m_lossPrice.getValue());
    r->floatTicks = m_float.readCount();
}

void DlgSPLOrder::reset() {
    for (RuleSpin* s : {&m_profit, &m_loss, &m_float}) s->clearText();
}

void DlgSPLOrder::loadRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRuleSPL*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    // 0 ticks is a side not set: shown empty, as created.
    const auto show = [](RuleSpin& s, uint32_t v) {
        if (v == 0) s.clearText();
        else s.showCount(v);
    };
    show(m_profit, r->profitTicks);
    m_profitPrice.setValue(static_cast<uint8_t>(r->profitPriceType));
    show(m_loss, r->lossTicks);
    m_lossPrice.setValue(static_cast<uint8_t>(r->lossPriceType));
    show(m_float, r->floatTicks);
}

void DlgSPLOrder::onSize() {
    const int32_t f = 2 * g + unitsWide(m_profitLabel);
    // Pixels are turned back into 96-DPI units, the measure the other positions here use.
    const int32_t right = static_cast<int32_t>((getRect().right - getRect().left) / scale());
    // The price-type label 2g right of the unit and 8 wider than its text; the
    // combo right after it. The stop-loss row takes the same columns.
    const int32_t unitRight = f + kField + g + unitsWide(m_profitUnit);
    const int32_t priceLabel = unitRight + 2 * g;
    const int32_t priceLabelW = unitsWide(m_profitPriceLabel) + 8;
    // The trailing row has no price type and passes null for both of those controls.
    const auto row = [&](RuleLabel& label, RuleSpin& edit, RuleLabel& unit, RuleLabel* pl, RuleCombo* combo,
                         int32_t y) {
        placeRow(label, edit, &unit, f, y, kField, kRow);
        if (pl) placeAt(*pl, priceLabel, y, priceLabelW, kRow);
        if (combo) placeAt(*combo, priceLabel + priceLabelW, y, kField, kRow);
    };
    // The tops come out at 8 for the profit header, 42 for its row, 76 for the line, 85 for the
    // loss header, 119 for its row and 153 for the trailing row.
    int32_t y = g;
    placeAt(m_profitHeader, g, y, std::max(right - g, 1), kRow);
    y += kRow + g;
    row(m_profitLabel, m_profit, m_profitUnit, &m_profitPriceLabel, &m_profitPrice, y);
    y += kRow + g;
    placeAt(m_line, g, y, std::max(right - 2 * g, 1), 1);
    y += 1 + g;
    placeAt(m_lossHeader, g, y, std::max(right - g, 1), kRow);
    y += kRow + g;
    row(m_lossLabel, m_loss, m_lossUnit, &m_lossPriceLabel, &m_lossPrice, y);
    y += kRow + g;
    row(m_floatLabel, m_float, m_floatUnit, nullptr, nullptr, y);
}
