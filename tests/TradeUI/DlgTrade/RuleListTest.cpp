// The rule list, its managers and the create/modify dialog headless over the
// real OrderRules and its store: one tick per rule type, the proposed names,
// modify mode, lists of different variants showing one set of rules, deletion
// here and elsewhere, the lock with its layout keys across a reload, and
// templates changed while an order carries their copies.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/Logs.h"
#include "Trade/VXTrade/Strategy/OrderRuleLine.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "TradeUI/DlgTrade/DlgSPLOrder.h"
#include "TradeUI/DlgTrade/DlgSplitOrder.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/TradeUI/DlgTrade/RuleFixture.h"

namespace ruleui {
namespace {

using vxtest::BoxRecorder;

class RuleListTest : public RuleFixture {
protected:
    static std::vector<OrderRuleRef> rows(DlgRuleListBase& list) {
        std::vector<OrderRuleRef> out;
        for (int32_t r = 0, n = list.getRowCount(); r < n; ++r) out.push_back(list.getRule(r));
        return out;
    }
    static int32_t rowOf(DlgRuleListBase& list, const OrderRuleRef& rule) {
        for (int32_t r = 0, n = list.getRowCount(); r < n; ++r)
            if (list.getRule(r) == rule) return r;
        return -1;
    }
    static std::string layoutOf(VXUIBase& view) {
        JDocMut out;
        out.create();
        view.saveLayout(out);
        return JsonText(out).text();
    }
    static void loadLayoutText(VXUIBase& view, const std::string& text) {
        JDoc doc(text.data(), text.size());
        view.loadLayout(JObj(doc.root()));
    }
    static void confirm(DlgSetOrderRuleStrategyBase& dlg) { dlg.onButtonClicked(&dlg.confirmButton()); }

