// The condition-order editor against the simulated broker: opened from the
// three-key form it carries the form's values and its presets, and 确定
// leaves a running rule whose order the broker receives once the pushed last
// price crosses the trigger; on an existing rule it pauses it while open and
// restarts it on close, writing it only when every check passed; the
// enabling rules of the protective fields, the checks and their boxes, the
// live trigger warning, the template download, and the editor's picture per
// trigger type. Boxes and the save dialog are answered by the test; the
// editor's own modal window runs only in the first case, the others drive
// the editor without one (or in a plain window for its picture).

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <minizip/unzip.h>
#include <pugixml.hpp>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "TradeUI/DlgTrade/DlgCondition.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "tests/TradeUI/DlgReport/ConditionFixture.h"
#include "tests/TradeUI/DlgTrade/PushedLast.h"
#include "tests/TradeUI/DlgTrade/e2e/OrderUISimTest.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/TypingSupport.h"

namespace vxtest {
namespace {

class ConditionEditorSimTest : public OrderUISimTest {
protected:
    void SetUp() override {
        OrderUISimTest::SetUp();
        emptyConditionRules();
        a = ready(2, "u1");
        makeTradable();
        local = &attachStore();
        // A box no case expects is recorded and closed, never left waiting.
        boxes->answer({});
    }
    void TearDown() override {
        setFileDialogRunner(nullptr);
        for (const ConditionRuleRef& r : ConditionRules::getInstance().getRules())
            if (r->getState() == ConditionRule::kRunning) r->pause(3);
        emptyConditionRules();
        a->stop();
        EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
        a->clearOrders();
        a.reset();
        OrderUISimTest::TearDown();
    }
    SelAccGroupKey accountKey() const { return SelAccGroupKey(SelAccGroupKeyView::kAccount, a->getID()); }
    // A new editor as the form opens it: 2 lots of `code` at the counter price.
    std::unique_ptr<DlgCondition> newEditor(const char* code = "rb2410") {
        return std::make_unique<DlgCondition>(accountKey(), key(code), '1', 2, 0.0, CmbPriceBase::kCounter);
    }
    // A price rule registered and running: buy 2 rb2410 at 3500 to open once
    // the last price reaches 1e6 (never, here).
    ConditionRuleRef runningRule() {
        auto rule = conditiontest::limitBuy(a->getID(), key("rb2410"), ConditionRule::kTriggerPrice);
        rule->triggerCount = 1;
        rule->triggerPrice = 1e6;
        EXPECT_EQ(ConditionRules::getInstance().addRule(rule, 3314, true), L"");
        return rule;
    }
    // Types into a spin edit as the user does: the edit tells its owner.
    static void type(VXSpinEditBase& spin, VXEditNumeric& edit, const wchar_t* text) {
        edit.setText(text);
        spin.onSpinChanged();
    }
    static void typeTrigger(DlgCondition& dlg, const wchar_t* text) {
        type(dlg.triggerPriceEdit(), dlg.triggerPriceEdit().edit(), text);
    }
    static void push(double last) { pushLastPrice(key("rb2410"), last); }
    // Writes what the editor holds into a scratch rule of the account.
    std::optional<std::shared_ptr<ConditionRule>> written(DlgCondition& dlg) {
        auto rule = std::make_shared<ConditionRule>(accountKey());
        if (!dlg.toConditionRule(*rule)) return std::nullopt;
        return rule;
    }

