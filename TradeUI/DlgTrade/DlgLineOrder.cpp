/*
 * Moves values between three spin fields and an OrderRuleLine. createRule runs checkRule first and
 * returns either its refusal text with a null rule or an empty text with the new rule; loadRule
 * and modRule copy count, tickStep and volumeStep to and from an existing rule.
 */
#include "TradeUI/DlgTrade/DlgLineOrder.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/OrderRuleLine.h"


std::wstring DlgLineOrder::checkRule() { return refusalOf({&m_count, &m_spacing, &m_increment}); }

DlgSingleOrderRuleStrategyBase::Created DlgLineOrder::createRule(const std::wstring& name) {
    if (std::wstring refused = checkRule(); !refused.empty()) return {std::move(refused), nullptr};
    return {{}, std::make_shared<OrderRuleLine>(name, m_count.readCount(), m_spacing.readCount(),
                                                m_increment.readCount())};
}

// Edits the rule in place and, unlike createRule, reads the fields without calling checkRule. A
// null rule or one of another type fails the cast and is left untouched.
void DlgLineOrder::modRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRuleLine*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    r->count = m_count.readCount();
    r->tickStep = m_spacing.readCount();
    r->volumeStep = m_increment.readCount();
}

void DlgLineOrder::reset() {
    for (RuleSpin* s : {&m_count, &m_spacing, &m_increment}) s->toDefault();
}

void DlgLineOrder::loadRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRuleLine*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    m_count.showCount(r->count);
    m_spacing.showCount(r->tickStep);
    m_increment.showCount(r->volumeStep);
}

// The first label's width sets the field column of all three rows. With g 8 and kRow 30 they start
// at 8, 46 and 84.
void DlgLineOrder::onSize() {
    const int32_t d = 2 * g + unitsWide(m_countLabel);
    int32_t y = g;
    placeRow(m_countLabel, m_count, &m_countUnit, d, y, kEdit, kRow);
    y += kRow + g;
    placeRow(m_spacingLabel, m_spacing, &m_spacingUnit, d, y, kEdit, kRow);
    y += kRow + g;
    placeRow(m_incrementLabel, m_increment, &m_incrementUnit, d, y, kEdit, kRow);
}
