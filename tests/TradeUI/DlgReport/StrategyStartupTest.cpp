// The start-up confirmation over what an earlier run left: restored
// watchers (one row per line), unfinished strategy orders and live
// condition orders. Nothing runs before "运行" or "全部删除"; deleted rows
// are removed from the trading objects only then.

#include <memory>
#include <string>
#include <vector>

#include "EmptyConditionRules.h"
#include "Halvane/Logs/Logs.h"
#include "StopPLFixture.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "StrategyRoots.h"
#include "TradeUI/DlgReport/DlgReportStrategyStartup.h"
#include "TradeUI/DlgReport/GridReportStrategyStartup.h"

namespace {

using strategytest::StrategyRoot;

using Grid = GridReportStrategyStartup;

class StrategyStartupTest : public splfix::StopPLTest {
protected:
    void SetUp() override {
        StopPLTest::SetUp();
        vxtest::emptyConditionRules();
    }
    void TearDown() override {
        // Started rules withdraw their triggers before they go.
        ConditionRules::getInstance().stop();
        ConditionRules::getInstance().clear();
        vxtest::emptyConditionRules();
        account->clearOrders();
        StopPLTest::TearDown();
    }
    std::shared_ptr<StrategyRoot> addStrategy(int id) { return strategytest::addStrategy(*account, id); }
    // A price condition of 2 lots as the registry holds it after loading:
    // paused, and left running by the trader unless `leftRunning` is false.
    ConditionRuleRef addCondition(bool leftRunning = true) {
        auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, account->getID()));
        rule->codeKey = code;
        rule->hedge = '1';
        rule->direction = '0';
        rule->offset = '0';
        rule->priceType = static_cast<uint8_t>(PriceType::Counter);
        rule->volume = 2;
        rule->triggerType = 1;
        rule->triggerPrice = 3600;
        rule->tradingDay = books::kDay;
        EXPECT_EQ(ConditionRules::getInstance().addRule(rule, 3314, false), L"");
        if (leftRunning) rule->setLeftState(ConditionRule::kRunning);
        return rule;
    }
    static std::vector<std::wstring> column(Grid& grid, int32_t field) {
        std::vector<std::wstring> out;
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r) out.push_back(grid.getItemTextColor(r, field));
        return out;
    }
    // The user log's texts of a type, newest first.
    static std::vector<std::wstring> logTexts(int32_t type) {
        std::vector<std::wstring> out;
        auto& file = Logs::getInstance().ordinary();
        for (size_t i = 0; i < file.size(); ++i)
            if (Logs::LogMsgPtr r = file.at(i); r && r->type == type) out.push_back(r->text);
        return out;
    }
};

// After login the stored watchers and condition orders are read, none
// started; the window is asked for only when a watcher, a live condition
// order or an unfinished strategy order was left.
TEST_F(StrategyStartupTest, TheWindowIsAskedForOnlyWhenSomethingWasLeft) {
    openPosition('0', 10);
    const struct {
        const char* name;
        bool watcher, condition, strategy;
    } cases[] = {{"nothing", false, false, false},
                 {"a watcher", true, false, false},
                 {"a condition order", false, true, false},
                 {"a strategy order", false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.watcher) {
            const StopProfitLossRef spl = makeWatcher('0', {{10, 3490}});
            spl->setDeleted(false);  // as its account listed it
            saveSPLSoon(spl);
            store->saveAll();
        }
        if (c.condition) {
            addCondition();
            store->saveAll();
            vxtest::emptyConditionRules();  // as at a new start
        }
        if (c.strategy) addStrategy(5);
        EXPECT_EQ(loadStartupStrategies(), c.watcher || c.condition || c.strategy);
        const StopProfitLossRef spl = account->stopProfitLosses().getSPL(posKey('0'));
        EXPECT_EQ(spl != nullptr, c.watcher);
        if (spl) EXPECT_FALSE(spl->isRunning()) << "idle until the user runs it";
        const std::vector<ConditionRuleRef> rules = ConditionRules::getInstance().getRules();
        ASSERT_EQ(rules.size(), c.condition ? 1u : 0u);
        if (c.condition) EXPECT_EQ(rules[0]->getState(), ConditionRule::kPaused);
        // The next start finds nothing of this one.
        Grid(nullptr).deleteAll();
        store->saveAll();
    }
}