    std::shared_ptr<Account> a;
    LocalData* local = nullptr;
};

// The main path: the form's "条件单" button opens the editor modal with the
// account's name, the form's instrument, volume and typed price and the
// presets; a trigger price typed and 确定 leave one running rule with those
// fields, queued for saving, and the broker receives its order when the
// pushed last price reaches the trigger.
TEST_F(ConditionEditorSimTest, FormOpensTheEditorAndTheConfirmedRuleSendsOnTheTrigger) {
    DlgTradeThree frame;
    frame.setRect({0, 0, 900, 380});
    chooseRb2410(frame, a);
    ASSERT_TRUE(frame.isTradable());
    DlgSubTradeThree& form = frame.subPanel();
    form.volumeEdit().setInt(3);
    form.priceCombo().setTypedPrice(3510);
    ASSERT_FALSE(form.conditionButton().isDisabled());

    struct Shown {
        std::wstring code, price, volume, validity, triggerType, compare, count;
        bool buy = false, open = false, priceTrigger = false;
        int32_t hour = -1, minute = -1, second = -1;
    } shown;
    boxes->onBox = [&](VXWnd& box) {
        auto* dlg = dynamic_cast<DlgCondition*>(box.getRoot());
        if (!dlg) return;
        shown.code = dlg->codeCombo().edit().getText();
        shown.price = dlg->priceCombo().edit().getText();
        shown.volume = dlg->volumeEdit().edit().getText();
        shown.validity = dlg->validityCombo().getSelText();
        shown.triggerType = dlg->triggerPriceTypeCombo().getSelText();
        shown.compare = dlg->compareCombo().getSelText();
        shown.count = dlg->countEdit().edit().getText();
        shown.buy = dlg->buyRadio().isChecked();
        shown.open = dlg->openRadio().isChecked();
        shown.priceTrigger = dlg->priceTriggerRadio().isChecked();
        shown.hour = static_cast<int32_t>(dlg->timeEdit().hour.getValue());
        shown.minute = static_cast<int32_t>(dlg->timeEdit().minute.getValue());
        shown.second = static_cast<int32_t>(dlg->timeEdit().second.getValue());
        typeTrigger(*dlg, L"3505");
    };
    boxes->answer({L"确定"});
    form.onButtonClicked(&form.conditionButton());

    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].title, L"条件单设置 - " + a->getShowName());
    EXPECT_EQ(shown.code, L"rb2410");
    EXPECT_EQ(shown.price.substr(0, 4), L"3510");
    EXPECT_EQ(shown.volume, L"3");
    EXPECT_EQ(shown.validity, L"当日有效");
    EXPECT_EQ(shown.triggerType, L"最新价");
    EXPECT_EQ(shown.compare, L">=");
    EXPECT_EQ(shown.count, L"1");
    EXPECT_TRUE(shown.buy && shown.open && shown.priceTrigger);
    EXPECT_EQ(shown.hour * 10000 + shown.minute * 100 + shown.second, 145500);

    const std::vector<ConditionRuleRef> rules = ConditionRules::getInstance().getRules();
    ASSERT_EQ(rules.size(), 1u);
    const ConditionRuleRef rule = rules[0];
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    EXPECT_EQ(rule->getLastLogType(), kLogUserConditionAdd);
    local->saveAll();
    EXPECT_EQ(local->getMaxID(("SELECT COUNT(*) FROM CONDITIONS_v1 WHERE ID = " + std::to_string(rule->getID()) +
                               " AND DELETED = 0 AND FINISHED = 0;")
                                  .c_str(),
                              -1),
              1);
    EXPECT_EQ(rule->codeKey, key("rb2410"));
    EXPECT_EQ(rule->priceType, ConditionRule::kPriceTypeLimit);
    EXPECT_EQ(rule->price, 3510);
    EXPECT_EQ(rule->volume, 3u);
    EXPECT_EQ(rule->hedge, '1');
    EXPECT_EQ(rule->direction, '0');
    EXPECT_EQ(rule->offset, '0');
    EXPECT_EQ(rule->triggerType, ConditionRule::kTriggerPrice);
    EXPECT_EQ(rule->triggerPriceType, 5);
    EXPECT_EQ(rule->compareType, ConditionRule::kGreaterEqual);
    EXPECT_EQ(rule->triggerCount, 1u);
    EXPECT_EQ(rule->triggerPrice, 3505);

    const size_t before = front.broker().orders().size();
    push(3504);
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning) << "below the trigger";
    push(3506);
    ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == before + 1; }, ms(20000)));
    const CTP_677::CThostFtdcOrderField sent = front.broker().orders().back();
    EXPECT_STREQ(sent.InstrumentID, "rb2410");
    EXPECT_EQ(sent.Direction, '0');
    EXPECT_EQ(sent.VolumeTotalOriginal, 3);
    EXPECT_EQ(sent.LimitPrice, 3510);
    frame.setGroupSelAccGroup(SelAccGroup());
}

