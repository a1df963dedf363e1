// The account order grids over a day at the simulated broker: five orders
// placed through the smart-order entry (one resting, one part filled, one
// cancelled, one refused by the exchange, one on an option), the grids fed
// by the account's own events through the message hub on a headless UI
// thread. Every check compares the grids with the broker's books.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AccountSim/OrdersSimFixture.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeType.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"
#include "VXCtrl/VXApp.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace vxtest {
namespace {

constexpr const char* kColumns = "选,8071,30,0|委托号,65,70,2|合约,63,90,1|价格,129,80,2|成交量,113,60,2|状态,157,90,1|";
constexpr int32_t kColCheck = 0, kColId = 1, kColPrice = 3, kColTraded = 4, kColState = 5;

// One order as a grid shows it and as the broker books it.
struct Row {
    std::wstring id, traded, state;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Row& r) {
        return os << testing::PrintToString(r.id) << "/" << testing::PrintToString(r.traded) << "/"
                  << testing::PrintToString(r.state);
    }
};

class OrderGridSim : public OrdersSimTest {
protected:
    OrderGridSim() {
        UIPlatform::install(std::make_unique<HeadlessPlatform>());
        ui = std::make_unique<hubtest::TestApp>();
        EXPECT_EQ(ui->init(), 0);
    }
    ~OrderGridSim() override {
        hub().stop();
        hub().attachUIThread(nullptr);
        hub().takePending();
        ui.reset();
        UIPlatform::install(nullptr);
    }
    void SetUp() override {
        OrdersSimTest::SetUp();
        front.broker().setBook("m2409-C-3000", {{48, 4}}, {{52, 4}}, 100, 1);
        hub().takePending();
        hub().attachUIThread(&ui->uiThread());
        selector = std::make_unique<hubtest::RecGroupWnd>();
    }
    void TearDown() override {
        // The group and the queued events hold the account: let go before
        // the accounts are ended.
        selector->setGroupSelAccGroup(SelAccGroup());
        run();
        selector.reset();
        hub().attachUIThread(nullptr);
        ui->uiThread().clearEvents();
        OrdersSimTest::TearDown();
    }
    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }
    void run() { ui->uiThread().processEvents(); }
    // Runs the UI thread until cond holds (bounded).
    template <class F>
    bool uiEventually(F&& cond) {
        return eventually([&] {
            run();
            return cond();
        });
    }

    // The scripted day; true when every order reached the state it is meant to.
    bool tradeDay(const std::shared_ptr<Account>& a) {
        queued = start(a, '0', 1, 3490);
        partFilled = start(a, '0', 2, 3500);  // takes the one lot offered
        cancelled = start(a, '0', 1, 3489);
        rejected = start(a, '0', 1, 3900);  // above the upper limit
        option = start(a, '0', 1, 50, "m2409-C-3000");
        if (!queued || !partFilled || !cancelled || !rejected || !option) return false;
        const auto placed = [](const std::shared_ptr<AccSmartOrder>& o) {
            return (finalOf(*o)->getFlags() & SmartOrderBase::kPlaced) != 0;
        };
        if (!eventually([&] { return placed(cancelled); })) return false;
        if (!a->cancelOrderByOrderKey(finalOf(*cancelled)->getOrderKey(), 104).empty()) return false;
        return eventually([&] {
            return placed(queued) && placed(option) && partFilled->recorder().getTradedVolume() == 1 &&
                   finalOf(*cancelled)->isEnd_s() && finalOf(*rejected)->isEnd_s() && brokerRows(a, 0).size() == 5 &&
                   listIds(*a, 0).size() == 5 && listIds(*a, 6).size() == 3;
        });
    }

    // The broker's orders of the account in the list kind's selection, newest
    // first (the account lists them so).
    std::vector<Row> brokerRows(const std::shared_ptr<Account>& a, int kind) {
        std::vector<Row> out;
        const auto orders = front.broker().orders();
        for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
            if (std::string(it->InvestorID) != a->getUserId()) continue;
            const bool isOption = std::string(it->InstrumentID).find("-C-") != std::string::npos;
            const bool live = it->OrderStatus == '1' || it->OrderStatus == '3';
            const int all = kind >= 6 ? 6 : 0;
            if (all == 6 && !live) continue;
            if (kind == all + 1 && isOption) continue;
            if (kind == all + 2 && !isOption) continue;
            out.push_back({std::to_wstring(it->BrokerOrderSeq), std::to_wstring(it->VolumeTraded),
                           toTextOrderStatus(it->OrderStatus)});
        }
        return out;
    }
    static std::wstring cell(AccOrderGridBase& grid, int32_t row, int32_t col) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, grid.getColFieldID(col), v);
        return t ? t : L"";
    }
    static std::vector<Row> gridRows(AccOrderGridBase& grid) {
        std::vector<Row> out;
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r)
            out.push_back({cell(grid, r, kColId), cell(grid, r, kColTraded), cell(grid, r, kColState)});
        return out;
    }
    static int32_t rowOf(AccOrderGridBase& grid, const AccSmartOrder& order) {
        const std::wstring id = std::to_wstring(finalOf(order)->getOrderKey());
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r)
            if (cell(grid, r, kColId) == id) return r;
        return -1;
    }
    static void clickCheck(AccOrderGridBase& grid, int32_t row) {
        VXListRowContext ctx;
        ctx.row = row;
        VXGridCellContext cell;
        cell.col = kColCheck;
        grid.onItemMouse(ctx, cell, WndMsg::LButtonUp, POINT{});
    }

    std::unique_ptr<hubtest::TestApp> ui;
    std::unique_ptr<hubtest::RecGroupWnd> selector;  // group 0, whose selection the grids show
    std::shared_ptr<AccSmartOrder> queued, partFilled, cancelled, rejected, option;
};

