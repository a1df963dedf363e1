// The parameter forms of the rule dialog headless: what each builds (the rule
// that reaches the engine) and what it shows of a stored rule, how typed text
// becomes a 32-bit field, and the refusals.

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleLine.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "TradeUI/DlgTrade/DlgGridOrder.h"
#include "TradeUI/DlgTrade/DlgLineOrder.h"
#include "TradeUI/DlgTrade/DlgOrderStrategy.h"
#include "TradeUI/DlgTrade/DlgPingPongOrder.h"
#include "TradeUI/DlgTrade/DlgSPLOrder.h"
#include "TradeUI/DlgTrade/DlgSplitOrder.h"
#include "TradeUI/DlgTrade/DlgTickOrder.h"
#include "tests/TradeUI/DlgTrade/RuleFixture.h"
#include "tests/VXCtrl/TypingSupport.h"

namespace ruleui {
namespace {

class RuleFormsTest : public RuleFixture {
protected:
    RuleFormsTest() { dlg.show(nullptr); }
    template <class Form>
    Form& form(uint32_t type) {
        auto* f = dynamic_cast<Form*>(dlg.getDlgByType(type));
        EXPECT_NE(f, nullptr);
        return *f;
    }
    static void type(RuleSpin& spin, const wchar_t* text) { spin.edit().setText(std::wstring(text)); }
    static std::wstring text(RuleSpin& spin) { return spin.edit().getText(); }