TEST_F(StrategyStartupTest, RowsAreTheWatcherLinesThenStrategiesThenConditions) {
    openPosition('0', 10);
    listWatcher('0', {{3, 3490}, {3, 3480, 3600}, {4}});
    addStrategy(5);
    addCondition();
    Grid grid(nullptr);
    ASSERT_EQ(grid.getRowCount(), 5);
    const std::wstring name = account->getShowName();
    EXPECT_EQ(column(grid, Grid::kFieldAccount), (std::vector<std::wstring>(5, name)));
    EXPECT_EQ(column(grid, Grid::kFieldType),
              (std::vector<std::wstring>{L"止损止盈", L"止损止盈", L"止损止盈", L"", L"价格触发"}));
    const std::vector<std::wstring> codes = column(grid, Grid::kFieldCode);
    EXPECT_EQ(std::vector<std::wstring>(codes.begin(), codes.begin() + 3), std::vector<std::wstring>(3, L"rb2501"));
    EXPECT_EQ(codes[4], L"rb2501");
    const std::vector<std::wstring> volumes = column(grid, Grid::kFieldVolume);
    EXPECT_EQ(volumes[0], L"3");
    EXPECT_EQ(volumes[2], L"4");
    EXPECT_EQ(volumes[4], L"2");
    // A strategy whose rules are all of types up to 100 has no type and no content.
    EXPECT_EQ(grid.getItemTextColor(3, Grid::kFieldContent), L"");
    EXPECT_FALSE(grid.getItemTextColor(0, Grid::kFieldContent).empty());
    EXPECT_EQ(grid.getItemTextColor(5, Grid::kFieldAccount), L"") << "beyond the rows";
    EXPECT_EQ(grid.getItemTextColor(0, Grid::kFieldDelete), L"") << "the icon column has no text";
}

TEST_F(StrategyStartupTest, RuleAndTriggerTypeTexts) {
    const std::pair<uint32_t, const wchar_t*> rules[] = {{0, L""},         {1, L"拆单"},     {2, L"追单"},
                                                         {3, L"乒乓单"},   {4, L"排队单"},   {5, L"止损止盈"},
                                                         {51, L"反手"},    {52, L"移仓换月"}, {101, L"网格策略"},
                                                         {6, L""},         {102, L""}};
    for (const auto& [type, text] : rules) EXPECT_STREQ(Grid::ruleTypeText(type), text) << type;
    const std::pair<uint8_t, const wchar_t*> triggers[] = {{0, L""},         {1, L"价格触发"}, {2, L"开盘触发"},
                                                           {3, L"时间触发"}, {4, L"预埋单"},   {5, L"集合竞价时触发"},
                                                           {6, L"连续交易时触发"}, {7, L""}};
    for (const auto& [type, text] : triggers) EXPECT_STREQ(Grid::triggerTypeText(type), text) << int(type);
}

// Nothing runs while the window is up; "运行" removes the deleted rows and
// starts the rest: a watcher keeps its other line (saved, started, the
// deletion logged), a watcher whose only line went is gone.
TEST_F(StrategyStartupTest, RunRemovesTheDeletedRowsAndStartsTheRest) {
    openPosition('0', 10);
    openPosition('1', 2);
    const StopProfitLossRef twoLines = makeWatcher('0', {{3, 3490}, {7, 3480, 3600}});
    const StopProfitLossRef oneLine = makeWatcher('1', {{2, INVALID_VALUE, 3400}});
    listWatchers({twoLines, oneLine});
    addStrategy(7);
    const ConditionRuleRef condition = addCondition();
    store->saveAll();

    Grid grid(nullptr);
    ASSERT_EQ(grid.getRowCount(), 5);
    grid.onClickBtnDel(0);  // 3 lots at 3490 of the first watcher
    ASSERT_EQ(grid.getRowCount(), 4);
    grid.onClickBtnDel(1);  // the only line of the short position's watcher
    grid.onClickBtnDel(1);  // the strategy
    EXPECT_EQ(grid.getRowCount(), 2);
    EXPECT_EQ(account->stopProfitLosses().size(), 2u) << "nothing removed before 运行";
    EXPECT_FALSE(twoLines->isRunning());

    grid.run();
    EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), twoLines);
    EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('1')), nullptr);
    EXPECT_TRUE(twoLines->isRunning());
    EXPECT_EQ(linesOf(*twoLines).size(), 1u);
    const auto kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(linesOf(*kept[0])[0].volume, 7u);
    const std::vector<std::wstring> logged = logTexts(kLogUserStartPageDelete);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1], L"删除止损止盈：rb2501 买 投机 数量:3 3490 / 0 / --");
    EXPECT_TRUE(account->getUnfinishedStrategyOrders().empty());
    EXPECT_EQ(condition->getState(), 1) << "started";
}

