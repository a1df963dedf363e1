// The order grid (sorted by price, two orders selected, one hovered, one
// ticked), the all-orders panel of a group and its order menu, and the
// instrument list, the trades panel and its menu, the quote-request
// records, the spread panels, the strategy monitor and its run details
// painted headless at 96 and 144 DPI against reference pictures (tests/TradeUI/DlgReport/golden; VX_UPDATE_GOLDEN=1
// rewrites them).

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "Halvane/Controls/Themes.h"
#include "VXConfig/Paths.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "ReportGridFixture.h"
#include "support/TradeCatalogue.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"
#include "TradeUI/DlgReport/DlgReportCodeList.h"
#include "TradeUI/DlgReport/DlgReportCondition.h"
#include "TradeUI/DlgReport/DlgReportForQuote.h"
#include "TradeUI/DlgReport/DlgReportOrder.h"
#include "TradeUI/DlgReport/DlgReportPosition.h"
#include "TradeUI/DlgReport/DlgReportOrderArbitrage.h"
#include "TradeUI/DlgReport/DlgReportPositionArbitrage.h"
#include "TradeUI/DlgReport/DlgReportStrategy.h"
#include "TradeUI/DlgReport/DlgReportStrategyOrder.h"
#include "StrategyRoots.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "tests/support/OrderBookFixtures.h"
#include "support/SavedCatalogueServices.h"
#include "tests/support/SpreadPositionFixtures.h"
#include "TradeUI/DlgReport/DlgReportTrade.h"
#include "TradeUI/DlgReport/DlgReportExecOrder.h"
#include "TradeUI/DlgReport/DlgReportPositionOption.h"
#include "TradeUI/DlgTrade/DlgOptionExercisePrivate.h"
#include "Trade/VXTrade/Position/ExecOrderInfos.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfos.h"

namespace {

using reportgrid::ReportGridTest;

class ReportPicturesTest : public ReportGridTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        // The panels' icons come from the build's Res folder in tests/, the
        // installation root of this program one folder below it, whatever
        // an earlier test of the program made of the folders.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
        PathConfig::getInstance().resetToExecutable(exe.wstring());
        PathConfig::getInstance().setInstallFolders();
        hp().setSystemDpi(GetParam());
        hp().setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        MainThemes::load(theme, "/nonexistent/Themes.json");
        ReportGridTest::SetUp();
    }
    void TearDown() override {
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        ReportGridTest::TearDown();
        CodeInfos::getInstance().setTradeCodeInfos(0, nullptr);
        MainThemes::release(theme);
    }
    static HeadlessPlatform& hp() { return static_cast<HeadlessPlatform&>(UIPlatform::get()); }
    int px(int units) const { return units * static_cast<int>(GetParam()) / 96; }
    // Shows the view alone in a window of w × h units.
    template <class View>
    View* open(int w, int h) {
        wnd = std::make_unique<VXWnd>(L"report", 0u, &root);
        View* view = root.addNewChild<View>();
        wnd->show(nullptr, RECT{0, 0, px(w), px(h)}, 0);
        root.setRect({0, 0, px(w), px(h)});
        view->setRect({0, 0, px(w), px(h)});
        hp().dispatchPending();
        return view;
    }
    bool matches(const std::string& name) {
        root.repaint();
        hp().dispatchPending();
        return vxtest::matchesGolden(hp().surface(wnd->getHWND()), name + "-" + std::to_string(GetParam()), 8);
    }

    // Two lots of the DCE call held long.
    LocalPosInfoPtr heldCall() {
        suit().setGenerated(true);
        openTrade({.id = "1", .code = "m2409-C-3000", .volume = 2, .price = 50, .exchange = "DCE"});
        return account->getPosInfo(PosKey(option, DirectionType::Buy, HedgeType::Speculation));
    }

    std::unique_ptr<MainThemes> theme;
    VXUIBase root;
    std::unique_ptr<VXWnd> wnd;
};