    // Every form, ping-pong and grid included.
    DlgSetOrderRuleStrategyBase dlg{nullptr, {1, 2, 3, 4, 5, 101}};
};

// Pursue: seconds typed, milliseconds kept, and shown again as seconds.
TEST_F(RuleFormsTest, PursueKeepsSecondsAsMillisecondsBothWays) {
    auto& f = form<DlgTickOrder>(2);
    f.reset();
    type(f.countEdit(), L"3");
    type(f.overTicksEdit(), L"2");
    type(f.maxTicksEdit(), L"10");
    f.priceTypeCombo().setValue(5);
    struct Case {
        const wchar_t* seconds;
        uint32_t ms;
    } cases[] = {{L"0.5", 500}, {L"1.5", 1500}, {L"0.7", 700}, {L"0.1", 100}, {L"3600", 3600000}};
    for (const Case& c : cases) {
        type(f.intervalEdit(), c.seconds);
        const auto created = f.createRule(L"p");
        ASSERT_TRUE(created.error.empty());
        auto* rule = dynamic_cast<OrderRulePursue*>(created.rule.get());
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->interval, c.ms) << c.ms;
        EXPECT_EQ(rule->count, 3u);
        EXPECT_EQ(rule->overPriceTicks, 2u);
        EXPECT_EQ(rule->maxTicks, 10u);
        EXPECT_EQ(rule->basePriceType, PriceType::Last);
    }
    // Beyond the step's one decimal, the range, empty or no number: refused, not bent.
    for (const wchar_t* bad : {L"0.01", L"5000", L"", L"x"}) {
        type(f.intervalEdit(), bad);
        const auto created = f.createRule(L"p");
        EXPECT_EQ(created.rule, nullptr) << testing::PrintToString(std::wstring(bad));
        EXPECT_NE(created.error.find(L"委托间隔"), std::wstring::npos) << testing::PrintToString(created.error);
    }
    OrderRuleRef stored = std::make_shared<OrderRulePursue>(L"q", 4, 6, 1500, PriceType::Queue, 8);
    f.loadRule(stored);
    EXPECT_EQ(text(f.intervalEdit()), L"1.5");
    EXPECT_EQ(text(f.countEdit()), L"6");
    EXPECT_EQ(text(f.overTicksEdit()), L"4");
    EXPECT_EQ(text(f.maxTicksEdit()), L"8");
    EXPECT_EQ(f.priceTypeCombo().getSelText(), L"挂单价");
}

// A price type outside the form's list leaves the combo without a selection,
// with one record.
TEST_F(RuleFormsTest, PursuePriceTypeOutsideTheListSelectsNothing) {
    auto& f = form<DlgTickOrder>(2);
    OrderRuleRef stored = std::make_shared<OrderRulePursue>(L"q", 0, 1, 500, PriceType::LimitBoard, 0);
    vxtest::AssertCounter asserts;
    f.loadRule(stored);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_FALSE(f.priceTypeCombo().hasSelection());
    f.reset();
    EXPECT_EQ(f.priceTypeCombo().getSelText(), L"对手价");
}

// Either side alone makes a rule; neither side (empty reads as 0) is refused.
TEST_F(RuleFormsTest, StopProfitLossNeedsOneSide) {
    auto& f = form<DlgSPLOrder>(5);
    struct Case {
        const wchar_t *profit, *loss;
        bool accepted;
    } cases[] = {{L"0", L"5", true}, {L"5", L"", true}, {L"", L"", false}, {L"0", L"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accepted);
        f.reset();
        EXPECT_EQ(text(f.profitEdit()), L"");
        type(f.profitEdit(), c.profit);
        type(f.lossEdit(), c.loss);
        const auto created = f.createRule(L"s");
        EXPECT_EQ(f.checkRule().empty(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(created.error.empty());
            EXPECT_NE(created.rule, nullptr);
        } else {
            EXPECT_EQ(created.error, L"请设置止盈或止损价位");
            EXPECT_EQ(created.rule, nullptr);
        }
    }
    // A side that is no value of its field is refused naming it, not read as 0.
    f.reset();
    type(f.profitEdit(), L"abc");
    type(f.lossEdit(), L"-3");
    EXPECT_EQ(f.createRule(L"s").error, L"止盈：“abc”不是有效的数字");
    type(f.profitEdit(), L"");
    EXPECT_EQ(f.createRule(L"s").error, L"止损：不能为负数");
    f.reset();
    type(f.lossEdit(), L"5");
    f.lossPriceCombo().setValue(9);
    type(f.floatEdit(), L"2");
    const OrderRuleRef made1 = f.createRule(L"s").rule;
    auto* rule = dynamic_cast<OrderRuleSPL*>(made1.get());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->profitTicks, 0u);
    EXPECT_EQ(rule->lossTicks, 5u);
    EXPECT_EQ(rule->lossPriceType, PriceType::LimitBoard);
    EXPECT_EQ(rule->profitPriceType, PriceType::Counter);
    EXPECT_EQ(rule->floatTicks, 2u);
}

// reset: "部分成交" and 1 in the three edits; the base price keeps its item.
TEST_F(RuleFormsTest, PingPongResetAndRoundTrip) {
    auto& f = form<DlgPingPongOrder>(3);
    OrderRuleRef stored =
        std::make_shared<OrderRulePingPong>(L"pp", false, OrderRulePingPong::BasePriceType::TradePrice, 4, 5, 6);
    f.loadRule(stored);
    EXPECT_TRUE(f.fullFillButton().isChecked());
    EXPECT_EQ(f.basePriceCombo().getSelText(), L"成交价");
    EXPECT_EQ(text(f.longEdit()), L"4");
    f.reset();
    EXPECT_TRUE(f.partFillButton().isChecked());
    EXPECT_EQ(text(f.longEdit()), L"1");
    EXPECT_EQ(text(f.shortEdit()), L"1");
    EXPECT_EQ(text(f.loopsEdit()), L"1");
    EXPECT_EQ(f.basePriceCombo().getSelText(), L"成交价");
    type(f.longEdit(), L"7");
    const OrderRuleRef made2 = f.createRule(L"pp2").rule;
    auto* rule = dynamic_cast<OrderRulePingPong*>(made2.get());
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(rule->onPartFill);
    EXPECT_EQ(rule->basePrice, OrderRulePingPong::BasePriceType::TradePrice);
    EXPECT_EQ(rule->longTicks, 7u);
    EXPECT_EQ(rule->shortTicks, 1u);
    EXPECT_EQ(rule->loops, 1u);
}

// The increment may be 0; the number of orders and the spacing may not.
TEST_F(RuleFormsTest, LineAcceptsZeroIncrementOnly) {
    auto& f = form<DlgLineOrder>(4);
    type(f.countEdit(), L"0");
    type(f.spacingEdit(), L"0");
    type(f.incrementEdit(), L"0");
    EXPECT_EQ(f.createRule(L"l").error, L"跟随下单：不能小于1");
    type(f.countEdit(), L"1");
    EXPECT_EQ(f.createRule(L"l").error, L"委托间隔：不能小于1");
    type(f.spacingEdit(), L"1");
    const OrderRuleRef made3 = f.createRule(L"l").rule;
    auto* rule = dynamic_cast<OrderRuleLine*>(made3.get());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->count, 1u);
    EXPECT_EQ(rule->tickStep, 1u);
    EXPECT_EQ(rule->volumeStep, 0u);
    type(f.countEdit(), L"3");
    type(f.spacingEdit(), L"2");
    type(f.incrementEdit(), L"1");
    f.modRule(rule->clone());  // a clone is also a line rule
    OrderRuleRef target = std::make_shared<OrderRuleLine>(L"l2", 9, 9, 9);
    f.modRule(target);
    auto* changed = static_cast<OrderRuleLine*>(target.get());
    EXPECT_EQ(changed->count, 3u);
    EXPECT_EQ(changed->tickStep, 2u);
    EXPECT_EQ(changed->volumeStep, 1u);
}

// Random limits typed the wrong way round are kept in order, by the rule on
// create and by the form on modify.
TEST_F(RuleFormsTest, SplitRandomLimitsAreOrdered) {
    auto& f = form<DlgSplitOrder>(1);
    f.reset();
    f.randomButton().onClicked();
    type(f.upperEdit(), L"3");
    type(f.lowerEdit(), L"8");
    auto created = f.createRule(L"r").rule;
    auto* rule = dynamic_cast<OrderRuleSplit*>(created.get());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->mode, OrderRuleSplit::kRandom);
    EXPECT_EQ(rule->a, 3u);
    EXPECT_EQ(rule->b, 8u);
    type(f.upperEdit(), L"2");
    type(f.lowerEdit(), L"9");
    f.modRule(created);
    EXPECT_EQ(rule->a, 2u);
    EXPECT_EQ(rule->b, 9u);
}