// Modify mode pauses a running rule while the editor lives (stored, it stays
// running). 取消 restarts it unchanged; 确定 writes the fields, stores the
// rule at once and restarts it; a rule that was paused when opened stays
// paused whatever the user does.
TEST_F(ConditionEditorSimTest, ModifyPausesAndRestartsOnlyWhatWasRunning) {
    struct Case {
        const char* name;
        bool pausedBefore;
        bool confirm;
        uint32_t volume;        // the rule's volume afterwards
        uint8_t stateAfter;
    };
    const Case cases[] = {
        {"running, cancelled", false, false, 2, ConditionRule::kRunning},
        {"running, confirmed", false, true, 7, ConditionRule::kRunning},
        {"paused, confirmed", true, true, 7, ConditionRule::kPaused},
        {"paused, cancelled", true, false, 2, ConditionRule::kPaused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConditionRuleRef rule = runningRule();
        if (c.pausedBefore) rule->pause(3);
        {
            DlgCondition dlg(rule);
            EXPECT_EQ(rule->getState(), ConditionRule::kPaused) << "paused while open";
            EXPECT_EQ(dlg.volumeEdit().edit().getText(), L"2");
            EXPECT_EQ(dlg.triggerPriceEdit().edit().getValue(), 1e6);
            dlg.volumeEdit().edit().setText(L"7");
            local->saveAll();
            if (c.confirm) {
                dlg.onButtonClicked(&dlg.okButton());
                const auto stored = local->loadConditions(
                    [](int32_t day, const JDoc& doc) { return ConditionRule::load(doc.root(), static_cast<uint32_t>(day)); });
                const auto it = std::find_if(stored.begin(), stored.end(),
                                             [&](const ConditionRuleRef& r) { return r && r->getID() == rule->getID(); });
                ASSERT_NE(it, stored.end()) << "stored at once";
                EXPECT_EQ((*it)->volume, 7u);
                EXPECT_EQ((*it)->getLeftState(), c.pausedBefore ? ConditionRule::kPaused : ConditionRule::kRunning);
            } else {
                dlg.onButtonClicked(&dlg.cancelButton());
            }
            EXPECT_EQ(rule->getState(), ConditionRule::kPaused) << "still open";
            dlg.onWndClosed(c.confirm ? 2 : 4);
            EXPECT_TRUE(boxes->seen.empty());
        }
        EXPECT_EQ(rule->volume, c.volume);
        EXPECT_EQ(rule->getState(), c.stateAfter);
        rule->pause(3);
        ConditionRules::getInstance().delRule(rule);
    }
}

// A failed 确定 in modify mode changes nothing of the rule: the order fields
// the user had changed stay out of it, and the close restarts it as it was.
// An editor torn down without its window closing restarts the rule too.
TEST_F(ConditionEditorSimTest, RefusedModifyLeavesTheRuleWholeAndTeardownRestartsIt) {
    const ConditionRuleRef rule = runningRule();
    {
        DlgCondition dlg(rule);
        dlg.volumeEdit().edit().setText(L"9");
        dlg.sellRadio().onClicked();
        typeTrigger(dlg, L"");
        boxes->answer({L"确定"});
        dlg.onButtonClicked(&dlg.okButton());
        ASSERT_EQ(boxes->seen.size(), 1u);
        EXPECT_EQ(boxes->seen[0].text, L"请指定条件价格");
        EXPECT_EQ(rule->volume, 2u);
        EXPECT_EQ(rule->direction, '0');
        EXPECT_EQ(rule->triggerPrice, 1e6);
        EXPECT_EQ(rule->getState(), ConditionRule::kPaused);
    }
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning) << "the destructor restarts it";
    EXPECT_EQ(rule->getLastLogType(), kLogUserConditionModify);

}

// Gone while its modify editor holds it paused: deleted from the report,
// released by hand there (a paused rule may be), or started again there and
// triggered by the pushed last price. 确定 then says why and writes nothing
// into the rule; the close restarts nothing. A fired rule's order reaches the
// broker once, a deleted rule's never.
TEST_F(ConditionEditorSimTest, RuleGoneWhileItsEditorIsOpenIsNotWritten) {
    const struct {
        const char* name;
        std::function<void(const ConditionRuleRef&)> remove;
        const wchar_t* box;
        size_t sent;
    } cases[] = {
        {"deleted",
         [](const ConditionRuleRef& r) { ConditionRules::getInstance().delRule(r); },
         L"条件单已删除", 0},
        {"released by hand", [](const ConditionRuleRef& r) { EXPECT_TRUE(r->orderNow()); }, L"条件单已触发", 1},
        {"restarted, then the quote crosses",
         [](const ConditionRuleRef& r) {
             EXPECT_EQ(r->start(kLogUserConditionModify), L"");
             push(3506);
         },
         L"条件单已触发", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        push(3500);
        auto rule = conditiontest::limitBuy(a->getID(), key("rb2410"), ConditionRule::kTriggerPrice);
        rule->triggerCount = 1;
        rule->triggerPrice = 3505;
        ASSERT_EQ(ConditionRules::getInstance().addRule(rule, kLogUserConditionAdd, true), L"");
        const size_t before = front.broker().orders().size();
        {
            DlgCondition dlg(rule);
            ASSERT_EQ(rule->getState(), ConditionRule::kPaused);
            dlg.volumeEdit().edit().setText(L"9");
            c.remove(rule);
            ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == before + c.sent; }, ms(20000)));
            boxes->seen.clear();
            boxes->answer({L"确定"});
            dlg.onButtonClicked(&dlg.okButton());
            ASSERT_EQ(boxes->seen.size(), 1u);
            EXPECT_EQ(boxes->seen[0].text, c.box);
            dlg.onWndClosed(4);
        }
        EXPECT_EQ(rule->volume, 2u);
        EXPECT_NE(rule->getState(), ConditionRule::kRunning);
        EXPECT_EQ(front.broker().orders().size(), before + c.sent) << "sent once at most";
        if (c.sent) {
            EXPECT_EQ(rule->getState(), ConditionRule::kStopped);
            EXPECT_EQ(front.broker().orders().back().VolumeTotalOriginal, 2);
        }
    }
}

