#include "TradeUI/DlgTrade/DlgPingPongOrder.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"


DlgPingPongOrder::DlgPingPongOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog)
    : DlgSingleOrderRuleStrategyBase(parent, dialog) {
    m_fill.select(&m_partFill);
}

DlgSingleOrderRuleStrategyBase::Created DlgPingPongOrder::createRule(const std::wstring& name) {
    auto rule = std::make_shared<OrderRulePingPong>(
        name, m_fill.selected() == &m_partFill, static_cast<OrderRulePingPong::BasePriceType>(m_basePrice.getValue()),
        m_long.readCount(), m_short.readCount(), m_loops.readCount());
    return {{}, rule};
}

void DlgPingPongOrder::modRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRulePingPong*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    r->onPartFill = m_fill.selected() == &m_partFill;
    r->basePrice = static_cast<OrderRulePingPong::BasePriceType>(m_basePrice.getValue());
    r->longTicks = m_long.readCount();
    r->shortTicks = m_short.readCount();
    r->loops = m_loops.readCount();
}

void DlgPingPongOrder::reset() {
    m_fill.select(&m_partFill);
    for (RuleSpin* s : {&m_long, &m_short, &m_loops}) s->toDefault();
}

void DlgPingPongOrder::loadRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRulePingPong*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    m_fill.select(r->onPartFill ? &m_partFill : &m_fullFill);
    m_basePrice.setValue(static_cast<uint8_t>(r->basePrice));
    m_long.showCount(r->longTicks);
    m_short.showCount(r->shortTicks);
    m_loops.showCount(r->loops);
}

void DlgPingPongOrder::onSize() {
    placeAt(m_partFill, g, g, kRadioW, kRadioH);
    placeAt(m_fullFill, g + kRadioW + g, g, kRadioW, kRadioH);
    const int32_t d = 2 * g + unitsWide(m_shortLabel);
    int32_t y = g + kRadioH + g;
    placeRow(m_baseLabel, m_basePrice, nullptr, d, y, kField, kRow);
    y += kRow + g;
    placeRow(m_longLabel, m_long, &m_longUnit, d, y, kField, kRow);
    y += kRow + g;
    placeRow(m_shortLabel, m_short, &m_shortUnit, d, y, kField, kRow);
    y += kRow + g;
    placeRow(m_loopsLabel, m_loops, &m_loopsUnit, d, y, kField, kRow);
    y += kRow + g;
    placeAt(m_note, g, y, unitsWide(m_note), kRow);
}
