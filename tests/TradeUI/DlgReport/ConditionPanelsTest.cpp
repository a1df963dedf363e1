// The condition-order panels headless over the registry: the checks kept by
// key through reloads, the header box, the filter, the button states, every
// action with its boxes, the files through the file dialogs, the layout and
// the factory.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "ConditionFixture.h"
#include "Halvane/Logs/LogTypes.h"
#include "ReportGridFixture.h"
#include "Halvane/Triggers/TimeTriggers.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "TradeUI/DlgReport/ConditionCsv.h"
#include "TradeUI/DlgReport/ReportPanels.h"
#include "TradeUI/DlgReport/DlgReportCondition.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/Json.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/support/TestSupport.h"

namespace conditionpanels {

using reportgrid::ReportGridTest;
using Key = ConditionRules::Key;

class ConditionPanelsTest : public ReportGridTest {
protected:
    void SetUp() override {
        ReportGridTest::SetUp();
        vxtest::emptyConditionRules();
        registry().setTimeTriggers(&timeTriggers);
        registry().setClock([] { return int64_t(1718157600); });
    }
    void TearDown() override {
        setFileDialogRunner({});
        DlgReportCondition::setEditor({});
        vxtest::emptyConditionRules();
        registry().setTimeTriggers(nullptr);
        registry().setClock({});
        run();
        ReportGridTest::TearDown();
    }
    static ConditionRules& registry() { return ConditionRules::getInstance(); }
    std::deque<ConditionRuleRef> listOf(ConditionRules::List list) {
        std::shared_lock lock(registry().lock());
        return registry().getRulesUnsafe(list);
    }

    // A time-triggered limit buy on `code`, added paused or running; the
    // registry's 1042 reaches the panels.
    ConditionRuleRef add(bool running, CodeKey code = {}) {
        auto rule = conditiontest::limitBuy(account->getID(), code ? code : rb, ConditionRule::kTriggerTime);
        rule->triggerTime = 150000;
        EXPECT_EQ(registry().addRule(rule, kLogUserConditionImport, running), L"");
        run();
        return rule;
    }
    // A finished order, as a fired one stands in the finished list.
    ConditionRuleRef addFinished() {
        auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, account->getID()));
        rule->codeKey = rb;
        rule->setKey(1000 + static_cast<int32_t>(listOf(ConditionRules::kFinishedRules).size()), 1718150000);
        rule->setState(ConditionRule::kStopped);
        {
            std::unique_lock lock(registry().lock());
            registry().getRulesUnsafe(ConditionRules::kFinishedRules).push_back(rule);
        }
        return rule;
    }
    static Key keyOf(const ConditionRuleRef& r) { return {r->getCreateTime(), r->getID()}; }
    std::wstring cell(GridCondition& grid, int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return t ? t : L"";
    }

    TimeTriggers timeTriggers{[] { return int64_t(1718157600); }};
    vxtest::BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
};

// Checks are kept by key: a reload that moves the rows keeps them on their
// orders; the header box clears all, then checks all; a filter change clears.
TEST_F(ConditionPanelsTest, ChecksFollowTheirOrdersThroughReloads) {
    DlgReportCondition panel;
    GridCondition& grid = panel.grid();
    const ConditionRuleRef a = add(false), b = add(true), c = add(false);
    ASSERT_EQ(grid.getRowCount(), 3);
    EXPECT_EQ(cell(grid, 0, GridCondition::kColID), std::to_wstring(a->getID()));
    EXPECT_EQ(cell(grid, 1, 8001), L"执行中");
    grid.onCheckClicked(1);
    grid.onCheckClicked(2);
    EXPECT_EQ(grid.checkedKeys(), (std::set<Key>{keyOf(b), keyOf(c)}));

    registry().delRules({a});
    run();
    ASSERT_EQ(grid.getRowCount(), 2);
    EXPECT_TRUE(grid.isChecked(0));
    EXPECT_TRUE(grid.isChecked(1));
    // A checked order deleted elsewhere leaves the checks with the 1042.
    registry().delRules({c});
    run();
    EXPECT_EQ(grid.checkedKeys(), (std::set<Key>{keyOf(b)}));

    // The header box: something checked → nothing; nothing → every row.
    const ConditionRuleRef d = add(false);
    grid.onHeadCheckClicked();
    EXPECT_FALSE(grid.isAnyChecked());
    grid.onHeadCheckClicked();
    EXPECT_EQ(grid.checkedKeys(), (std::set<Key>{keyOf(b), keyOf(d)}));
    // Toggling all does not touch the buttons: several orders can be fired.
    EXPECT_FALSE(panel.fireButton().isDisabled());

    // "执行中" shows the running order only, and clears the checks even so.
    panel.onFilter(&panel.runningButton());
    EXPECT_EQ(grid.listKind(), ConditionRules::kRunningRules);
    EXPECT_FALSE(grid.isAnyChecked());
    ASSERT_EQ(grid.getRowCount(), 1);
    EXPECT_EQ(cell(grid, 0, GridCondition::kColID), std::to_wstring(b->getID()));
    panel.onFilter(&panel.pausedButton());
    EXPECT_EQ(grid.getRowCount(), 1);
    EXPECT_EQ(cell(grid, 0, 8001), L"已暂停");
}