// The account logs out while a new order is being entered. A condition
// order lives in the terminal, not at the broker: 确定 still registers it
// running for the account. Fired while the account is still out, it sends
// nothing and ends failed with its reason, never as placed.
TEST_F(ConditionEditorSimTest, AccountLoggingOutMidEntry) {
    auto dlg = newEditor();
    typeTrigger(*dlg, L"3505");
    a->stop();
    ASSERT_TRUE(eventually([&] { return !a->isLogined(); }));
    const size_t before = front.broker().orders().size();
    boxes->answer({L"确定"});
    dlg->onButtonClicked(&dlg->okButton());
    EXPECT_TRUE(boxes->seen.empty());
    const ConditionRuleRef rule = dlg->addedRule();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    EXPECT_EQ(dlg->title(), L"条件单设置 - " + a->getShowName());

    push(3500);
    push(3506);
    ASSERT_TRUE(eventually([&] { return rule->getState() == ConditionRule::kStopped; }, ms(20000)));
    EXPECT_EQ(rule->getOrderResult(), ConditionRule::kResultFailed);
    EXPECT_FALSE(rule->getMessage().empty());
    EXPECT_EQ(front.broker().orders().size(), before);
}

// The protective fields: 平仓 disables them and writes them as zero at the
// counter price; 开仓 with both distances empty or 0 writes the same; the
// trailing edit is usable only while the stop-loss edit holds a non-zero
// number, and emptying the stop-loss empties it.
TEST_F(ConditionEditorSimTest, ProtectiveFieldsFollowTheOffsetAndTheStopLoss) {
    auto dlg = newEditor();
    typeTrigger(*dlg, L"1000000");
    EXPECT_TRUE(dlg->trailingEdit().isDisabled()) << "no stop-loss yet";
    type(dlg->stopLossEdit(), dlg->stopLossEdit().edit(), L"3");
    EXPECT_FALSE(dlg->trailingEdit().isDisabled());
    dlg->trailingEdit().edit().setText(L"2");
    dlg->takeProfitEdit().edit().setText(L"5");
    dlg->takeProfitTypeCombo().setValue(5);
    dlg->stopLossTypeCombo().setValue(9);
    auto open = written(*dlg);
    ASSERT_TRUE(open);
    EXPECT_EQ((*open)->takeProfit, 5u);
    EXPECT_EQ((*open)->stopLoss, 3u);
    EXPECT_EQ((*open)->stopLossFloat, 2u);
    EXPECT_EQ((*open)->takeProfitPriceType, 5);
    EXPECT_EQ((*open)->stopLossPriceType, 9);

    type(dlg->stopLossEdit(), dlg->stopLossEdit().edit(), L"");
    EXPECT_TRUE(dlg->trailingEdit().isDisabled());
    EXPECT_EQ(dlg->trailingEdit().edit().getText(), L"");

    // 开仓 with both distances empty or 0.
    for (const wchar_t* tp : {L"", L"0"}) {
        dlg->takeProfitEdit().edit().setText(tp);
        type(dlg->stopLossEdit(), dlg->stopLossEdit().edit(), tp);
        auto none = written(*dlg);
        ASSERT_TRUE(none);
        EXPECT_EQ((*none)->takeProfit + (*none)->stopLoss + (*none)->stopLossFloat, 0u);
        EXPECT_EQ((*none)->takeProfitPriceType, 2);
        EXPECT_EQ((*none)->stopLossPriceType, 2);
    }

    dlg->takeProfitEdit().edit().setText(L"5");
    type(dlg->stopLossEdit(), dlg->stopLossEdit().edit(), L"3");
    dlg->closeRadio().onClicked();
    for (VXUIBase* v : {static_cast<VXUIBase*>(&dlg->takeProfitEdit()), static_cast<VXUIBase*>(&dlg->stopLossEdit()),
                        static_cast<VXUIBase*>(&dlg->trailingEdit()), static_cast<VXUIBase*>(&dlg->takeProfitTypeCombo()),
                        static_cast<VXUIBase*>(&dlg->stopLossTypeCombo())})
        EXPECT_TRUE(v->isDisabled());
    EXPECT_FALSE(dlg->closeTodayBox().isHidden()) << "SHFE keeps today's positions apart";
    auto close = written(*dlg);
    ASSERT_TRUE(close);
    EXPECT_EQ((*close)->offset, '1');
    EXPECT_EQ((*close)->takeProfit + (*close)->stopLoss + (*close)->stopLossFloat, 0u);
    EXPECT_EQ((*close)->takeProfitPriceType, 2);
    EXPECT_EQ((*close)->stopLossPriceType, 2);
    EXPECT_EQ((*close)->rulePackage.getCloseType(), RulePackage::kCloseYesterdayFirst) << "not ticked: inverted";
    dlg->closeTodayBox().setChecked(true);
    EXPECT_EQ((*written(*dlg))->rulePackage.getCloseType(), RulePackage::kCloseTodayFirst);

    dlg->openRadio().onClicked();
    EXPECT_TRUE(dlg->closeTodayBox().isHidden());
    EXPECT_FALSE(dlg->stopLossEdit().isDisabled());

    // CFFEX keeps no today's positions apart: no 平今优先 with 平仓.
    auto ifDlg = newEditor("IF2406");
    ifDlg->closeRadio().onClicked();
    EXPECT_TRUE(ifDlg->closeTodayBox().isHidden());
}

