/*
 * Moves the grid strategy's settings between the form's fields and a GridStrategyRule. createRule
 * checks the input and builds a new rule, modRule writes the fields into an existing one, and
 * loadRule goes the opposite way, so a new setting has to be added to all three and to reset. The
 * factory at the end makes the form as a child of the dialog.
 */
#include "TradeUI/DlgTrade/DlgGridOrder.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "TradeUI/DlgTrade/DlgOrderStrategy.h"


DlgGridOrder::DlgGridOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog)
    : DlgStepRuleFormBase(parent, dialog, {L"触发价格", L"多单参数", L"空单参数", kMax}) {
    m_way.select(&m_oneWay);
}

// Cleared while both radio buttons still exist: members are destroyed in reverse order of
// declaration, so the buttons go before the group.
DlgGridOrder::~DlgGridOrder() { m_way.clear(); }

DlgSingleOrderRuleStrategyBase::Created DlgGridOrder::createRule(const std::wstring& name) {
    // A non-empty text is the reason for refusal and is returned without a rule.
    if (std::wstring refused = checkRule(); !refused.empty()) return {std::move(refused), nullptr};
    return {{}, std::make_shared<GridStrategyRule>(name, onPartFill(), m_basePrice.getValue(),
                                                   m_long.readCount(), m_short.readCount(), m_loops.readCount(),
                                                   m_way.selected() == &m_oneWay)};
}

void DlgGridOrder::modRule(const OrderRuleRef& rule) {
    // A rule of another type, or none, raises the assertion and is left untouched.
    auto* r = dynamic_cast<GridStrategyRule*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    r->onPartFills = onPartFill();
    r->basePriceType = m_basePrice.getValue();
    r->longStep = m_long.readCount();
    r->shortStep = m_short.readCount();
    r->loops = m_loops.readCount();
    r->twoWay = m_way.selected() == &m_twoWay;
}

void DlgGridOrder::reset() {
    resetSteps();
    m_way.select(&m_oneWay);
    m_basePrice.setValue(GridStrategyRule::kOrderPrice);
    repaint();
}

void DlgGridOrder::loadRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<GridStrategyRule*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    showFill(r->onPartFills);
    m_basePrice.setValue(r->basePriceType);
    m_long.showCount(r->longStep);
    m_short.showCount(r->shortStep);
    m_loops.showCount(r->loops);
    m_way.select(r->twoWay ? &m_twoWay : &m_oneWay);
    repaint();
}

void DlgGridOrder::onSize() {
    // placeStepRows fills in both: d is the column where the fields begin, y the next free row.
    // The radio buttons are then centred within their row's height.
    int32_t d = 0, y = 0;
    placeStepRows(d, y);
    placeAt(m_wayLabel, g, y, d - g, kRow);
    placeAt(m_oneWay, d, y + (kRow - kRadioH) / 2, kRadioW, kRadioH);
    placeAt(m_twoWay, d + kRadioW + g, y + (kRow - kRadioH) / 2, kRadioW, kRadioH);
    y += kRow + g;
    placeAt(m_note, g, y, unitsWide(m_note), kRow);
}

DlgSingleOrderRuleStrategyBase* newOrderStrategyForm(uint32_t type, DlgSetOrderRuleStrategyBase* dialog) {
    // Tested before the dialog, so an unknown type gives null without an assertion even when no
    // dialog is passed.
    if (type != 101) return nullptr;
    if (!dialog) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return dialog->addNewChild<DlgGridOrder>(dialog, dialog);
}