    BoxRecorder boxes{*hp};
};

// At most one rule of each type is ticked; the ticked rule's click unticks it.
TEST_F(RuleListTest, OneTickPerRuleType) {
    const auto a = split(L"A"), b = split(L"B"), p = pursue(L"P");
    DlgLockRuleManagerT<0> mgr;
    DlgRuleListBase& list = mgr.list();
    ASSERT_EQ(rows(list), (std::vector<OrderRuleRef>{a, b, p}));
    struct Step {
        int32_t row;
        std::vector<OrderRuleRef> ticked;
    } steps[] = {{0, {a}}, {1, {b}}, {1, {}}, {0, {a}}, {2, {a, p}}, {1, {b, p}}, {2, {b}}};
    for (const Step& s : steps) {
        list.onCheckClicked(s.row);
        EXPECT_EQ(list.getRulesChecked(), s.ticked) << "after row " << s.row;
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_EQ(list.isChecked(r), std::find(s.ticked.begin(), s.ticked.end(), rows(list)[r]) != s.ticked.end());
    }
}

// A press on a row's check box ticks it and selects the row; a press on the
// text only selects it.
TEST_F(RuleListTest, PressOnTheBoxTicksAndOnTheTextSelects) {
    const auto a = split(L"A"), p = pursue(L"P");
    VXUIBase root;
    VXWnd wnd(L"rules", 0u, &root);
    auto* mgr = root.addNewChild<DlgLockRuleManagerT<0>>(&root);
    wnd.show(nullptr, RECT{100, 100, 500, 400}, 0);
    root.setRect({0, 0, 400, 300});
    mgr->setRect({0, 0, 400, 300});
    hp->dispatchPending();
    DlgRuleListBase& list = mgr->list();
    RECT row{};
    list.getRowRect(1, row);
    const RECT box = list.checkBoxRect(list.getRowContentRect(row));
    vxtest::clickAt(*hp, wnd.getHWND(), {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    hp->dispatchPending();
    EXPECT_EQ(list.getRulesChecked(), std::vector<OrderRuleRef>{p});
    EXPECT_EQ(list.getSelectedRow(), 1);
    list.getRowRect(0, row);
    vxtest::clickAt(*hp, wnd.getHWND(), {box.right + 40, (row.top + row.bottom) / 2});
    hp->dispatchPending();
    EXPECT_EQ(list.getRulesChecked(), std::vector<OrderRuleRef>{p});
    EXPECT_EQ(list.getSelectedRow(), 0);
    wnd.destroyWnd();
    hp->dispatchPending();
}

// The proposed name skips taken names and the reserved one, follows the split
// method, and is the name of a rule confirmed with an empty name.
TEST_F(RuleListTest, PlaceholderSkipsTakenNamesAndFollowsTheMethod) {
    split(L"固定拆单");
    split(L"固定拆单(0)");
    DlgRuleManagerT<3> mgr;
    DlgSetOrderRuleStrategyBase& dlg = mgr.list().dialog();
    dlg.show(nullptr);
    EXPECT_EQ(dlg.placeholder(), L"固定拆单(1)");
    EXPECT_EQ(dlg.getTypeCount(), 1u);
    auto& form = dynamic_cast<DlgSplitOrder&>(*dlg.shownForm());
    form.randomButton().onClicked();
    EXPECT_EQ(dlg.placeholder(), L"随机拆单");
    form.ratioButton().onClicked();
    EXPECT_EQ(dlg.placeholder(), L"比例拆单");
    form.fixedButton().onClicked();
    EXPECT_EQ(dlg.placeholder(), L"固定拆单(1)");
    confirm(dlg);
    const OrderRuleRef made = rules().findRule(L"固定拆单(1)");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(mgr.list().getRule(mgr.list().getSelectedRow()), made);
    EXPECT_TRUE(boxes.seen.empty());
}

// Taken and reserved names are refused with "{}已存在" and nothing is added.
TEST_F(RuleListTest, TakenOrReservedNameIsRefused) {
    split(L"A");
    DlgLockRuleManagerT<0> mgr;
    DlgSetOrderRuleStrategyBase& dlg = mgr.list().dialog();
    for (const wchar_t* name : {L"A", L"_系统拆单_"}) {
        dlg.show(nullptr);
        dlg.nameEdit().setText(std::wstring(name));
        boxes.answer({L"确定"});
        confirm(dlg);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, L"错误提示");
        EXPECT_EQ(boxes.seen[0].text, std::wstring(name) + L"已存在");
        boxes.seen.clear();
    }
    EXPECT_EQ(names(rules().getRules()), std::vector<std::wstring>{L"A"});
}

// A name of 200 characters is kept whole; a row text beyond the row buffer
// is cut to it.
TEST_F(RuleListTest, LongNamesAreKeptAndTheirRowTextCut) {
    DlgLockRuleManagerT<0> mgr;
    DlgSetOrderRuleStrategyBase& dlg = mgr.list().dialog();
    for (size_t length : {200u, 300u}) {
        dlg.show(nullptr);
        const std::wstring name(length, length == 200 ? L'名' : L'长');
        dlg.nameEdit().setText(name);
        confirm(dlg);
        const OrderRuleRef made = rules().findRule(name);
        ASSERT_NE(made, nullptr);
        const std::wstring text = mgr.list().rowText(rowOf(mgr.list(), made));
        if (length == 200) EXPECT_EQ(text.substr(0, 205), name + L" 1手/次");
        else EXPECT_EQ(text, name.substr(0, DlgRuleListBase::kRowTextUnits - 1));
    }
    EXPECT_TRUE(boxes.seen.empty());
}

// Modify mode: one type row that cannot change, the name fixed, "确定"; an
// opened ratio rule keeps its method.
TEST_F(RuleListTest, ModifyModeShowsOnlyTheRulesType) {
    const auto r = ratio(L"R", 30);
    pursue(L"P");
    DlgLockRuleManagerT<0> mgr;
    DlgSetOrderRuleStrategyBase& dlg = mgr.list().dialog();
    dlg.show(r);
    EXPECT_EQ(dlg.getTypeCount(), 1u);
    EXPECT_EQ(dlg.typeList().getRowCount(), 1);
    EXPECT_EQ(dlg.typeList().getSelectedRow(), 0);
    DlgSingleOrderRuleStrategyBase* shown = dlg.shownForm();
    EXPECT_FALSE(dlg.onListViewRowSelectChanging(0));
    EXPECT_FALSE(dlg.onListViewRowSelectChanging(1));
    EXPECT_EQ(dlg.shownForm(), shown);
    EXPECT_TRUE(dlg.nameEdit().isDisabled());
    EXPECT_EQ(dlg.nameEdit().getText(), L"R");
    wchar_t buf[16];
    EXPECT_STREQ(static_cast<VXButtonTextView&>(dlg.confirmButton()).getText(buf, 16), L"确定");
    auto& form = dynamic_cast<DlgSplitOrder&>(*shown);
    EXPECT_TRUE(form.fixedBox().isDisabled());
    EXPECT_TRUE(form.randomBox().isDisabled());
    EXPECT_FALSE(form.ratioBox().isDisabled());

    dlg.show(nullptr);
    EXPECT_EQ(dlg.getTypeCount(), 4u);
    EXPECT_FALSE(dlg.nameEdit().isDisabled());
    EXPECT_TRUE(dlg.nameEdit().getText().empty());
    EXPECT_FALSE(form.fixedBox().isDisabled());
    EXPECT_STREQ(static_cast<VXButtonTextView&>(dlg.confirmButton()).getText(buf, 16), L"创建");
}

// A rule made in the spread panel's list (split only) shows in every list
// whose category takes split rules once 1039 arrives.
TEST_F(RuleListTest, RuleMadeInOneVariantShowsInTheOthers) {
    DlgRuleManagerT<3> spread;
    DlgLockRuleManagerT<0> threeKey;
    DlgRuleManagerAux aux;
    DlgRuleManagerT<1> grid;
    DlgSetOrderRuleStrategyBase& dlg = spread.list().dialog();
    dlg.show(nullptr);
    confirm(dlg);
    run();
    const OrderRuleRef made = rules().findRule(L"固定拆单");
    ASSERT_NE(made, nullptr);
    for (DlgRuleListBase* list : {static_cast<DlgRuleListBase*>(&spread.list()), static_cast<DlgRuleListBase*>(&threeKey.list()),
                                  static_cast<DlgRuleListBase*>(&aux.list())})
        EXPECT_EQ(rows(*list), std::vector<OrderRuleRef>{made}) << list->variant();
    EXPECT_EQ(grid.list().getRowCount(), 0);
}

// Deleting a ticked rule here removes its tick; a rule deleted in another list
// is dropped from the ticks on 1039, while the current rules stay.
TEST_F(RuleListTest, DeletedRulesLeaveTheTicks) {
    const auto a = split(L"A"), p = pursue(L"P");
    DlgLockRuleManagerT<0> here;
    DlgRuleManagerAux there;
    const OrderRuleRef current = std::make_shared<OrderRuleLine>(L"当前", 1, 1, 0);
    here.list().setRules({current});
    EXPECT_EQ(here.list().rowText(0).substr(0, 4), L"(当前)");
    here.list().onCheckClicked(rowOf(here.list(), a));
    here.list().onCheckClicked(rowOf(here.list(), p));
    EXPECT_EQ(here.list().getRulesChecked().size(), 3u);

    there.list().setSelectedRow(rowOf(there.list(), a));
    boxes.answer({L"是"});
    there.list().del();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"是否要删除\"A\"");
    run();
    EXPECT_EQ(here.list().getRulesChecked(), (std::vector<OrderRuleRef>{p, current}));

    here.list().setSelectedRow(rowOf(here.list(), p));
    boxes.answer({L"是"});
    here.list().del();
    EXPECT_EQ(here.list().getRulesChecked(), std::vector<OrderRuleRef>{current});
    EXPECT_EQ(rules().findRule(L"P"), nullptr);
}

// Nothing selected: the commands say so and change nothing.
TEST_F(RuleListTest, ModifyAndDeleteNeedASelection) {
    split(L"A");
    DlgLockRuleManagerT<0> mgr;
    boxes.answer({L"确定"});
    mgr.list().mod();
    boxes.answer({L"确定"});
    mgr.list().del();
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].text, L"请选择要修改的项");
    EXPECT_EQ(boxes.seen[1].text, L"请选择要删除的项");
    EXPECT_EQ(rules().getRules().size(), 1u);
}

