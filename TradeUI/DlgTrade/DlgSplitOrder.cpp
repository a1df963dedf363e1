/*
 * Reads and writes the fields of the split form and turns them into an OrderRuleSplit or back. The
 * selected radio in m_method decides which fields count: checkRule, createRule, modRule and
 * getTypeName branch on it, and loadRule sets it from the rule's mode. The sequence choice and the
 * interval are common to the three methods and go through applySequence. A new rule takes the path
 * checkRule, createRule, applySequence; an opened one is shown by loadRule and written back by
 * modRule. onSize computes the layout in unscaled units from the top down.
 */
#include "TradeUI/DlgTrade/DlgSplitOrder.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "TradeUI/DlgTrade/DlgOrderStrategy.h"


DlgSplitOrder::DlgSplitOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog)
    : DlgSingleOrderRuleStrategyBase(parent, dialog) {
    // A method has to be selected from the start, because createRule, modRule and getTypeName
    // assert when none of the three is. reset() goes back to this same pair.
    m_method.select(&m_fixed);
    m_sequence.select(&m_iceberg);
}

DlgSplitOrder::~DlgSplitOrder() {
    // The groups are declared before the radios, so the radios are destroyed first. Clearing here
    // keeps the groups from holding a pointer to a button that is already gone.
    m_method.clear();
    m_sequence.clear();
}

// The interval is stored for an iceberg rule too, which is why checkRule refuses a bad interval
// whichever sequence is selected.
void DlgSplitOrder::applySequence(OrderRuleSplit& rule) {
    rule.iceberg = m_sequence.selected() == &m_iceberg;
    rule.interval = m_interval.readMillis();
}

std::wstring DlgSplitOrder::checkRule() {
    // Only the chosen method's fields are read.
    if (m_method.selected() == &m_random)
        if (std::wstring refused = refusalOf({&m_upper, &m_lower}); !refused.empty()) return refused;
    if (m_method.selected() == &m_ratio)
        if (std::wstring refused = refusalOf({&m_percent}); !refused.empty()) return refused;
    if (m_method.selected() == &m_fixed)
        if (std::wstring refused = refusalOf({&m_fixedLots}); !refused.empty()) return refused;
    return refusalOf({&m_interval});
}

DlgSingleOrderRuleStrategyBase::Created DlgSplitOrder::createRule(const std::wstring& name) {
    // A refusal text comes back with a null rule, a built rule with an empty text.
    if (std::wstring refused = checkRule(); !refused.empty()) return {std::move(refused), nullptr};
    std::shared_ptr<OrderRuleSplit> rule;
    if (m_method.selected() == &m_fixed) {
        rule = std::make_shared<OrderRuleSplit>(name, OrderRuleSplit::kFixed, m_fixedLots.readCount());
    } else if (m_method.selected() == &m_random) {
        rule = std::make_shared<OrderRuleSplit>(name, OrderRuleSplit::kRandom, m_lower.readCount(),
                                                m_upper.readCount());
    } else if (m_method.selected() == &m_ratio) {
        rule = std::make_shared<OrderRuleSplit>(name, OrderRuleSplit::kRatio, m_percent.readCount());
    } else {
        VX_ASSERT_FAIL();
        return {};
    }
    applySequence(*rule);
    return {{}, rule};
}

void DlgSplitOrder::modRule(const OrderRuleRef& rule) {
    // A rule of another type is left untouched.
    auto* r = dynamic_cast<OrderRuleSplit*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    // The second value of a fixed or ratio rule is left as it was.
    if (m_method.selected() == &m_fixed) {
        r->mode = OrderRuleSplit::kFixed;
        r->a = m_fixedLots.readCount();
    } else if (m_method.selected() == &m_random) {
        // The limits are ordered here, so they may be typed either way round: lower 8 and upper 5
        // are stored as a = 5 and b = 8, and loadRule then shows 5 as the lower limit.
        const uint32_t lower = m_lower.readCount(), upper = m_upper.readCount();
        r->mode = OrderRuleSplit::kRandom;
        r->a = std::min(lower, upper);
        r->b = std::max(lower, upper);
    } else if (m_method.selected() == &m_ratio) {
        r->mode = OrderRuleSplit::kRatio;
        r->a = m_percent.readCount();
    } else {
        VX_ASSERT_FAIL();
    }
    applySequence(*r);
}

std::wstring DlgSplitOrder::getTypeName() {
    if (m_method.selected() == &m_fixed) return L"固定拆单";
    if (m_method.selected() == &m_random) return L"随机拆单";
    if (m_method.selected() == &m_ratio) return L"比例拆单";
    VX_ASSERT_FAIL();
    return L"拆单";
}

