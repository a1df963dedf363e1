// The strategy monitor and its run details against the simulated broker: grid
// strategies of u1 on m2501 started through the smart-order entry, the panel
// and the run-details grid fed by the account's own events through the hub on
// a headless UI thread. The actions are checked in the engine's root states,
// the run details against the broker's orders.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Logs/Logs.h"
#include "OrderGridSimFixture.h"
#include "StrategyRoots.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "TradeUI/DlgReport/DlgReportStrategy.h"
#include "TradeUI/DlgReport/DlgReportStrategyOrder.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace vxtest {
namespace {

class StrategyMonitorSim : public OrderGridSim {
protected:
    // A grid over m2501: buy `volume` at 3500, close 3 above the fill, once.
    std::shared_ptr<AccSmartOrder> startGrid(const std::shared_ptr<Account>& a, int volume) {
        InsertOrderInfoEx r(key("m2501"), SelAccGroup(a));
        r.direction = '0';
        r.offsetFlag = '0';
        r.volume = volume;
        r.price = 3500;
        r.priceType = PriceType::Limit;
        r.rules.addRule(std::make_shared<GridStrategyRule>(L"G", true, 1, 5, 3, 1, true));
        return startKept(r);
    }
    // Liquidity for m2501; resting orders take what crosses them.
    void book(std::vector<simctp::SimLevel> bids, std::vector<simctp::SimLevel> asks) {
        front.broker().setBook("m2501", std::move(bids), std::move(asks), 3800, 3200);
        front.pushInstrumentStatus("DCE", "m2501", THOST_FTDC_IS_Continous);
    }
    // The broker's orders of u1 in m2501, newest first.
    std::vector<Row> gridOrdersAtBroker(const std::shared_ptr<Account>& a) {
        std::vector<Row> out;
        const auto orders = front.broker().orders();
        for (auto it = orders.rbegin(); it != orders.rend(); ++it)
            if (std::string(it->InvestorID) == a->getUserId() && std::string(it->InstrumentID) == "m2501")
                out.push_back({std::to_wstring(it->BrokerOrderSeq), std::to_wstring(it->VolumeTraded),
                               toTextOrderStatus(it->OrderStatus)});
        return out;
    }
    bool placed(const AccSmartOrder& root) { return root.recorder().getOrderIds().size() == 1; }

    BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
};

// The run details list the strategy's exchange orders as the broker books
// them, and follow the close order the strategy sends after its fill while
// the grid is open; an order of the account outside the strategy never shows.
TEST_F(StrategyMonitorSim, RunDetailsFollowTheOrdersTheStrategySends) {
    auto a = ready(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    book({}, {});
    auto root = startGrid(a, 2);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return placed(*root); }));
    ASSERT_TRUE(start(a, '0', 1, 3300, "rb2410"));  // not the strategy's

    DlgReportStrategyOrder details;
    details.loadHeaderT(kColumns);
    details.setStrategyID(root->getID());
    details.updateOrders();
    // The root holds its order's id once sent; the broker's report of it may
    // still be on its way to the account's record, and the grid follows it.
    ASSERT_TRUE(uiEventually([&] { return gridRows(details).size() == 1 && gridRows(details) == gridOrdersAtBroker(a); }))
        << ::testing::PrintToString(gridRows(details)) << " vs "
        << ::testing::PrintToString(gridOrdersAtBroker(a));

    // The buy fills at 3498; the strategy sends its close at 3501.
    book({}, {{3498, 2}});
    ASSERT_TRUE(uiEventually([&] { return gridRows(details).size() == 2 && gridRows(details) == gridOrdersAtBroker(a); }))
        << ::testing::PrintToString(gridRows(details)) << " vs "
        << ::testing::PrintToString(gridOrdersAtBroker(a));
    EXPECT_EQ(gridRows(details)[1].traded, L"2");
}