TEST_P(ReportPicturesTest, OrderGridSortedSelectedHoveredTicked) {
    const char* times[] = {"09:30:01", "09:30:02", "09:30:03", "09:30:04", "09:30:05", "09:30:06"};
    for (int seq = 1; seq <= 6; ++seq)
        book({.seq = seq, .code = seq == 6 ? "m2409" : "rb2410", .direction = seq % 2 ? '0' : '1',
              .status = seq == 3 ? '5' : '3', .traded = seq == 2 ? 2 : 0, .price = 3500.0 + (seq * 7) % 10,
              .time = times[seq - 1], .exchange = seq == 6 ? "DCE" : "SHFE"});
    auto* grid = open<AccOrderGrid>(640, 240);
    grid->loadHeaderT("选,8071,30,0|委托号,65,60,2|合约,63,80,1|买卖,270,50,0|价格,129,70,2|委托量,130,60,2|"
                      "成交量,113,60,2|状态,157,100,1|");
    grid->reloadOrders();
    grid->setSort(4, kSortDesc);
    grid->selectAt(1, WndMsg::LButtonDown, false, false);
    grid->selectAt(2, WndMsg::LButtonDown, true, false);
    account->getOrderInfoByKey(grid->getRowKey(0))->setChecked(true);
    hp().injectMotion(wnd->getHWND(), {px(200), px(30) + px(28) * 3 + px(14)});  // the fourth row
    hp().dispatchPending();
    EXPECT_EQ(grid->hoverRow(), 3);
    EXPECT_TRUE(matches("order-grid"));
}

// The all-orders panel of a group with its group order expanded (no member
// order yet: the minus box alone), then of the account with the order menu
// open over two selected orders, one of them finished.
TEST_P(ReportPicturesTest, OrderPanelGroupExpandedAndMenuOpen) {
    const GroupSmartOrderRef order = fileGroupOrder(2);
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    auto* panel = open<DlgReportOrder>(640, 240);
    ASSERT_TRUE(panel->grid().isGroupGridVisible());
    panel->grid().groupGrid().loadHeaderT("账户/组,8103,150,1|合约,63,80,1|买卖,270,50,0|委托量,130,60,2|");
    panel->grid().groupGrid().toggle(order->getID());
    EXPECT_TRUE(matches("order-panel-group"));

    book({.seq = 1, .status = '3', .time = "09:30:01"});
    book({.seq = 2, .direction = '1', .status = '5', .time = "09:30:02"});
    selector.setGroupSelAccGroup(SelAccGroup(account));
    run();
    hp().dispatchPending();
    ASSERT_TRUE(panel->grid().isAccountGridVisible());
    AccOrderGrid& grid = panel->grid().accountGrid();
    grid.loadHeaderT("选,8071,30,0|委托号,65,60,2|合约,63,80,1|买卖,270,50,0|价格,129,70,2|状态,157,100,1|");
    grid.reloadOrders();
    grid.selectAt(0, WndMsg::LButtonDown, false, false);
    grid.selectAt(1, WndMsg::LButtonDown, true, false);
    hp().injectMotion(wnd->getHWND(), {px(120), px(60)});
    grid.openOrderMenu();
    hp().dispatchPending();
    HWND menu = grid.orderMenu().wnd().getHWND();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(vxtest::matchesGolden(hp().surface(menu), "order-menu-" + std::to_string(GetParam()), 8));
    grid.orderMenu().wnd().destroyWnd();
}

TEST_P(ReportPicturesTest, InstrumentList) {
    const vxtest::SavedCatalogueServices services(&CatalogueServices::tradingDay);
    vxtest::setCatalogueTradingDay();
    // Built for this case: the tear-down empties the catalogue, and a list
    // kept from an earlier case would hold that case's keys, not the ones the
    // catalogue hands out now.
    vxtest::installTradeCatalogue(vxtest::buildTradeCatalogue());
    open<DlgReportCodeList>(420, 220);
    EXPECT_TRUE(matches("code-list"));
}