// The checks of 确定, in their order, each with its box, and what passes.
TEST_F(ConditionEditorSimTest, ChecksRefuseWithTheirBoxes) {
    struct Case {
        const char* name;
        const char* code;
        const wchar_t* price;    // typed into the price combo; null: the form's 对手价
        const wchar_t* trigger;
        std::vector<std::wstring> answers;
        std::wstring box;        // the first box's text, empty for none
        bool ok;
    };
    const Case cases[] = {
        {"counter price passes the tick check", "IF2406", nullptr, L"3500", {}, L"", true},
        {"on the tick", "IF2406", L"3500.2", L"3500", {}, L"", true},
        {"off the tick, refused", "IF2406", L"3500.3", L"3500", {L"否"}, L"价格不合法，是否继续", false},
        {"off the tick, accepted", "IF2406", L"3500.3", L"3500", {L"是"}, L"价格不合法，是否继续", true},
        {"empty price", "rb2410", L"", L"3500", {L"确定"}, L"请输入正确的下单价格", false},
        {"no trigger price", "rb2410", L"3500", L"", {L"确定"}, L"请指定条件价格", false},
        {"trigger price beyond the valid range", "rb2410", L"3500", L"12345678901234567890", {L"确定"},
         L"请指定条件价格", false},
        {"a negative trigger price", "rb2410", L"3500", L"-3500", {L"确定"}, L"触发价格：不能为负数", false},
        {"a trigger price finer than the tick", "rb2410", L"3500", L"3500.5", {L"确定"},
         L"触发价格：须为整数，“3500.5”不是整数", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = newEditor(c.code);
        if (c.price) {
            dlg->priceCombo().onEditBeforeChange();
            dlg->priceCombo().edit().setText(c.price);
        }
        typeTrigger(*dlg, c.trigger);
        boxes->seen.clear();
        boxes->answer(c.answers);
        EXPECT_EQ(written(*dlg).has_value(), c.ok);
        EXPECT_EQ(boxes->seen.empty() ? L"" : boxes->seen[0].text, c.box);
        EXPECT_EQ(boxes->left(), 0u);
    }

}

// Volume, count and distances typed through the keys are taken as typed or
// refused with the box that names the field: an 11-digit volume is not capped to
// 2147483647 lots (whose order would only fail at the trigger), "2.7" is neither
// 27 nor 2, and an empty volume is not 1.
TEST_F(ConditionEditorSimTest, TypedVolumesAreTakenAsTypedOrRefused) {
    using Spin = std::function<RuleSpin&(DlgCondition&)>;
    const Spin volume = [](DlgCondition& d) -> RuleSpin& { return d.volumeEdit(); };
    const Spin count = [](DlgCondition& d) -> RuleSpin& { return d.countEdit(); };
    const Spin stopLoss = [](DlgCondition& d) -> RuleSpin& { return d.stopLossEdit(); };
    struct Case {
        const char* name;
        Spin spin;
        const wchar_t* typed;
        std::wstring box;  // empty: written
    } cases[] = {
        {"11 digits", volume, L"99999999999", L"数量：不能大于2147483647"},
        {"a fraction", volume, L"2.7", L"数量：须为整数，“2.7”不是整数"},
        {"empty", volume, L"", L"请输入数量"},
        {"the most", volume, L"2147483647", L""},
        {"a count beyond 32 bits", count, L"99999999999", L"触发次数：不能大于2147483647"},
        {"a stop-loss fraction", stopLoss, L"1.5", L"止损价位：须为整数，“1.5”不是整数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = newEditor();
        VXWnd wnd(L"condition", 0u, dlg.get());
        wnd.show(nullptr, RECT{0, 0, DlgCondition::kWidth, DlgCondition::kHeight}, 0);
        typeTrigger(*dlg, L"3500");
        VXEditNumeric& edit = c.spin(*dlg).edit();
        ASSERT_TRUE(edit.setFocus());
        edit.selAll();
        vxtest::typeKeys(*hp, wnd.getHWND(), c.typed);
        if (*c.typed == 0) vxtest::typeKey(*hp, wnd.getHWND(), 0xff08 /* BackSpace */);
        EXPECT_EQ(edit.getText(), c.typed);
        boxes->seen.clear();
        boxes->answer(c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"确定"});
        auto rule = written(*dlg);
        EXPECT_EQ(rule.has_value(), c.box.empty());
        EXPECT_EQ(boxes->seen.empty() ? L"" : boxes->seen[0].text, c.box);
        if (rule && c.spin(*dlg).edit().fieldName() == L"数量") EXPECT_EQ((*rule)->volume, 2147483647u);
        EXPECT_EQ(edit.getText(), c.typed);  // the refused text stays as typed
        wnd.destroyWnd();
    }
}

// A code typed over rb2410 in "合约" and not taken from the list, then a click
// on 确定: the press takes the focus from the field, which puts rb2410 back,
// before the click acts; the trader saw the typed code, so no rule is
// registered and the box says why. Once the field names rb2410 again the
// editor writes it.
TEST_F(ConditionEditorSimTest, ACodeTypedButNotChosenRegistersNothing) {
    for (const wchar_t* typed : {L"rb24", L"IF2406"}) {
        SCOPED_TRACE(to_utf8String(typed));
        auto dlg = newEditor();
        VXWnd wnd(L"condition", 0u, dlg.get());
        wnd.show(nullptr, RECT{0, 0, DlgCondition::kWidth, DlgCondition::kHeight}, 0);
        typeTrigger(*dlg, L"1000000");
        VXEdit& field = dlg->codeCombo().edit();
        ASSERT_TRUE(field.setFocus());
        field.selAll();
        vxtest::typeKeys(*hp, wnd.getHWND(), typed);
        boxes->seen.clear();
        boxes->answer({L"确定"});
        const RECT r = dlg->okButton().getRect();
        clickAt(*hp, wnd.getHWND(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        hp->dispatchPending();
        EXPECT_EQ(field.getText(), L"rb2410") << "the field's own code is back";
        ASSERT_EQ(boxes->seen.size(), 1u);
        EXPECT_EQ(boxes->seen[0].text, L"请输入合约");
        EXPECT_TRUE(ConditionRules::getInstance().getRules().empty());
        boxes->seen.clear();
        auto rule = written(*dlg);
        ASSERT_TRUE(rule) << "told once: the field shows rb2410 again";
        EXPECT_EQ((*rule)->codeKey, key("rb2410"));
        wnd.destroyWnd();
    }
}

// Each trigger radio writes its type; the time trigger at 9:05:30 writes
// 90530 and leaves the price-trigger fields as they were.
TEST_F(ConditionEditorSimTest, TriggerRadiosWriteTheirTypes) {
    auto dlg = newEditor();
    const std::pair<DlgCondition::Radio*, uint8_t> radios[] = {
        {&dlg->priceTriggerRadio(), ConditionRule::kTriggerPrice},
        {&dlg->openTriggerRadio(), ConditionRule::kTriggerOpen},
        {&dlg->timeTriggerRadio(), ConditionRule::kTriggerTime},
        {&dlg->preOrderRadio(), ConditionRule::kTriggerPreOrder},
        {&dlg->auctionTriggerRadio(), ConditionRule::kTriggerCallAuction},
        {&dlg->continuousTriggerRadio(), ConditionRule::kTriggerContinuous},
    };
    typeTrigger(*dlg, L"3500");
    for (const auto& [radio, type] : radios) {
        radio->onClicked();
        auto rule = written(*dlg);
        ASSERT_TRUE(rule);
        EXPECT_EQ((*rule)->triggerType, type);
    }
    dlg->timeTriggerRadio().onClicked();
    dlg->timeEdit().setTime(90530);
    typeTrigger(*dlg, L"");  // not needed by a time trigger
    auto rule = written(*dlg);
    ASSERT_TRUE(rule);
    EXPECT_EQ((*rule)->triggerTime, 90530u);
    EXPECT_FALSE(isValidNumber((*rule)->triggerPrice));
}

// The live warning: last price 3520, 最新价 ">=" 3500 holds already; raising
// the trigger above the last price takes it away; "<=" follows the other way.
TEST_F(ConditionEditorSimTest, WarningShowsWhileTheTriggerAlreadyHolds) {
    auto dlg = newEditor();  // watches rb2410 from now on
    push(3520);
    typeTrigger(*dlg, L"3500");
    EXPECT_EQ(dlg->warningText(), L"当前最新价3520.00 >= 触发价3500，设置后会立即触发");
    typeTrigger(*dlg, L"3521");
    EXPECT_EQ(dlg->warningText(), L"");
    dlg->compareCombo().selectRow(1);
    EXPECT_EQ(dlg->warningText(), L"当前最新价3520.00 <= 触发价3521，设置后会立即触发");
    push(3530);
    dlg->onUserWndMsg(kMsgQuotesUpdated, nullptr);
    EXPECT_EQ(dlg->warningText(), L"") << "follows the quotes";
}

// An account group is refused in both modes.
TEST_F(ConditionEditorSimTest, GroupIsRefusedInBothModes) {
    const SelAccGroupKey group(SelAccGroupKeyView::kGroup, 77);
    auto groupRule = std::make_shared<ConditionRule>(group);
    groupRule->codeKey = key("rb2410");
    groupRule->triggerType = ConditionRule::kTriggerPreOrder;
    std::unique_ptr<DlgCondition> editors[2];
    editors[0] = std::make_unique<DlgCondition>(group, key("rb2410"), '1', 1, 0.0, CmbPriceBase::kCounter);
    editors[1] = std::make_unique<DlgCondition>(groupRule);
    for (auto& dlg : editors) {
        typeTrigger(*dlg, L"3500");
        boxes->seen.clear();
        boxes->answer({L"确定"});
        dlg->onButtonClicked(&dlg->okButton());
        ASSERT_EQ(boxes->seen.size(), 1u);
        EXPECT_EQ(boxes->seen[0].text, L"组不支持条件单");
    }
    EXPECT_TRUE(ConditionRules::getInstance().getRules().empty());
}

// The template download: ".xlsx" given to a name without one and put in
// place of another extension; the copy equals the Res workbook, whose first
// sheet's header row holds the import's columns. A different file at the
// adjusted name is overwritten only when the user agrees; a missing source
// says "下载失败".
TEST_F(ConditionEditorSimTest, TemplateDownloadCopiesTheWorkbook) {
    EXPECT_EQ(DlgCondition::templateTarget(L"/tmp/a/模板"), L"/tmp/a/模板.xlsx");
    EXPECT_EQ(DlgCondition::templateTarget(L"/tmp/a/模板.csv"), L"/tmp/a/模板.xlsx");
    EXPECT_EQ(DlgCondition::templateTarget(L"/tmp/a.b/模板"), L"/tmp/a.b/模板.xlsx");

    TempDir dir;
    std::wstring answer;
    std::vector<FileDialogRequest> requests;
    setFileDialogRunner([&](const FileDialogRequest& r) -> std::optional<std::wstring> {
        requests.push_back(r);
        return answer;
    });
    auto dlg = newEditor();
    answer = to_wideFromUtf8((dir / "mine").string());
    boxes->answer({});
    dlg->onButtonClicked(&dlg->templateButton());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, L"下载条件单模版");
    EXPECT_EQ(requests[0].name, L"条件单模版.xlsx");
    const std::filesystem::path copy = dir / "mine.xlsx";
    const std::filesystem::path source =
        std::filesystem::path(to_utf8String(PathConfig::getInstance().dirResW())) / "条件单模版.xlsx";
    ASSERT_TRUE(std::filesystem::exists(copy));
    auto bytes = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(copy), bytes(source));
    EXPECT_TRUE(boxes->seen.empty());

    // The header row, read back through the zip and the sheet's XML.
    unzFile zip = unzOpen(copy.string().c_str());
    ASSERT_TRUE(zip);
    auto member = [&](const char* name) {
        std::string out;
        if (unzLocateFile(zip, name, 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) return out;
        char buf[4096];
        for (int n; (n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        unzCloseCurrentFile(zip);
        return out;
    };
    const std::string sheetXml = member("xl/worksheets/sheet1.xml"), stringsXml = member("xl/sharedStrings.xml");
    unzClose(zip);
    pugi::xml_document sheet, strings;
    ASSERT_TRUE(sheet.load_string(sheetXml.c_str()));
    ASSERT_TRUE(strings.load_string(stringsXml.c_str()));
    std::vector<std::string> shared;
    for (pugi::xml_node si : strings.child("sst").children("si")) shared.push_back(si.child_value("t"));
    std::vector<std::string> header;
    for (pugi::xml_node cell : sheet.child("worksheet").child("sheetData").find_child_by_attribute("row", "r", "1"))
        header.push_back(shared.at(std::stoul(cell.child_value("v"))));
    const std::vector<std::string> expected = {
        "用户ID",   "账号",       "合约代码",     "平今优先",     "价格",     "数量",     "买卖",
        "开平",     "投保",       "条件类型",     "触发价格类型", "触发比较方式", "触发价格", "触发次数",
        "触发时间", "止盈价位",   "止盈委托价",   "止损价位",     "止损委托价", "止损浮动", "有效期",
    };
    EXPECT_EQ(header, expected);

    // "other" exists beside the name chosen: kept when the user refuses.
    std::ofstream(dir / "other.xlsx") << "mine";
    answer = to_wideFromUtf8((dir / "other").string());
    boxes->answer({L"否"});
    dlg->onButtonClicked(&dlg->templateButton());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(bytes(dir / "other.xlsx"), "mine");
    boxes->seen.clear();
    boxes->answer({L"是"});
    dlg->onButtonClicked(&dlg->templateButton());
    EXPECT_EQ(bytes(dir / "other.xlsx"), bytes(source));
    // The name the dialog confirmed itself is overwritten without a question.
    boxes->seen.clear();
    answer = to_wideFromUtf8((dir / "mine.xlsx").string());
    boxes->answer({});
    dlg->onButtonClicked(&dlg->templateButton());
    EXPECT_TRUE(boxes->seen.empty());

    // No template in Res.
    std::filesystem::path moved = source;
    moved += ".away";
    std::filesystem::rename(source, moved);
    boxes->answer({L"确定"});
    dlg->onButtonClicked(&dlg->templateButton());
    std::filesystem::rename(moved, source);
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, L"下载失败");
}

}  // namespace
}  // namespace vxtest

namespace vxtest {
namespace {

class ConditionEditorPictureTest : public ConditionEditorSimTest,
                                   public ::testing::WithParamInterface<std::tuple<uint32_t, int>> {};

// The editor with each trigger type selected, at 96 and 144 DPI, against
// tests/TradeUI/DlgTrade/golden (VX_UPDATE_GOLDEN=1 rewrites them): a sell to
// close with its trigger fields, the warning line showing for the price
// trigger.
TEST_P(ConditionEditorPictureTest, MatchesTheReference) {
    const auto [dpi, trigger] = GetParam();
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    MainThemes::release(theme);
    MainThemes::load(theme, "/nonexistent/Themes.json");
    auto dlg = newEditor();
    push(3520);
    VXWnd wnd(L"condition", 0u, dlg.get());
    const SIZE size = dlg->getSize(0, 0);
    wnd.show(nullptr, RECT{0, 0, size.cx * static_cast<int>(dpi) / 96, size.cy * static_cast<int>(dpi) / 96}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const float s = wnd.getScaleX();
    dlg->setRect({0, 0, static_cast<int>(DlgCondition::kWidth * s), static_cast<int>(DlgCondition::kHeight * s)});
    dlg->sellRadio().onClicked();
    dlg->closeRadio().onClicked();
    typeTrigger(*dlg, L"3500");
    DlgCondition::Radio* radios[] = {&dlg->priceTriggerRadio(), &dlg->openTriggerRadio(), &dlg->timeTriggerRadio(),
                                     &dlg->preOrderRadio(),     &dlg->auctionTriggerRadio(),
                                     &dlg->continuousTriggerRadio()};
    radios[trigger - 1]->onClicked();
    dlg->onSize();
    dlg->repaint();
    hp->dispatchPending();
    EXPECT_TRUE(matchesGolden(hp->surface(wnd.getHWND()),
                              "condition-editor-" + std::to_string(trigger) + "-" + std::to_string(dpi), 8));
    wnd.destroyWnd();
    hp->dispatchPending();
}

INSTANTIATE_TEST_SUITE_P(Triggers, ConditionEditorPictureTest,
                         ::testing::Combine(::testing::Values(96u, 144u), ::testing::Range(1, 7)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "dpiTrigger" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace vxtest
