#include "TradeUI/DlgTrade/DlgGridOrder.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "TradeUI/DlgTrade/DlgOrderStrategy.h"


DlgGridOrder::DlgGridOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog)
    : DlgSingleOrderRuleStrategyBase(parent, dialog) {
    m_fill.select(&m_partFill);
    m_way.select(&m_oneWay);
}

DlgGridOrder::~DlgGridOrder() {
    m_fill.clear();
    m_way.clear();
}

DlgSingleOrderRuleStrategyBase::Created DlgGridOrder::createRule(const std::wstring& name) {
    return {{}, std::make_shared<GridStrategyRule>(name, m_fill.selected() == &m_partFill, m_basePrice.getValue(),
                                                   m_long.readCount(), m_short.readCount(), m_loops.readCount(),
                                                   m_way.selected() == &m_oneWay)};
}

void DlgGridOrder::modRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<GridStrategyRule*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    r->onPartFills = m_fill.selected() == &m_partFill;
    r->basePriceType = m_basePrice.getValue();
    r->longStep = m_long.readCount();
    r->shortStep = m_short.readCount();
    r->loops = m_loops.readCount();
    r->twoWay = m_way.selected() == &m_twoWay;
}

void DlgGridOrder::reset() {
    m_fill.select(&m_partFill);
    m_way.select(&m_oneWay);
    m_basePrice.setValue(GridStrategyRule::kOrderPrice);
    for (RuleSpin* s : {&m_long, &m_short, &m_loops}) s->toDefault();
    repaint();
}

void DlgGridOrder::loadRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<GridStrategyRule*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    m_fill.select(r->onPartFills ? &m_partFill : &m_fullFill);
    m_basePrice.setValue(r->basePriceType);
    m_long.showCount(r->longStep);
    m_short.showCount(r->shortStep);
    m_loops.showCount(r->loops);
    m_way.select(r->twoWay ? &m_twoWay : &m_oneWay);
    repaint();
}

void DlgGridOrder::onSize() {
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
    placeAt(m_wayLabel, g, y, d - g, kRow);
    placeAt(m_oneWay, d, y + (kRow - kRadioH) / 2, kRadioW, kRadioH);
    placeAt(m_twoWay, d + kRadioW + g, y + (kRow - kRadioH) / 2, kRadioW, kRadioH);
    y += kRow + g;
    placeAt(m_note, g, y, unitsWide(m_note), kRow);
}

DlgSingleOrderRuleStrategyBase* newOrderStrategyForm(uint32_t type, DlgSetOrderRuleStrategyBase* dialog) {
    if (type != 101) return nullptr;
    if (!dialog) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return dialog->addNewChild<DlgGridOrder>(dialog, dialog);
}