// The position panel: the summary with a row selected and the tool bar, the
// details, then the group totals with the first total expanded.
TEST_P(ReportPicturesTest, PositionPanelSummaryDetailAndGroup) {
    installPositionLookup();
    suit().setGenerated(true);
    openTrade({.id = "1", .volume = 2});
    openTrade({.id = "2", .code = "m2409", .direction = '1', .volume = 3, .price = 3000, .exchange = "DCE"});
    openTrade({.id = "3", .code = "m2409", .direction = '1', .volume = 1, .price = 3010, .time = "09:31:00",
               .exchange = "DCE"});
    const char* columns = "合约,63,80,1|买卖,270,50,0|持仓,135,60,2|开仓均价,136,80,2|可用,137,60,2|止盈,8031,60,2|";
    auto* panel = open<DlgReportPosition>(760, 220);
    panel->summaryGrid().loadHeaderT(columns);
    panel->detailGrid().loadHeaderT(columns);
    panel->groupGrid().loadHeaderT("账户/组,8103,150,1|合约,63,80,1|买卖,270,50,0|持仓,135,60,2|");
    panel->onSize();
    VXListRowContext ctx;
    ctx.row = 1;
    panel->summaryGrid().onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
    run();
    EXPECT_TRUE(matches("position-summary"));

    panel->onButtonClicked(&panel->detailButton());
    EXPECT_EQ(panel->detailGrid().getRowCount(), 3);
    EXPECT_TRUE(matches("position-detail"));

    group = std::make_shared<AccGroup>(L"一组");
    account->setGroup(group);
    group->_addAcc0(account);
    group->updateTotalPositions();
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    ASSERT_EQ(panel->shown(), DlgReportPosition::Shown::Group);
    panel->groupGrid().updateRows();
    ASSERT_EQ(panel->groupGrid().getRowCount(), 2);
    const auto first = panel->groupGrid().rowAt(0);
    panel->groupGrid().toggle(*first.total);
    EXPECT_TRUE(matches("position-group"));
    selector.setGroupSelAccGroup(SelAccGroup());
    run();
}

// The condition-order panel over running and paused orders (the state colours),
// one row checked, with its buttons and filter row.
TEST_P(ReportPicturesTest, ConditionPanelRunningAndPaused) {
    vxtest::emptyConditionRules();
    ConditionRules::getInstance().setClock([] { return int64_t(1718157600); });
    for (int n = 0; n < 4; ++n) {
        auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, account->getID()));
        rule->codeKey = n == 3 ? m09 : rb;
        rule->hedge = '1';
        rule->direction = n % 2 ? '1' : '0';
        rule->offset = n == 2 ? '1' : '0';
        rule->priceType = n == 1 ? 2 : 3;
        rule->price = 3500 + n;
        rule->volume = 1 + n;
        rule->triggerType = n % 2 ? ConditionRule::kTriggerPrice : ConditionRule::kTriggerTime;
        rule->triggerPrice = 3490;
        rule->triggerTime = 93000;
        EXPECT_EQ(ConditionRules::getInstance().addRule(rule, 3362, false), L"");
        // The grid reads the state only: running without a trigger armed.
        if (n % 2 == 0) rule->setState(ConditionRule::kRunning);
    }
    ConditionRules::getInstance().setClock({});
    run();
    auto* panel = open<DlgReportCondition>(720, 260);
    // No ID column: the sequence numbers are the process's, shared with earlier tests.
    panel->grid().loadHeaderT("选,8071,30,0|合约,64,70,1|买卖开平,8034,80,1|委托价,129,70,2|"
                              "数量,130,40,2|触发条件,8033,170,1|状态,8001,60,0|");
    panel->grid().updateRows();
    panel->grid().onCheckClicked(1);
    const bool same = matches("condition-panel");
    vxtest::emptyConditionRules();
    EXPECT_TRUE(same);
}