// After the day the grids equal the broker's books in the account's order,
// for every list kind the filters reach.
TEST_F(OrderGridSim, TheGridsEqualTheBrokersOrdersForEveryFilter) {
    auto a = ready(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    AccOrderGrid all;
    RevocableOrderGrid live;
    for (AccOrderGrid* g : {&all, static_cast<AccOrderGrid*>(&live)}) {
        g->loadHeaderT(kColumns);
        g->reloadOrders();
    }
    ASSERT_TRUE(tradeDay(a));
    // The account's own events bring the rows.
    ASSERT_TRUE(uiEventually([&] { return all.getRowCount() == 5 && gridRows(all) == brokerRows(a, 0); }))
        << ::testing::PrintToString(gridRows(all)) << " vs " << ::testing::PrintToString(brokerRows(a, 0));
    ASSERT_TRUE(uiEventually([&] { return gridRows(live) == brokerRows(a, 6); }));
    EXPECT_EQ(gridRows(live).size(), 3u) << "the resting, the part-filled and the option order";

    struct Step {
        AccOrderGrid* grid;
        int32_t item, kind;
    } steps[] = {{&all, 8, 1}, {&all, 9, 2}, {&all, 9, 0}, {&live, 8, 7}, {&live, 9, 8}, {&live, 9, 6}};
    for (const Step& s : steps) {
        s.grid->toggleFilter(s.item);
        ASSERT_EQ(s.grid->listKind(), s.kind);
        EXPECT_EQ(gridRows(*s.grid), brokerRows(a, s.kind)) << "list " << s.kind;
        EXPECT_FALSE(gridRows(*s.grid).empty()) << "list " << s.kind;
    }
}

// The reports of a cancel of everything clear the selection of a shown grid
// and keep its sort; a hidden grid hears none of them and reloads when shown;
// the ticked order stays at the broker.
TEST_F(OrderGridSim, CancelAllSparesTheTickedOrderAndItsReportsReloadOnlyShownGrids) {
    auto a = ready(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    VXUIBase parent;
    auto* all = parent.addNewChild<AccOrderGrid>();
    auto* live = parent.addNewChild<RevocableOrderGrid>();
    for (AccOrderGrid* g : {all, static_cast<AccOrderGrid*>(live)}) g->loadHeaderT(kColumns);
    ASSERT_TRUE(tradeDay(a));
    ASSERT_TRUE(uiEventually([&] { return gridRows(*all) == brokerRows(a, 0) && gridRows(*live) == brokerRows(a, 6); }));

    // Sorted by price, descending; everything selected.
    all->setSort(kColPrice, kSortDesc);
    all->selectAt(0, WndMsg::LButtonDown, false, false);
    all->selectAt(all->getRowCount() - 1, WndMsg::LButtonDown, false, true);
    ASSERT_EQ(all->selectedKeys().size(), 5u);
    // The resting order ticked in the cancellable grid; the hidden one keeps a selection.
    const int32_t row = rowOf(*live, *queued);
    ASSERT_GE(row, 0);
    clickCheck(*live, row);
    const auto order = a->getOrderInfoByKey({OrderRowKey::kExchange, finalOf(*queued)->getOrderKey(), 0});
    ASSERT_TRUE(order && order->isChecked());
    live->selectAt(row, WndMsg::LButtonDown, false, false);
    live->hide();

    ASSERT_TRUE(a->cancelAllOrders(104, true));
    ASSERT_TRUE(eventually([&] { return finalOf(*partFilled)->isEnd_s() && finalOf(*option)->isEnd_s(); }));
    ASSERT_TRUE(eventually([&] { return listIds(*a, 6).size() == 1; }));
    EXPECT_EQ(brokerRows(a, 6), (std::vector<Row>{{std::to_wstring(finalOf(*queued)->getOrderKey()), L"0",
                                                    toTextOrderStatus('3')}}))
        << "only the ticked order still rests at the broker";

    ASSERT_TRUE(uiEventually([&] { return all->selectedKeys().empty(); })) << "a report clears the selection";
    EXPECT_EQ(all->getSortDir(), kSortDesc);
    std::vector<double> prices;
    for (int32_t r = 0; r < all->getRowCount(); ++r) prices.push_back(std::stod(cell(*all, r, kColPrice)));
    EXPECT_TRUE(std::is_sorted(prices.rbegin(), prices.rend())) << ::testing::PrintToString(prices);
    std::vector<Row> sortedBroker = brokerRows(a, 0), shown = gridRows(*all);
    auto byId = [](const Row& x, const Row& y) { return x.id < y.id; };
    std::sort(sortedBroker.begin(), sortedBroker.end(), byId);
    std::sort(shown.begin(), shown.end(), byId);
    EXPECT_EQ(shown, sortedBroker) << "the same orders in the sorted order";

    EXPECT_EQ(live->selectedKeys().size(), 1u) << "hidden, it heard no report";
    live->show();
    EXPECT_TRUE(live->selectedKeys().empty());
    EXPECT_EQ(gridRows(*live), brokerRows(a, 6));
}

// A new trading day at the broker: the account's new-day events reload the
// grid, which then equals the new day's (empty) books.
TEST_F(OrderGridSim, ANewTradingDayReloadsTheGrid) {
    auto a = ready(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    AccOrderGrid all;
    all.loadHeaderT(kColumns);
    all.reloadOrders();
    ASSERT_TRUE(tradeDay(a));
    ASSERT_TRUE(uiEventually([&] { return all.getRowCount() == 5; }));
    all.selectAt(0, WndMsg::LButtonDown, false, false);
    ASSERT_FALSE(all.selectedKeys().empty());

    // The day's orders end with the day; their roots go first.
    for (auto* o : {&queued, &partFilled, &option}) a->cancelOrderByOrderKey(finalOf(**o)->getOrderKey(), 104);
    ASSERT_TRUE(eventually([&] { return listIds(*a, 6).empty(); }));
    front.broker().advanceTradingDay("20240613", {{"rb2410", 3500}});
    front.setTradingDay("20240613");
    a->reconnectLater();
    ASSERT_TRUE(eventually([&] {
        return a->getTradingDay() == 20240613 && a->isLogined() && a->waitingCount() == 0 && !a->getCurrentRequest(0);
    }));
    ASSERT_TRUE(uiEventually([&] { return all.getRowCount() == 0; }));
    EXPECT_TRUE(brokerRows(a, 0).empty());
    EXPECT_TRUE(all.selectedKeys().empty());
    // The new day's first order shows.
    auto first = start(a, '0', 1, 3490);
    ASSERT_TRUE(first);
    ASSERT_TRUE(uiEventually([&] { return all.getRowCount() == 1 && gridRows(all) == brokerRows(a, 0); }));
}

}  // namespace
}  // namespace vxtest