// Two checks disable modify and "立即下单"; one enables them again; the
// clearing of checks by an action does too.
TEST_F(ConditionPanelsTest, TwoChecksDisableTheSingleOrderButtons) {
    DlgReportCondition panel;
    add(false);
    add(false);
    panel.grid().onCheckClicked(0);
    EXPECT_FALSE(panel.modifyButton().isDisabled());
    panel.grid().onCheckClicked(1);
    EXPECT_TRUE(panel.modifyButton().isDisabled());
    EXPECT_TRUE(panel.fireButton().isDisabled());
    panel.grid().onCheckClicked(1);
    EXPECT_FALSE(panel.modifyButton().isDisabled());
    EXPECT_FALSE(panel.fireButton().isDisabled());
    panel.grid().onCheckClicked(1);
    boxes.answer({});
    panel.onPause();
    EXPECT_FALSE(panel.fireButton().isDisabled());
    EXPECT_TRUE(boxes.seen.empty());
}

// With nothing checked every action but export, import and the filter says
// "请选择条件单" and changes nothing.
TEST_F(ConditionPanelsTest, ActionsWithoutChecksAskForAChoice) {
    DlgReportCondition panel;
    DlgReportConditionFinished finished;
    add(false);
    setFileDialogRunner([](const FileDialogRequest&) { return std::optional<std::wstring>(); });
    struct Case {
        const char* name;
        std::function<void()> act;
        bool asks;
    } cases[] = {
        {"delete", [&] { panel.onDelete(); }, true},
        {"delete finished", [&] { finished.onDelete(); }, true},
        {"resume", [&] { panel.onResume(); }, true},
        {"pause", [&] { panel.onPause(); }, true},
        {"modify", [&] { panel.onModify(); }, true},
        {"fire", [&] { panel.onFireNow(); }, true},
        {"export", [&] { panel.onExport(); }, false},
        {"import", [&] { panel.grid().importFromCSV(); }, false},
        {"filter", [&] { panel.onFilter(&panel.pausedButton()); }, false},
    };
    for (const Case& c : cases) {
        boxes.seen.clear();
        boxes.answer({L"确定"});
        c.act();
        if (c.asks) {
            ASSERT_EQ(boxes.seen.size(), 1u) << c.name;
            EXPECT_EQ(boxes.seen[0].text, L"请选择条件单") << c.name;
        } else {
            EXPECT_TRUE(boxes.seen.empty()) << c.name;
        }
    }
    EXPECT_EQ(listOf(ConditionRules::kRules).size(), 1u);
}

// Delete asks with the count, then takes the orders from the panel's own lists.
TEST_F(ConditionPanelsTest, DeleteEmptiesThePanelsOwnLists) {
    DlgReportCondition panel;
    DlgReportConditionFinished finished;
    add(false);
    add(true);
    const ConditionRuleRef done = addFinished();
    panel.grid().onHeadCheckClicked();
    boxes.answer({L"否"});
    panel.onDelete();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"是否要删除当前选择的 2 个条件单");
    EXPECT_EQ(listOf(ConditionRules::kRules).size(), 2u);
    boxes.answer({L"是"});
    panel.onDelete();
    run();
    EXPECT_TRUE(listOf(ConditionRules::kRules).empty());
    EXPECT_TRUE(listOf(ConditionRules::kRunningRules).empty());
    EXPECT_TRUE(listOf(ConditionRules::kPausedRules).empty());
    EXPECT_FALSE(panel.grid().isAnyChecked());
    EXPECT_EQ(listOf(ConditionRules::kFinishedRules).size(), 1u);

    finished.grid().updateRows();
    ASSERT_EQ(finished.grid().getRowCount(), 1);
    finished.grid().onCheckClicked(0);
    boxes.answer({L"是"});
    finished.onDelete();
    run();
    EXPECT_TRUE(listOf(ConditionRules::kFinishedRules).empty());
    EXPECT_TRUE(done->isDeleted());
}