// The spread position panel on its summary with the row selected, and the
// spread order panel with its order selected.
TEST_P(ReportPicturesTest, SpreadPanels) {
    ordertest::SpreadPosition spread({"m2505", 1, 1}, {"m2506", 2, 2}, '0', 7);
    ASSERT_TRUE(spread.position);
    auto* positions = open<DlgReportPositionArbitrage>(520, 160);
    positions->summaryGrid().loadHeaderT("套利合约,64,90,1|多空,8021,50,0|持仓,135,50,2|腿持仓,8123,80,2|状态,8020,60,0|");
    positions->onSize();
    VXListRowContext ctx;
    ctx.row = ctx.dataRow = 0;
    positions->summaryGrid().onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
    run();
    EXPECT_TRUE(matches("spread-positions"));
    wnd->destroyWnd();
    wnd.reset();

    auto order = arbtest::makeSpreadOrder(*spread.arb, '0', DirectionType::Buy, 2, {spread.accA, spread.accB});
    ArbPositions::getInstance().addOrder(order);
    auto* orders = open<DlgReportOrderArbitrage>(520, 160);
    // No order id: it comes from the process-wide counter.
    orders->grid().loadHeaderT("套利合约,64,90,1|买卖开平,8021,70,0|数量,8022,50,2|腿委托,8028,80,2|");
    orders->onSize();
    orders->grid().onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
    run();
    EXPECT_TRUE(matches("spread-orders"));
    ArbPositions::getInstance().clearOrders();
}

// The strategy monitor with two grid strategies, the older ticked.
TEST_P(ReportPicturesTest, StrategyMonitor) {
    strategytest::addStrategy(*account, 5);
    strategytest::addStrategy(*account, 9);
    auto* panel = open<DlgReportStrategy>(520, 160);
    panel->grid().loadHeaderT("选,8071,30,0|编号,8026,50,2|合约,63,80,1|状态,8108,70,0|明细,8110,40,0|");
    panel->grid().reloadStrategyIds();
    panel->grid().onCheckClicked(1);
    panel->onSize();
    EXPECT_TRUE(matches("strategy-monitor"));
    account->clearOrders();
}

// The run details of a grid strategy: its two orders of the account's four,
// the newer one selected.
TEST_P(ReportPicturesTest, StrategyRunDetails) {
    const char* times[] = {"09:30:01", "09:30:02", "09:30:03", "09:30:04"};
    for (int seq = 1; seq <= 4; ++seq)
        book({.seq = seq, .direction = seq % 2 ? '0' : '1', .status = seq == 1 ? '0' : '3', .traded = seq == 1 ? 5 : 0,
              .price = 3500.0 + seq, .time = times[seq - 1]});
    strategytest::addStrategy(*account, 5, {3, 1});
    auto* grid = open<DlgReportStrategyOrder>(WndReportStrategyOrderFrame::kWidth / 2, 160);
    grid->loadHeaderT("委托号,65,60,2|合约,63,80,1|买卖,270,50,0|价格,129,70,2|成交量,113,60,2|状态,157,100,1|");
    grid->setStrategyID(5);
    grid->updateOrders();
    ASSERT_EQ(grid->getRowCount(), 2);
    grid->selectAt(0, WndMsg::LButtonDown, false, false);
    EXPECT_TRUE(matches("strategy-run-details"));
    account->clearOrders();
}

// The trades panel under "只显示期货合约" with a row hovered (never drawn
// selected), then its menu with that filter checked.
TEST_P(ReportPicturesTest, TradesPanelFilteredAndItsMenu) {
    const auto trade = [this](const books::Trade& t) { ASSERT_TRUE(suit().trades().onTrade(books::tradeReport(t), nullptr)); };
    trade({.id = "1", .volume = 2, .time = "09:30:01"});
    trade({.id = "2", .code = "m2409", .direction = '1', .offset = '1', .price = 3001, .time = "09:30:02",
           .exchange = "DCE"});
    trade({.id = "3", .code = "m2409-C-3000", .price = 52, .time = "09:30:03", .exchange = "DCE"});
    trade({.id = "4", .direction = '1', .price = 3504, .time = "09:30:04"});
    auto* grid = open<DlgReportTrade>(560, 200);
    grid->loadHeaderT("成交编号,66,70,2|合约,63,90,1|买卖,270,50,0|开平,118,50,0|成交价,114,70,2|成交量,113,60,2|"
                      "成交时间,116,80,2|");
    grid->onMenuCommand(DlgReportTrade::Menu::kFuturesOnly);
    ASSERT_EQ(grid->getRowCount(), 3);
    VXListRowContext ctx;
    ctx.row = 1;
    grid->onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
    hp().injectMotion(wnd->getHWND(), {px(200), px(30) + px(28) + px(14)});  // the second row
    hp().dispatchPending();
    EXPECT_TRUE(matches("trades-panel"));
    ASSERT_TRUE(grid->openMenu());
    hp().dispatchPending();
    HWND menu = grid->menu().wnd().getHWND();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(vxtest::matchesGolden(hp().surface(menu), "trades-menu-" + std::to_string(GetParam()), 8));
    grid->menu().wnd().destroyWnd();
}