// Lock on: the ticks are saved under "lrm1" and come back after the rules are
// read again from the store (a restart) and after an order; lock off: nothing
// is saved and an order clears them.
TEST_F(RuleListTest, LockKeepsTicksAcrossAReloadAndOrders) {
    const auto a = split(L"A"), p = pursue(L"P");
    std::string saved;
    {
        DlgLockRuleManagerT<0> mgr;
        mgr.list().onCheckClicked(rowOf(mgr.list(), a));
        mgr.list().onCheckClicked(rowOf(mgr.list(), p));
        EXPECT_EQ(layoutOf(mgr), R"({"i":0,"lrm0":false})");
        mgr.lockBox().onClicked();
        EXPECT_TRUE(mgr.isLocked());
        EXPECT_EQ(Logs::getInstance().ordinary().at(0)->text, L"开启锁定勾选");
        mgr.clearUnlockedChecks();
        EXPECT_EQ(mgr.list().getRulesChecked().size(), 2u);
        saved = layoutOf(mgr);
        EXPECT_EQ(saved, fmt::format(R"({{"i":0,"lrm0":true,"lrm1":[{{"drl0":[{},{}]}}]}})", a->getID(), p->getID()));
    }
    LocalData::getInstance().saveAll();
    rules().load();
    const OrderRuleRef a2 = rules().findRule(L"A"), p2 = rules().findRule(L"P");
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(a2, a);
    DlgLockRuleManagerT<0> mgr;
    loadLayoutText(mgr, saved);
    EXPECT_TRUE(mgr.isLocked());
    EXPECT_EQ(mgr.list().getRulesChecked(), (std::vector<OrderRuleRef>{a2, p2}));

    mgr.lockBox().onClicked();
    EXPECT_EQ(Logs::getInstance().ordinary().at(0)->text, L"关闭锁定勾选");
    mgr.clearUnlockedChecks();
    EXPECT_TRUE(mgr.list().getRulesChecked().empty());
}