// In panel 2017 every 1042 clears the checks: finished orders are never live.
TEST_F(ConditionPanelsTest, FinishedPanelLosesItsChecksOnEveryChange) {
    DlgReportConditionFinished finished;
    addFinished();
    addFinished();
    finished.grid().updateRows();
    finished.grid().onHeadCheckClicked();
    EXPECT_EQ(finished.grid().checkedKeys().size(), 2u);
    add(false);
    EXPECT_FALSE(finished.grid().isAnyChecked());
    EXPECT_EQ(finished.grid().getRowCount(), 2);
}

// Resume goes in key order and stops at the first refusal with its text;
// pause pauses each; modify takes exactly one.
TEST_F(ConditionPanelsTest, ResumePauseAndModify) {
    DlgReportCondition panel;
    const ConditionRuleRef good = add(false);
    const ConditionRuleRef unknown = add(false, CodeInfos::getInstance().getTradeCodeKey(std::string_view("zz9999")));
    const ConditionRuleRef later = add(false);
    panel.grid().onHeadCheckClicked();
    boxes.answer({L"确定"});
    panel.onResume();
    run();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"没有找到合约信息");
    EXPECT_EQ(good->getState(), ConditionRule::kRunning);
    EXPECT_EQ(unknown->getState(), ConditionRule::kPaused);
    EXPECT_EQ(later->getState(), ConditionRule::kPaused);
    EXPECT_FALSE(panel.grid().isAnyChecked()) << "cleared before acting";

    panel.grid().onCheckClicked(0);
    panel.onPause();
    run();
    EXPECT_EQ(good->getState(), ConditionRule::kPaused);
    EXPECT_EQ(good->getLastLogType(), kLogUserConditionPause);

    std::vector<ConditionRuleRef> edited;
    DlgReportCondition::setEditor([&](VXUIBase& p, const ConditionRuleRef& r) {
        EXPECT_EQ(&p, &panel);
        edited.push_back(r);
    });
    panel.grid().onCheckClicked(0);
    panel.grid().onCheckClicked(2);
    boxes.seen.clear();
    boxes.answer({L"确定"});
    panel.onModify();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"修改只能选择一条");
    EXPECT_TRUE(edited.empty());
    panel.grid().onCheckClicked(2);
    panel.onModify();
    EXPECT_EQ(edited, std::vector<ConditionRuleRef>{good});
    EXPECT_EQ(panel.grid().checkedKeys().size(), 1u) << "modify keeps the checks";
}

// "立即下单" stops at an order whose account is gone or logged out.
TEST_F(ConditionPanelsTest, FireNowStopsAtAMissingOrLoggedOutAccount) {
    DlgReportCondition panel;
    const ConditionRuleRef rule = add(false);
    panel.grid().onCheckClicked(0);
    boxes.answer({L"否"});
    panel.onFireNow();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"是否要立即下单 1 个条件单");
    EXPECT_EQ(rule->getState(), ConditionRule::kPaused);

    boxes.seen.clear();
    boxes.answer({L"是", L"确定"});
    panel.onFireNow();
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].text, L"账号未登录");
    EXPECT_EQ(rule->getState(), ConditionRule::kPaused);
    EXPECT_TRUE(panel.grid().isAnyChecked()) << "a stop keeps the checks";

    rule->accGroupKey = SelAccGroupKey(SelAccGroupKeyView::kGroup, 999999);
    boxes.seen.clear();
    boxes.answer({L"是", L"确定"});
    panel.onFireNow();
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].text, L"没有找到账号信息");
}