// The quote-request records: accepted, refused with the exchange's text, and
// submitted, framed above "确定".
TEST_P(ReportPicturesTest, QuoteRequestRecords) {
    for (auto [ref, status, message] : {std::tuple{"1", 'b', "accepted"}, std::tuple{"2", 'c', "exchange busy"},
                                        std::tuple{"3", 'a', ""}}) {
        CTP_677::CThostFtdcForQuoteField r{};
        books::put(r.ForQuoteRef, ref);
        books::put(r.InstrumentID, "m2409-C-3000");
        books::put(r.InsertTime, "09:31:00");
        books::put(r.StatusMsg, message);
        r.ForQuoteStatus = status;
        account->OnRspQryForQuote(&r, nullptr, 0, false);
    }
    auto* dlg = open<DlgReportForQuote>(520, 240);
    dlg->grid().loadHeaderT("合约,63,110,1|状态,157,70,1|状态信息,163,160,1|询价时间,203,80,2|");
    dlg->grid().setAccount(account);
    dlg->onSize();
    EXPECT_TRUE(matches("quote-requests"));
}

// The option position panel over a long and a short option of one
// underlying, the long one selected.
TEST_P(ReportPicturesTest, OptionPositions) {
    installPositionLookup();
    suit().setGenerated(true);
    openTrade({.id = "1", .code = "m2409-C-3000", .volume = 2, .price = 50, .exchange = "DCE"});
    openTrade({.id = "2", .code = "m2409-C-3000", .direction = '1', .volume = 1, .price = 52, .exchange = "DCE"});
    auto* panel = open<DlgReportPositionOption>(640, 200);
    panel->summaryGrid().loadHeaderT("合约,63,110,1|标的,122,80,1|买卖,270,50,0|持仓,135,60,2|可用,137,60,2|");
    panel->onSize();
    VXListRowContext ctx;
    ctx.row = 0;
    panel->summaryGrid().onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
    run();
    EXPECT_TRUE(matches("option-positions"));
}

// The exercise-order panel over a pending exercise (selected) and a finished one.
TEST_P(ReportPicturesTest, ExerciseOrders) {
    suit().execOrders().onExecOrder(reportgrid::execReport("  1", '0'));
    suit().execOrders().onExecOrder(reportgrid::execReport("  2"));
    auto* orders = open<DlgReportExecOrder>(640, 200);
    orders->grid().loadHeaderT("委托号,65,60,2|合约,63,110,1|类型,8145,60,0|数量,130,50,2|执行结果,8147,90,1|");
    orders->onSize();
    VXListRowContext ctx;
    ctx.row = 0;
    orders->grid().onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
    EXPECT_TRUE(matches("exercise-orders"));
}

// The exercise dialog of a DCE call (radios off, "放弃自动行权") and the
// self-close dialog of the same position.
TEST_P(ReportPicturesTest, ExerciseDialog) {
    const LocalPosInfoPtr pos = heldCall();
    ASSERT_TRUE(pos);
    auto* dlg = open<DlgOptionExercisePrivate>(DlgOptionExerciseSelfCloseBase::kWidth,
                                               DlgOptionExerciseSelfCloseBase::kHeight);
    dlg->open(*pos);
    dlg->onSize();
    EXPECT_TRUE(matches("exercise-dialog"));
}

TEST_P(ReportPicturesTest, SelfCloseDialog) {
    const LocalPosInfoPtr pos = heldCall();
    ASSERT_TRUE(pos);
    auto* dlg = open<DlgOptionSelfClosePrivate>(DlgOptionExerciseSelfCloseBase::kWidth,
                                                DlgOptionExerciseSelfCloseBase::kHeight);
    dlg->open(*pos);
    dlg->onSize();
    EXPECT_TRUE(matches("self-close-dialog"));
}

INSTANTIATE_TEST_SUITE_P(Dpi, ReportPicturesTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