// A null box enables all three containers, which reset() uses to leave edit mode.
void DlgSplitOrder::enableOnly(VXUIBase* box) {
    for (VXUIBase* b : {&m_fixedBox, &m_randomBox, &m_ratioBox}) {
        if (!box || b == box) b->enable();
        else b->disable();
    }
}

void DlgSplitOrder::reset() {
    enableOnly(nullptr);
    m_method.select(&m_fixed);
    m_sequence.select(&m_iceberg);
    for (RuleSpin* s : {&m_fixedLots, &m_upper, &m_lower, &m_percent, &m_interval}) s->toDefault();
    repaint();
}

void DlgSplitOrder::loadRule(const OrderRuleRef& rule) {
    auto* r = dynamic_cast<OrderRuleSplit*>(rule.get());
    if (!r) {
        VX_ASSERT_FAIL();
        return;
    }
    // Only the fields of the rule's own method are filled; those in the two disabled containers
    // keep what they showed before.
    switch (r->mode) {
        case OrderRuleSplit::kFixed:
            m_method.select(&m_fixed);
            m_fixedLots.showCount(r->a);
            enableOnly(&m_fixedBox);
            break;
        case OrderRuleSplit::kRandom:
            m_method.select(&m_random);
            m_lower.showCount(r->a);
            m_upper.showCount(r->b);
            enableOnly(&m_randomBox);
            break;
        case OrderRuleSplit::kRatio:
            m_method.select(&m_ratio);
            m_percent.showCount(r->a);
            enableOnly(&m_ratioBox);
            break;
        default: VX_ASSERT_FAIL(); break;
    }
    m_sequence.select(r->iceberg ? &m_iceberg : &m_timed);
    m_interval.showMillis(r->interval);
    repaint();
}

void DlgSplitOrder::onButtonClicked(VXButtonView* button) {
    // getTypeName changes only with the method, so other buttons are ignored.
    if (button != &m_fixed && button != &m_random && button != &m_ratio) return;
    if (DlgSetOrderRuleStrategyBase* d = dialog()) d->adjustPlaceholderText();
}

void DlgSplitOrder::onSize() {
    const int32_t right = std::max(static_cast<int32_t>((getRect().right - getRect().left) / scale()), 1);
    // The method column: the three method captions are equally wide.
    const int32_t R = unitsWide(m_fixed) + 4;
    int32_t y = 0;
    placeAt(m_methodHeader, 0, y, right, kRow);
    y += kRow;
    placeAt(m_fixed, 0, y, R, kRow);
    placeAt(m_fixedLots, R + g, y, kEdit, kRow);
    placeAt(m_fixedUnit, R + g + kEdit + g, y, unitsWide(m_fixedUnit), kRow);
    y += kRow;
    // The containers tile the form without gaps, while they and their children are placed from the
    // same origin. The fixed box covers 0 to 60, header included; the random box starts at 60 and
    // adds a gap of 8 and two rows of 30, ending at 128; the ratio box ends at 166.
    placeAt(m_fixedBox, 0, 0, right, y);
    const int32_t randomTop = y;
    y += g;
    placeAt(m_random, 0, y, R, kRow);
    y += kRow;
    placeAt(m_upperLabel, 0, y, R, kRow);
    int32_t x = R + g;
    placeAt(m_upper, x, y, kEdit, kRow);
    x += kEdit + g;
    placeAt(m_upperUnit, x, y, unitsWide(m_upperUnit), kRow);
    x += unitsWide(m_upperUnit) + 5 * g;
    placeAt(m_lowerLabel, x, y, unitsWide(m_lowerLabel), kRow);
    x += unitsWide(m_lowerLabel) + g;
    placeAt(m_lower, x, y, kEdit, kRow);
    x += kEdit + g;
    placeAt(m_lowerUnit, x, y, unitsWide(m_lowerUnit), kRow);
    y += kRow;
    placeAt(m_randomBox, 0, randomTop, right, y - randomTop);
    const int32_t ratioTop = y;
    y += g;
    placeAt(m_ratio, 0, y, R, kRow);
    placeAt(m_percent, R + g, y, kEdit, kRow);
    placeAt(m_percentUnit, R + g + kEdit + g, y, unitsWide(m_percentUnit), kRow);
    y += kRow;
    placeAt(m_ratioBox, 0, ratioTop, right, y - ratioTop);
    y += g;
    placeAt(m_line, 0, y, right, 1);
    y += 1;
    placeAt(m_sequenceHeader, 0, y, right, kRow);
    y += kRow;
    placeAt(m_iceberg, 0, y, unitsWide(m_iceberg) + 4, kRow);
    y += kRow + g;
    placeAt(m_timed, 0, y, unitsWide(m_timed) + 4, kRow);
    x = unitsWide(m_timed) + 4 + g;
    placeAt(m_interval, x, y, kEdit, kRow);
    placeAt(m_secondsUnit, x + kEdit + g, y, unitsWide(m_secondsUnit), kRow);
}