// Stored ids that are gone are skipped; "lrm1" that is not an array leaves the
// ticks as they are, with one record; a non-integer id counts as 0.
TEST_F(RuleListTest, LayoutWithStaleOrBadTicks) {
    const auto a = split(L"A");
    DlgLockRuleManagerT<0> mgr;
    loadLayoutText(mgr, fmt::format(R"({{"i":0,"lrm0":true,"lrm1":[{{"drl0":[999999,{}]}}]}})", a->getID()));
    EXPECT_EQ(mgr.list().getRulesChecked(), std::vector<OrderRuleRef>{a});
    vxtest::AssertCounter asserts;
    loadLayoutText(mgr, R"({"i":0,"lrm0":true,"lrm1":{"drl0":[]}})");
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(mgr.list().getRulesChecked(), std::vector<OrderRuleRef>{a});
    loadLayoutText(mgr, R"({"i":0,"lrm0":true,"lrm1":[{"drl0":["x"]}]})");
    EXPECT_TRUE(mgr.list().getRulesChecked().empty());
    loadLayoutText(mgr, R"({"i":0,"lrm0":"yes"})");
    EXPECT_FALSE(mgr.isLocked());
}

// An order carries copies of its rules: changing the saved rule afterwards
// leaves the order's parameters as they were, and the change is queued for
// the store.
TEST_F(RuleListTest, ModifiedRuleDoesNotReachAWorkingOrder) {
    const auto a = split(L"A", 2);
    DlgLockRuleManagerT<0> mgr;
    mgr.list().onCheckClicked(rowOf(mgr.list(), a));
    RulePackage order;
    for (const OrderRuleRef& r : mgr.list().getRulesChecked()) order.addRule(r);

    DlgSetOrderRuleStrategyBase& dlg = mgr.list().dialog();
    dlg.show(a);
    auto& form = dynamic_cast<DlgSplitOrder&>(*dlg.shownForm());
    form.fixedEdit().edit().setText(std::wstring(L"7"));
    confirm(dlg);
    EXPECT_EQ(static_cast<OrderRuleSplit&>(*a).a, 7u);
    ASSERT_EQ(order.rules().size(), 1u);
    EXPECT_EQ(static_cast<OrderRuleSplit&>(*order.rules()[0]).a, 2u);
    EXPECT_EQ(order.rules()[0]->getID(), 0);

    LocalData::getInstance().saveAll();
    rules().load();
    EXPECT_EQ(static_cast<OrderRuleSplit&>(*rules().findRule(L"A")).a, 7u);
}