// Export and import through the file dialogs: the file written, read back
// paused under new keys, the rejected rows listed with their numbers; a path
// that cannot be written says so.
TEST_F(ConditionPanelsTest, ExportAndImportThroughTheDialogs) {
    DlgReportCondition panel;
    add(false);
    vxtest::TempDir dir;
    const std::string out = (dir.path() / "list.csv").string();
    std::vector<FileDialogRequest> asked;
    std::wstring answer = to_wide(out);
    setFileDialogRunner([&](const FileDialogRequest& r) {
        asked.push_back(r);
        return std::optional<std::wstring>(answer);
    });
    panel.onExport();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].filters, (std::vector<std::pair<std::wstring, std::wstring>>{{L"CSV", L"*.CSV"}}));
    ASSERT_TRUE(std::filesystem::exists(out));

    // The export gets a rejected row of its own: the same order's line with a bad hedge flag.
    {
        std::ifstream in(out, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        std::memcpy(units.data(), bytes.data() + 2, units.size() * 2);
        std::wstring text = from_u16(units);
        const size_t line = text.find(L"\r\n") + 2;
        std::wstring row = text.substr(line, text.find(L"\r\n", line) + 2 - line);
        const size_t hedge = row.find(L"投机");
        std::wstring bad = row;
        bad.replace(hedge, 2, L"投");
        text += bad;
        std::ofstream(out, std::ios::binary) << "\xEF\xBB\xBF" << to_utf8String(text);
    }
    boxes.answer({L"确定"});
    panel.grid().importFromCSV();
    run();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[1].save);
    EXPECT_EQ(asked[1].title, L"导入条件单");
    EXPECT_EQ(asked[1].filters.size(), 2u);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"第2行“投保”列“投”：无效的投机类型");
    EXPECT_EQ(panel.grid().getRowCount(), 2);
    EXPECT_EQ(listOf(ConditionRules::kPausedRules).size(), 2u);

    answer = to_wide((dir.path() / "no-such-folder" / "x.csv").string());
    boxes.seen.clear();
    boxes.answer({L"确定"});
    panel.onExport();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"无法打开文件");
    boxes.seen.clear();
    boxes.answer({L"确定"});
    panel.grid().importFromCSV();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"文件不存在");
}

// A clicked row is highlighted and its instrument becomes the group's item.
TEST_F(ConditionPanelsTest, ClickedRowSelectsItsInstrument) {
    DlgReportCondition panel;
    add(false);
    add(false, m09);
    VXListRowContext ctx;
    ctx.row = 1;
    EXPECT_TRUE(panel.grid().onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
    EXPECT_EQ(panel.grid().getSelectedRow(), 1);
    EXPECT_EQ(selector.getGroupSelItemKey().code, m09);
}

// Both ids give their panel from the factory; the grid's columns go under
// "drc0" and come back from it; the buttons stand where the layout puts them.
TEST_F(ConditionPanelsTest, FactoryLayoutAndPlaces) {
    registerReportPanels();
    struct Case {
        int32_t id;
        const wchar_t* title;
    } cases[] = {{2014, L"条件单"}, {2017, L"已触发条件单"}};
    for (const Case& c : cases) {
        const std::string layout = R"({"drc0":{"i":0,"q":"8071,30|64,95|"},"i":)" + std::to_string(c.id) + "}";
        JDoc doc(layout.data(), layout.size());
        std::wstring title;
        VXUIBase* panel = createUIBaseFromLayout(JObj(doc.root()), title);
        ASSERT_NE(panel, nullptr) << c.id;
        EXPECT_EQ(panel->getTypeID(), c.id);
        EXPECT_EQ(title, c.title);
        // The configured columns (none in the test's configuration), then the stored widths over them.
        static_cast<DlgReportConditionBase*>(panel)->grid().loadHeaderT("选,8071,30,0|合约,64,90,1|");
        panel->loadLayout(JObj(doc.root()));
        JDocMut out;
        out.create();
        panel->saveLayout(out);
        EXPECT_EQ(JsonText(out).text(), layout);
        EXPECT_EQ(panel->getSize(0, 0).cx, 800);
        panel->releaseLife();
    }

    DlgReportCondition panel;
    panel.setRect(RECT{0, 0, 800, 400});
    panel.onSize();
    EXPECT_EQ(panel.resumeButton().getRect(), (RECT{8, 8, 32, 32}));
    EXPECT_EQ(panel.pauseButton().getRect(), (RECT{40, 8, 64, 32}));
    EXPECT_EQ(panel.modifyButton().getRect(), (RECT{72, 8, 96, 32}));
    EXPECT_EQ(panel.deleteButton().getRect(), (RECT{104, 8, 128, 32}));
    EXPECT_EQ(panel.fireButton().getRect(), (RECT{136, 8, 204, 32}));
    EXPECT_EQ(panel.importButton().getRect(), (RECT{724, 8, 792, 32}));
    EXPECT_EQ(panel.exportButton().getRect(), (RECT{648, 8, 716, 32}));
    EXPECT_EQ(panel.grid().getRect(), (RECT{-1, 40, 801, 361}));
    EXPECT_EQ(panel.allButton().getRect().top, 369);
    EXPECT_EQ(panel.allButton().getRect().left, 7);
    EXPECT_EQ(panel.runningButton().getRect().left, panel.allButton().getRect().right + 8);

    DlgReportConditionFinished finished;
    finished.setRect(RECT{0, 0, 800, 400});
    finished.onSize();
    EXPECT_EQ(finished.deleteButton().getRect(), (RECT{8, 8, 32, 32}));
    EXPECT_EQ(finished.grid().getRect(), (RECT{-1, 40, 801, 401}));
}

}  // namespace conditionpanels