// Iceberg or interval, and the interval in milliseconds; a fixed or ratio
// modification leaves the second value alone.
TEST_F(RuleFormsTest, SplitSequenceAndSecondValue) {
    auto& f = form<DlgSplitOrder>(1);
    f.reset();
    EXPECT_TRUE(f.fixedButton().isChecked());
    EXPECT_TRUE(f.icebergButton().isChecked());
    EXPECT_EQ(text(f.intervalEdit()), L"0.5");
    type(f.fixedEdit(), L"4");
    f.intervalButton().onClicked();
    type(f.intervalEdit(), L"1.5");
    const OrderRuleRef made4 = f.createRule(L"f").rule;
    auto* rule = dynamic_cast<OrderRuleSplit*>(made4.get());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->mode, OrderRuleSplit::kFixed);
    EXPECT_EQ(rule->a, 4u);
    EXPECT_FALSE(rule->iceberg);
    EXPECT_EQ(rule->interval, 1500u);

    auto stored = std::make_shared<OrderRuleSplit>(L"rt", OrderRuleSplit::kRatio, 30);
    stored->b = 77;
    stored->interval = 2500;
    stored->iceberg = true;
    f.loadRule(stored);
    EXPECT_TRUE(f.ratioButton().isChecked());
    EXPECT_EQ(text(f.percentEdit()), L"30");
    EXPECT_EQ(text(f.intervalEdit()), L"2.5");
    EXPECT_TRUE(f.icebergButton().isChecked());
    type(f.percentEdit(), L"40");
    f.modRule(stored);
    EXPECT_EQ(stored->a, 40u);
    EXPECT_EQ(stored->b, 77u);
    EXPECT_EQ(stored->mode, OrderRuleSplit::kRatio);
}

// An opened ratio rule keeps its method: the fixed and random rows are
// disabled; create mode enables them all again on the fixed method.
TEST_F(RuleFormsTest, SplitModifyDisablesTheOtherMethods) {
    auto& f = form<DlgSplitOrder>(1);
    f.loadRule(std::make_shared<OrderRuleSplit>(L"rt", OrderRuleSplit::kRatio, 30));
    EXPECT_TRUE(f.fixedBox().isDisabled());
    EXPECT_TRUE(f.fixedButton().isDisabled());
    EXPECT_TRUE(f.randomBox().isDisabled());
    EXPECT_FALSE(f.ratioBox().isDisabled());
    f.reset();
    EXPECT_FALSE(f.fixedBox().isDisabled());
    EXPECT_FALSE(f.randomBox().isDisabled());
    EXPECT_FALSE(f.ratioBox().isDisabled());
    EXPECT_TRUE(f.fixedButton().isChecked());
}