// The stop-profit/loss rule without either side is refused on modify too.
TEST_F(RuleListTest, StopProfitLossWithoutSidesRefusedOnModify) {
    const auto s = addRule(std::make_shared<OrderRuleSPL>(L"S", 5, PriceType::Counter, 0, PriceType::Counter, 0));
    DlgLockRuleManagerT<0> mgr;
    DlgSetOrderRuleStrategyBase& dlg = mgr.list().dialog();
    dlg.show(s);
    auto& form = dynamic_cast<DlgSPLOrder&>(*dlg.shownForm());
    EXPECT_EQ(form.profitEdit().edit().getText(), L"5");
    form.profitEdit().edit().setText(std::wstring());
    boxes.answer({L"确定"});
    confirm(dlg);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"请设置止盈或止损价位");
    EXPECT_EQ(static_cast<OrderRuleSPL&>(*s).profitTicks, 5u);
}

// A dialog open on a rule that another list deletes changes nothing when
// confirmed.
TEST_F(RuleListTest, DialogOnARuleDeletedElsewhereChangesNothing) {
    const auto a = split(L"A", 2);
    DlgLockRuleManagerT<0> here;
    DlgRuleManagerAux there;
    DlgSetOrderRuleStrategyBase& dlg = here.list().dialog();
    dlg.show(a);
    dynamic_cast<DlgSplitOrder&>(*dlg.shownForm()).fixedEdit().edit().setText(std::wstring(L"9"));
    there.list().setSelectedRow(0);
    boxes.answer({L"是"});
    there.list().del();
    run();
    confirm(dlg);
    EXPECT_EQ(static_cast<OrderRuleSplit&>(*a).a, 2u);
    EXPECT_TRUE(rules().getRules().empty());
}

// Two create dialogs at once: the second proposes a free name once the first
// has created its rule.
TEST_F(RuleListTest, TwoDialogsAtOnceTakeDifferentNames) {
    DlgLockRuleManagerT<0> first;
    DlgRuleManagerT<3> second;
    first.list().dialog().show(nullptr);
    second.list().dialog().show(nullptr);
    EXPECT_EQ(second.list().dialog().placeholder(), L"固定拆单");
    confirm(first.list().dialog());
    run();
    EXPECT_EQ(second.list().dialog().placeholder(), L"固定拆单(0)");
    confirm(second.list().dialog());
    EXPECT_EQ(names(rules().getRules()), (std::vector<std::wstring>{L"固定拆单", L"固定拆单(0)"}));
    EXPECT_TRUE(boxes.seen.empty());
}

}  // namespace
}  // namespace ruleui
