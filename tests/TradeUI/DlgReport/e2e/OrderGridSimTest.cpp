// The account order grids over a day at the simulated broker: five orders
// placed through the smart-order entry (one resting, one part filled, one
// cancelled, one refused by the exchange, one on an option), the grids fed
// by the account's own events through the message hub on a headless UI
// thread. Every check compares the grids with the broker's books.

#include "OrderGridSimFixture.h"

namespace vxtest {
namespace {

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