// One-way is kept inverted as the two-way flag; base price 1 is "成交价".
TEST_F(RuleFormsTest, GridOneWayAndBasePrice) {
    auto& f = form<DlgGridOrder>(101);
    f.reset();
    EXPECT_TRUE(f.oneWayButton().isChecked());
    auto created = f.createRule(L"g").rule;
    auto* rule = dynamic_cast<GridStrategyRule*>(created.get());
    ASSERT_NE(rule, nullptr);
    EXPECT_FALSE(rule->twoWay);
    EXPECT_TRUE(rule->onPartFills);
    EXPECT_EQ(rule->longStep, 1u);
    f.twoWayButton().onClicked();
    f.loadRule(created);
    EXPECT_TRUE(f.oneWayButton().isChecked());

    OrderRuleRef stored = std::make_shared<GridStrategyRule>(L"g2", false, GridStrategyRule::kTradePrice, 3, 4, 5, false);
    f.loadRule(stored);
    EXPECT_EQ(f.basePriceCombo().getSelText(), L"成交价");
    EXPECT_TRUE(f.twoWayButton().isChecked());
    EXPECT_TRUE(f.fullFillButton().isChecked());
    f.reset();
    EXPECT_TRUE(f.partFillButton().isChecked());
    EXPECT_TRUE(f.oneWayButton().isChecked());
    EXPECT_EQ(f.basePriceCombo().getSelText(), L"委托价");
    EXPECT_EQ(text(f.longEdit()), L"1");
    EXPECT_EQ(text(f.shortEdit()), L"1");
    EXPECT_EQ(text(f.loopsEdit()), L"1");
}