// The run-details window of a new strategy, opened from the monitor's detail
// image before the broker booked the strategy's first order (its answer
// held back for a while): empty; then, with the window open, the buy the
// broker books and, once the buy fills, the close the strategy sends, each
// row as the broker has it.
TEST_F(StrategyMonitorSim, RunDetailsWindowOpensEmptyAndFillsAsTheBrokerBooks) {
    auto a = ready(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    book({}, {});
    // Shorter than the order's and the request's time-outs.
    front.delay("ReqOrderInsert", 2000);
    auto root = startGrid(a, 2);
    ASSERT_TRUE(root);
    DlgReportStrategy panel;
    DlgReportStrategy_Grid& grid = panel.grid();
    grid.loadHeaderT("选,8071,30,0|编号,8026,50,2|明细,8110,40,0|");
    ASSERT_EQ(grid.rowIds(), std::vector<int32_t>{root->getID()});

    // Runs inside the window's modal loop, again and again until the rows
    // went through every step or the time is up; then closes the window.
    enum Step { kOpened, kBuyBooked, kCloseBooked, kDone } step = kOpened;
    bool openedEmpty = false;
    std::vector<Row> last, atBroker;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::function<void()> watch = [&] {
        VXWnd* top = vxtest::topWnd(static_cast<HeadlessPlatform&>(UIPlatform::get()));
        auto* details = top ? dynamic_cast<DlgReportStrategyOrder*>(top->getRoot()) : nullptr;
        if (!details) {
            ADD_FAILURE() << "no run-details window";
            if (top) top->closeWnd(DlgResult::Dismiss);
            return;
        }
        if (step == kOpened) details->loadHeaderT(kColumns);
        last = gridRows(*details);
        atBroker = gridOrdersAtBroker(a);
        if (step == kOpened) {
            openedEmpty = last.empty() && atBroker.empty();
            step = kBuyBooked;
        } else if (last == atBroker && last.size() == 1 && step == kBuyBooked) {
            book({}, {{3498, 2}});  // the buy fills; the strategy sends its close
            step = kCloseBooked;
        } else if (last == atBroker && last.size() == 2 && last[1].traded == L"2" && step == kCloseBooked) {
            step = kDone;
        }
        if (step == kDone || std::chrono::steady_clock::now() > deadline) {
            top->closeWnd(DlgResult::Dismiss);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ui->uiThread().post([&] { watch(); });
    };
    ui->uiThread().post([&] { watch(); });
    VXListRowContext row;
    row.row = row.dataRow = 0;
    VXGridCellContext detailCell;
    detailCell.col = 2;
    grid.onItemMouse(row, detailCell, WndMsg::LButtonDown, POINT{});

    EXPECT_TRUE(openedEmpty) << "the broker booked the first order before the window looked";
    EXPECT_EQ(step, kDone) << ::testing::PrintToString(last) << " vs " << ::testing::PrintToString(atBroker);
    EXPECT_EQ(vxtest::topWnd(static_cast<HeadlessPlatform&>(UIPlatform::get())), nullptr);
}

// Ticks survive the account's order events and repaints and go with another
// account. Pause with only a stopped strategy ticked is refused without a
// question; with two operable ones among the ticked the question counts all
// three and each ticked root gets the call: the operable ones pause, the
// stopped one is refused by the engine. A strategy deleted meanwhile writes
// its error record; the ticks go and the rows reload.
TEST_F(StrategyMonitorSim, ActionsReachEveryTickedRootAndTicksFollowTheAccount) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    book({}, {});
    auto stopped = startGrid(a, 1);
    auto first = startGrid(a, 1);
    auto second = startGrid(a, 1);
    ASSERT_TRUE(stopped && first && second);
    ASSERT_TRUE(eventually([&] { return placed(*stopped) && placed(*first) && placed(*second); }));
    stopped->stop();
    ASSERT_EQ(stopped->getRootAction(), RootSmartOrderBase::kStopped);

    DlgReportStrategy panel;
    DlgReportStrategy_Grid& grid = panel.grid();
    ASSERT_TRUE(uiEventually([&] { return grid.rowIds().size() == 3; }));
    EXPECT_EQ(grid.rowIds(), (std::vector<int32_t>{second->getID(), first->getID(), stopped->getID()}));
    strategytest::tick(grid, {stopped->getID()});
    // The stop's reports bring 1051; a repaint request too.
    hub().post(kMsgRecount);
    ASSERT_TRUE(front.quiesce());
    run();
    EXPECT_EQ(grid.ticked(), (std::set<int32_t>{stopped->getID()}));

    boxes.answer({L"确定"});
    panel.onButtonClicked(&panel.tools().button(0));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"该策略已完成/已终止不能进行此操作");
    EXPECT_EQ(first->getRootAction(), RootSmartOrderBase::kRunning);

    strategytest::tick(grid, {first->getID(), second->getID()});
    selector->got.clear();
    boxes.seen.clear();
    boxes.answer({L"是"});
    panel.onButtonClicked(&panel.tools().button(0));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"当前已选择 3 条策略，是否继续操作");
    EXPECT_EQ(first->getRootAction(), RootSmartOrderBase::kPaused);
    EXPECT_EQ(second->getRootAction(), RootSmartOrderBase::kPaused);
    // Stopped, then completed once its cancelled order ended: never paused.
    EXPECT_NE(stopped->getRootAction(), RootSmartOrderBase::kPaused);
    run();
    const std::vector<uint32_t> ids = selector->ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 1051u), ids.end());

    // Another account: no strategies, no ticks.
    selector->setGroupSelAccGroup(SelAccGroup(b));
    run();
    EXPECT_TRUE(grid.rowIds().empty());
    EXPECT_TRUE(grid.ticked().empty());

    selector->setGroupSelAccGroup(SelAccGroup(a));
    run();
    strategytest::tick(grid, {first->getID()});
    ASSERT_EQ(a->delStrategyOrderByID(101, first->getID()), nullptr);
    std::vector<std::wstring> errors;
    Logs::getInstance().setPopErrorSink([&](const Logs::LogMsgPtr& m) {
        if (m->text.find(L"删除失败") != std::wstring::npos) errors.push_back(m->text);
    });
    boxes.seen.clear();
    boxes.answer({L"是"});
    panel.onButtonClicked(&panel.tools().button(3));
    Logs::getInstance().setPopErrorSink(nullptr);
    EXPECT_EQ(errors, std::vector<std::wstring>{L"[" + std::to_wstring(first->getID()) + L"]删除失败 没有找到策略订单"});
    run();
    EXPECT_TRUE(grid.ticked().empty());
    EXPECT_EQ(grid.rowIds(), (std::vector<int32_t>{second->getID(), stopped->getID()}));
}

}  // namespace
}  // namespace vxtest
