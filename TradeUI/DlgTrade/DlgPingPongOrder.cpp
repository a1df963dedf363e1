/*
 * Moves values both ways between the form's controls and an OrderRulePingPong: createRule builds a
 * new rule, loadRule fills the controls from one, and modRule writes them back into it. All three
 * use the same five values, so a field added to one belongs in the others too.
 */
#include "TradeUI/DlgTrade/DlgPingPongOrder.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"


DlgPingPongOrder::DlgPingPongOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog)
    : DlgStepRuleFormBase(parent, dialog, {L"基准价格", L"平多单止盈", L"平空单止盈", 99999}) {}

DlgSingleOrderRuleStrategyBase::Created DlgPingPongOrder::createRule(const std::wstring& name) {
    // A non-empty text from checkRule is the reason for refusal; it goes back with a null rule,
    // before any field is read.
    if (std::wstring refused = checkRule(); !refused.empty()) return {std::move(refused), nullptr};
    auto rule = std::make_shared<OrderRulePingPong>(
        name, onPartFill(), static_cast<OrderRulePingPong::BasePriceType>(m_basePrice.getValue()),
        m_long.readCount(), m_short.readCount(), m_loops.readCount());
    return {{}, rule};
}

// Writes into the given object in place, so every holder of this rule pointer sees the new values.
void DlgPingPongOrder::modRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRulePingPong*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    r->onPartFill = onPartFill();
    r->basePrice = static_cast<OrderRulePingPong::BasePriceType>(m_basePrice.getValue());
    r->longTicks = m_long.readCount();
    r->shortTicks = m_short.readCount();
    r->loops = m_loops.readCount();
}

void DlgPingPongOrder::loadRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRulePingPong*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    showFill(r->onPartFill);
    m_basePrice.setValue(static_cast<uint8_t>(r->basePrice));
    m_long.showCount(r->longTicks);
    m_short.showCount(r->shortTicks);
    m_loops.showCount(r->loops);
}

void DlgPingPongOrder::onSize() {
    int32_t d = 0, y = 0;
    placeStepRows(d, y);
    placeAt(m_note, g, y, unitsWide(m_note), kRow);
}