// Every whole-number field of every form typed into through the key path, in
// the dialog's window: a fraction, beyond the range, a sign. The text stays as
// typed, "创建" shows the refusal naming the field and adds no rule (never the
// digits joined, cut or pulled into the range); the field's own value typed
// makes a rule that holds it.
TEST_F(RuleFormsTest, EveryCountFieldTakesTheTypedTextWholeOrRefusesIt) {
    using Pick = std::function<RuleSpin&(DlgSingleOrderRuleStrategyBase&)>;
    using Field = std::function<uint32_t(const OrderRuleRef&)>;
    struct Case {
        const char* what;
        uint32_t type;
        Pick edit;
        Field field;
        const wchar_t* name;
        const wchar_t* beyond;  // the refusal of "3000000000"
    };
    const std::vector<Case> cases = {
        {"split fixed", 1, [](auto& f) -> RuleSpin& { return static_cast<DlgSplitOrder&>(f).fixedEdit(); },
         [](const OrderRuleRef& r) { return static_cast<OrderRuleSplit&>(*r).a; }, L"固定拆单", L"不能大于99999"},
        {"pursue count", 2, [](auto& f) -> RuleSpin& { return static_cast<DlgTickOrder&>(f).countEdit(); },
         [](const OrderRuleRef& r) { return static_cast<OrderRulePursue&>(*r).count; }, L"追单次数", L"不能大于99999"},
        {"pursue over", 2, [](auto& f) -> RuleSpin& { return static_cast<DlgTickOrder&>(f).overTicksEdit(); },
         [](const OrderRuleRef& r) { return static_cast<OrderRulePursue&>(*r).overPriceTicks; }, L"超价",
         L"不能大于99999"},
        {"pursue max", 2, [](auto& f) -> RuleSpin& { return static_cast<DlgTickOrder&>(f).maxTicksEdit(); },
         [](const OrderRuleRef& r) { return static_cast<OrderRulePursue&>(*r).maxTicks; }, L"追单价差",
         L"不能大于99999"},
        {"ping-pong loops", 3, [](auto& f) -> RuleSpin& { return static_cast<DlgPingPongOrder&>(f).loopsEdit(); },
         [](const OrderRuleRef& r) { return static_cast<OrderRulePingPong&>(*r).loops; }, L"循环次数",
         L"不能大于99999"},
        {"line count", 4, [](auto& f) -> RuleSpin& { return static_cast<DlgLineOrder&>(f).countEdit(); },
         [](const OrderRuleRef& r) { return static_cast<OrderRuleLine&>(*r).count; }, L"跟随下单", L"不能大于99999"},
        {"line increment", 4, [](auto& f) -> RuleSpin& { return static_cast<DlgLineOrder&>(f).incrementEdit(); },
         [](const OrderRuleRef& r) { return static_cast<OrderRuleLine&>(*r).volumeStep; }, L"逐笔增加",
         L"不能大于99999"},
        {"stop float", 5, [](auto& f) -> RuleSpin& { return static_cast<DlgSPLOrder&>(f).floatEdit(); },
         [](const OrderRuleRef& r) { return static_cast<OrderRuleSPL&>(*r).floatTicks; }, L"浮动",
         L"不能大于2147483647"},
        {"stop profit", 5, [](auto& f) -> RuleSpin& { return static_cast<DlgSPLOrder&>(f).profitEdit(); },
         [](const OrderRuleRef& r) { return static_cast<OrderRuleSPL&>(*r).profitTicks; }, L"止盈",
         L"不能大于2147483647"},
        {"grid long", 101, [](auto& f) -> RuleSpin& { return static_cast<DlgGridOrder&>(f).longEdit(); },
         [](const OrderRuleRef& r) { return static_cast<GridStrategyRule&>(*r).longStep; }, L"多单参数",
         L"不能大于2147483647"},
        {"grid loops", 101, [](auto& f) -> RuleSpin& { return static_cast<DlgGridOrder&>(f).loopsEdit(); },
         [](const OrderRuleRef& r) { return static_cast<GridStrategyRule&>(*r).loops; }, L"循环次数",
         L"不能大于2147483647"},
    };
    VXUIBase root;
    VXWnd wnd(L"dialog", 0u, &root);
    auto* shown = root.addNewChild<DlgSetOrderRuleStrategyBase>(nullptr, std::vector<uint32_t>{1, 2, 3, 4, 5, 101});
    wnd.show(nullptr, RECT{100, 100, 750, 500}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const SIZE size = shown->getSize(0, 0);
    root.setRect({0, 0, size.cx, size.cy});
    shown->setRect({0, 0, size.cx, size.cy});
    shown->show(nullptr);
    vxtest::BoxTexts boxes(*hp);
    const auto& types = shown->types();
    for (const Case& c : cases) {
        const auto row = static_cast<int32_t>(std::find(types.begin(), types.end(), c.type) - types.begin());
        if (shown->shownForm() != shown->getDlgByType(c.type)) ASSERT_TRUE(shown->onListViewRowSelectChanging(row));
        DlgSingleOrderRuleStrategyBase& f = *shown->getDlgByType(c.type);
        f.reset();
        // The stop form refuses a rule without a side: the loss side is set.
        if (c.type == 5) static_cast<DlgSPLOrder&>(f).lossEdit().edit().setText(std::wstring(L"1"));
        VXEditNumeric& edit = c.edit(f).edit();
        const std::wstring name(c.name);
        const struct {
            const wchar_t* typed;
            std::wstring refusal;
        } bad[] = {{L"2.7", name + L"：须为整数，“2.7”不是整数"},
                   {L"3000000000", name + L"：" + c.beyond},
                   {L"-5", name + L"：不能为负数"}};
        for (const auto& b : bad) {
            SCOPED_TRACE(testing::Message() << c.what << " " << testing::PrintToString(std::wstring(b.typed)));
            if (!edit.isFocus()) ASSERT_TRUE(edit.setFocus());
            edit.selAll();
            vxtest::typeKeys(*hp, wnd.getHWND(), b.typed);
            EXPECT_EQ(edit.getText(), b.typed);
            const size_t before = rules().getRules().size();
            shown->onButtonClicked(&shown->confirmButton());
            run();
            EXPECT_EQ(boxes.take(), std::vector<std::wstring>{b.refusal});
            EXPECT_EQ(rules().getRules().size(), before);
            EXPECT_EQ(edit.getText(), b.typed);
        }
        SCOPED_TRACE(c.what);
        if (!edit.isFocus()) ASSERT_TRUE(edit.setFocus());
        edit.selAll();
        vxtest::typeKeys(*hp, wnd.getHWND(), L"7");
        const auto created = f.createRule(L"x");
        ASSERT_NE(created.rule, nullptr) << testing::PrintToString(created.error);
        EXPECT_EQ(c.field(created.rule), 7u);
    }
    wnd.destroyWnd();
}

// Rules of another class are left alone by every form, with one record each.
TEST_F(RuleFormsTest, RuleOfAnotherClassIsLeftAlone) {
    OrderRuleRef line = std::make_shared<OrderRuleLine>(L"l", 2, 3, 4);
    for (uint32_t t : {1u, 2u, 3u, 5u, 101u}) {
        SCOPED_TRACE(t);
        vxtest::AssertCounter asserts;
        dlg.getDlgByType(t)->modRule(line);
        dlg.getDlgByType(t)->loadRule(line);
        EXPECT_EQ(asserts.delta(), 2u);
    }
    auto& l = static_cast<OrderRuleLine&>(*line);
    EXPECT_EQ(l.count, 2u);
    EXPECT_EQ(l.tickStep, 3u);
    EXPECT_EQ(l.volumeStep, 4u);
}

}  // namespace
}  // namespace ruleui