// The 状态 column shows what each row was left as, and "运行" restores it:
// the condition the trader paused stays paused, the one left running runs.
TEST_F(StrategyStartupTest, RunRestoresTheStateEachRowShows) {
    openPosition('0', 10);
    listWatcher('0', {{3, 3490}});
    const ConditionRuleRef running = addCondition(true);
    const ConditionRuleRef paused = addCondition(false);
    Grid grid(nullptr);
    ASSERT_EQ(grid.getRowCount(), 3);
    EXPECT_EQ(column(grid, Grid::kFieldState), (std::vector<std::wstring>{L"执行中", L"执行中", L"已暂停"}));
    grid.run();
    EXPECT_EQ(running->getState(), ConditionRule::kRunning);
    EXPECT_EQ(paused->getState(), ConditionRule::kPaused);
    EXPECT_EQ(paused->getLeftState(), ConditionRule::kPaused);
}

// A restored root with rules (here a split) waits for the trader as a
// strategy does: the window is asked for, the page lists it by its rule, and
// a dropped row stops the root (orders it had at the broker would be
// cancelled) instead of deleting it; a plain order without rules is not
// asked about.
TEST_F(StrategyStartupTest, ARestoredSplitIsListedAndADroppedRowStopsIt) {
    auto restored = [&](int id, bool split) {
        const std::string json = R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":)" + std::to_string(id) +
                                 R"(,"o2":1718150400,"o0":1,"o5":[0],"r":)" + std::to_string(account->getID()) +
                                 R"(,"a":"rb2410","rob0":[0,3306,2]})";
        JDoc doc(json.data(), json.size());
        auto root = std::make_shared<AccSmartOrder>(doc.root());
        if (split) {
            RulePackage package;
            package.addRule(std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 2));
            root->setRulePackage(std::move(package));
        }
        account->addOrder({root, static_cast<RootSmartOrderBase*>(root.get())});
        return root;
    };
    const auto plain = restored(8, false);
    EXPECT_FALSE(loadStartupStrategies()) << "a plain order has nothing left to send";
    const auto split = restored(9, true);
    EXPECT_TRUE(loadStartupStrategies());
    Grid grid(nullptr);
    ASSERT_EQ(grid.getRowCount(), 1);
    EXPECT_EQ(column(grid, Grid::kFieldType), (std::vector<std::wstring>{L"拆单"}));
    grid.onClickBtnDel(0);
    grid.run();
    EXPECT_EQ(split->getRootAction(), RootSmartOrderBase::kStopped);
    EXPECT_FALSE(split->isReleased());
    EXPECT_EQ(plain->getRootAction(), RootSmartOrderBase::kPaused);
    EXPECT_FALSE(loadStartupStrategies());
}

// "全部删除" after deletions removes everything, the deleted rows included,
// from the lists and from the store.
TEST_F(StrategyStartupTest, DeleteAllEmptiesTheWatchersStrategiesAndConditions) {
    openPosition('0', 10);
    listWatcher('0', {{3, 3490}, {7, 3480}});
    addStrategy(5);
    addCondition();
    store->saveAll();
    Grid grid(nullptr);
    grid.onClickBtnDel(0);
    grid.onClickBtnDel(2);
    grid.deleteAll();
    EXPECT_EQ(account->stopProfitLosses().size(), 0u);
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(account->getUnfinishedStrategyOrders().empty());
    EXPECT_TRUE(ConditionRules::getInstance().getRules().empty());
    store->saveAll();
    const auto conditions = store->loadConditions([](int32_t, const JDoc& doc) { return doc["cr0"].isValid(); });
    EXPECT_TRUE(conditions.empty()) << "the stored condition is marked deleted";
    EXPECT_FALSE(logTexts(kLogUserStartPageDeleteAll).empty());
}

// The window: its close box and Escape leave it open; "运行" ends it with 2.
TEST_F(StrategyStartupTest, OnlyTheButtonsEndTheWindow) {
    openPosition('0', 10);
    listWatcher('0', {{10, 3490}});
    std::vector<std::string> seen;
    app->uiThread().post([&seen] {
        VXWnd* top = vxtest::topWnd(hp());
        auto* body = top ? dynamic_cast<DlgReportStrategyStartup*>(top->getRoot()) : nullptr;
        ASSERT_NE(body, nullptr);
        seen.push_back(to_utf8String(top->getTitle()));
        EXPECT_FALSE(top->onClose());
        vxtest::pressKey(hp(), top->getHWND(), vxtest::kKeyEscape);
        hp().dispatchPending();
        seen.push_back(std::to_string(body->grid().getRowCount()));
        body->onButtonClicked(&body->runButton());
    });
    EXPECT_EQ(runStrategyStartup(nullptr), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"本地运行确认页", "1"}));
    const StopProfitLossRef spl = account->stopProfitLosses().getSPL(posKey('0'));
    ASSERT_TRUE(spl);
    EXPECT_TRUE(spl->isRunning());
}

}  // namespace
