// The order grids' actions against the simulated broker, the boxes answered
// as the user would: the menu's cancel and cancel-all, the counter-party
// re-price over several orders, and the order panels' group grid cancelling a
// group order in both member accounts or one member's order alone, and its
// cancel-all telling a refusal.

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/xchar.h>

#include "OrderGridSimFixture.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/Logs.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgReport/DlgReportOrder.h"
#include "Account/e2e/LimitOrder.h"
#include "Account/e2e/PushedBook.h"
#include "Account/e2e/RollRequest.h"
#include "Account/e2e/SimHoldings.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "VXQuotation/VXQuotation.h"
#include "Trade/VXTrade/Strategy/ConditionRule.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/support/TestSupport.h"

namespace vxtest {
namespace {

class OrderGridActionsSim : public OrderGridSim {
protected:
    void SetUp() override {
        OrderGridSim::SetUp();
        settings(R"({"t8":true,"t12":false})");
    }
    void TearDown() override {
        shown.reset();
        releaseGroup();
        TradeQuotes::setLookup(nullptr);
        settings("{}");
        OrderGridSim::TearDown();
    }

    // The all-orders grid of the account, selected in group 0.
    AccOrderGrid& gridOf(const std::shared_ptr<Account>& a) {
        selector->setGroupSelAccGroup(SelAccGroup(a));
        shown = std::make_unique<AccOrderGrid>();
        shown->loadHeaderT(kColumns);
        shown->reloadOrders();
        return *shown;
    }

    struct Resting {
        const char* code;
        double price;
    };
    // Resting buys placed one after another and shown by the grid; true when
    // all are in the book. The grid lists (and selects) the newest first.
    bool resting(const std::shared_ptr<Account>& a, AccOrderGrid& grid, std::vector<Resting> orders) {
        for (const Resting& r : orders)
            if (auto o = start(a, '0', 1, r.price, r.code)) placed.push_back(o);
        return uiEventually([&] {
            for (const auto& o : placed)
                if (!(finalOf(*o)->getFlags() & SmartOrderBase::kPlaced)) return false;
            return grid.getRowCount() == static_cast<int32_t>(placed.size());
        });
    }
    void selectAll(AccOrderGrid& grid) {
        grid.selectAt(0, WndMsg::LButtonDown, false, false);
        grid.selectAt(grid.getRowCount() - 1, WndMsg::LButtonDown, false, true);
    }
    // The order references of the cancels the broker received, in order.
    std::vector<std::string> cancelRefs() {
        std::vector<std::string> refs;
        for (const auto& r : front.received())
            if (r.name == "ReqOrderAction") refs.push_back(r.as<CTP_677::CThostFtdcInputOrderActionField>().OrderRef);
        return refs;
    }
    std::vector<double> insertPrices() {
        std::vector<double> out;
        for (const auto& r : front.received())
            if (r.name == "ReqOrderInsert") out.push_back(r.as<CTP_677::CThostFtdcInputOrderField>().LimitPrice);
        return out;
    }
    // A box's text without the line breaks its wrapping put in.
    static std::wstring flat(std::wstring text) {
        std::erase(text, L'\n');
        return text;
    }
    static bool logged(int32_t type) {
        Logs::LogFile& list = Logs::getInstance().ordinary();
        for (size_t i = 0; i < list.size(); ++i)
            if (auto r = list.at(i); r && r->type == type) return true;
        return false;
    }
    size_t liveAtBroker() {
        size_t n = 0;
        for (const auto& o : front.broker().orders()) n += o.OrderStatus == '1' || o.OrderStatus == '3';
        return n;
    }

    static std::wstring cellOf(OrderGridGroupBase& grid, int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return t ? t : L"";
    }
    void groupCancelRefused(bool rowDoubleClick, size_t liveAfter);
    static void click(OrderGridGroupBase& grid, int32_t row, bool twice) {
        VXListRowContext ctx;
        ctx.row = row;
        grid.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
        if (twice) grid.onListViewRowLDBDown(ctx, POINT{}, nullptr);
    }

    // One resting buy of u1, shown and selected, with "t8" off and no
    // condition orders: where a conversion starts. Null when it never rested.
    AccOrderGrid* convertible() {
        settings(R"({"t8":false})");
        emptyConditionRules();
        auto a = ready(2, "u1");
        AccOrderGrid& grid = gridOf(a);
        if (!resting(a, grid, {{"rb2410", 3490}})) return nullptr;
        // The order is marked placed before its report's orders event is
        // posted, and that event reloads the grid, which drops the selection:
        // every report handled and its event delivered before selecting.
        if (!front.quiesce()) return nullptr;
        run();
        grid.selectAt(0, WndMsg::LButtonDown, false, false);
        return &grid;
    }

    // u1 and u2 in a group that group 0 selects, "t8" off.
    std::pair<std::shared_ptr<Account>, std::shared_ptr<Account>> selectGroupOfTwo() {
        settings(R"({"t8":false})");
        auto a = ready(2, "u1");
        auto b = ready(3, "u2");
        makeGroup(a, b);
        selector->setGroupSelAccGroup(SelAccGroup(group));
        run();
        return {a, b};
    }
    // Two resting group buys of rb2410 (3490 the older, 3489 the newer), each
    // at the broker in both accounts; false when they never rest.
    bool twoGroupOrders(std::shared_ptr<GroupSmartOrder>& older, std::shared_ptr<GroupSmartOrder>& newer) {
        older = startLimitOrder<GroupSmartOrder>(SelAccGroup(group), "rb2410", '0', '0', 1, 3490);
        newer = startLimitOrder<GroupSmartOrder>(SelAccGroup(group), "rb2410", '0', '0', 1, 3489);
        return older && newer && uiEventually([&] {
                   return liveAtBroker() == 4 && newer->getAccRevocableOrderCount() == 2 &&
                          older->getAccRevocableOrderCount() == 2;
               });
    }

    // Answers the boxes the calls under test show.
    BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
    std::vector<std::shared_ptr<AccSmartOrder>> placed;
    std::unique_ptr<AccOrderGrid> shown;  // made by gridOf
};

// "撤单" with "t8" on: one question, then one cancel per selected order in
// selection order; the reports' reload clears the selection.
TEST_F(OrderGridActionsSim, MenuCancelAsksThenCancelsInSelectionOrder) {
    auto a = ready(2, "u1");
    AccOrderGrid& grid = gridOf(a);
    ASSERT_TRUE(resting(a, grid, {{"rb2410", 3490}, {"rb2410", 3489}, {"rb2410", 3488}}));
    selectAll(grid);
    ASSERT_EQ(grid.selectedKeys().size(), 3u);
    std::vector<std::string> expected;
    for (const OrderRowKey& k : grid.selectedKeys())
        expected.push_back(a->positionSuit().orders().getOrderInfo(k.id)->orderRef);

    boxes.answer({L"确定"});
    grid.runMenuItem(OrderGridBase::kCancel);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, L"下单确认：撤单");
    EXPECT_EQ(boxes.seen[0].text, L"|?请确认是否撤销选中的3条合约的委托？");
    ASSERT_TRUE(uiEventually([&] { return liveAtBroker() == 0 && grid.selectedKeys().empty(); }));
    EXPECT_EQ(cancelRefs(), expected);
    EXPECT_TRUE(logged(kLogUserMenuCancel));
}

// With "t8" off no question; a finished order still gives its box and
// nothing is sent; "全撤" cancels every live order.
TEST_F(OrderGridActionsSim, WithoutTheQuestionChecksStillRunAndCancelAllEmptiesTheBook) {
    settings(R"({"t8":false})");
    auto a = ready(2, "u1");
    AccOrderGrid& grid = gridOf(a);
    ASSERT_TRUE(tradeDay(a));
    ASSERT_TRUE(uiEventually([&] { return grid.getRowCount() == 5; }));
    // The cancelled order alone.
    const int32_t row = rowOf(grid, *cancelled);
    ASSERT_GE(row, 0);
    grid.selectAt(row, WndMsg::LButtonDown, false, false);
    const size_t before = cancelRefs().size();
    boxes.answer({L"确定"});
    grid.runMenuItem(OrderGridBase::kCancel);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(flat(boxes.seen[0].text), L"该委托已撤单/已终止/废单，请重新选择！");
    EXPECT_EQ(cancelRefs().size(), before);

    // The queued order: no box at all.
    grid.selectAt(rowOf(grid, *queued), WndMsg::LButtonDown, false, false);
    boxes.seen.clear();
    boxes.answer({});
    grid.runMenuItem(OrderGridBase::kCancel);
    ASSERT_TRUE(uiEventually([&] { return cancelRefs().size() == before + 1; }));
    EXPECT_TRUE(boxes.seen.empty());

    grid.runMenuItem(OrderGridBase::kCancelAll);
    ASSERT_TRUE(uiEventually([&] { return liveAtBroker() == 0; }));
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_TRUE(logged(kLogUserMenuCancelAll));
}

// Counter-party price over three orders: the first re-priced at the ask (a
// cancel, then an order at that price), the second (an option without a
// quote) ends the run with its box, the third is not touched.
TEST_F(OrderGridActionsSim, CounterPartyRunStopsAtTheFirstFailure) {
    auto a = ready(2, "u1");
    AccOrderGrid& grid = gridOf(a);
    ASSERT_TRUE(resting(a, grid, {{"rb2410", 3488}, {"m2409-C-3000", 50}, {"rb2410", 3490}}));
    selectAll(grid);
    std::vector<OrderRowKey> keys(grid.selectedKeys().begin(), grid.selectedKeys().end());
    ASSERT_EQ(keys.size(), 3u);
    ASSERT_EQ(a->positionSuit().orders().getOrderInfo(keys[1].id)->codeKey, key("m2409-C-3000"));
    const CodeKey noQuote = key("m2409-C-3000");
    TradeQuotes::setLookup([noQuote](const CodeKey& key) -> QuoteDataPtr {
        if (key == noQuote) return nullptr;
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key;
        q->askBid[0] = {5, 5, 3491, 3495};
        return q;
    });
    const size_t inserts = insertPrices().size();
    boxes.answer({L"确定"});
    grid.runMenuItem(OrderGridBase::kOppoPrice);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(flat(boxes.seen[0].text), fmt::format(L"委托号{}：没有找到行情数据", keys[1].id));
    const std::string first = a->positionSuit().orders().getOrderInfo(keys[0].id)->orderRef;
    ASSERT_TRUE(uiEventually([&] { return insertPrices().size() == inserts + 1; }));
    EXPECT_EQ(insertPrices().back(), 3495) << "a buy takes the ask";
    EXPECT_EQ(cancelRefs(), std::vector<std::string>{first});
    // The changed order left the selection (its reports' reload clears the rest).
    EXPECT_EQ(grid.selectedKeys().count(keys[0]), 0u);
    EXPECT_TRUE(logged(kLogUserOppoPrice));
}

// A sell is re-priced at the bid: its cancel, then a sell at that price.
TEST_F(OrderGridActionsSim, ASellIsRepricedAtTheBid) {
    auto a = ready(2, "u1");
    AccOrderGrid& grid = gridOf(a);
    auto sell = start(a, '1', 1, 3510);
    ASSERT_TRUE(sell);
    placed.push_back(sell);
    ASSERT_TRUE(uiEventually([&] { return grid.getRowCount() == 1 && (finalOf(*sell)->getFlags() & SmartOrderBase::kPlaced); }));
    grid.selectAt(0, WndMsg::LButtonDown, false, false);
    TradeQuotes::setLookup([](const CodeKey& key) -> QuoteDataPtr {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key;
        q->askBid[0] = {5, 5, 3505, 3509};
        return q;
    });
    const size_t inserts = insertPrices().size();
    grid.runMenuItem(OrderGridBase::kOppoPrice);
    ASSERT_TRUE(uiEventually([&] { return insertPrices().size() == inserts + 1; }));
    EXPECT_EQ(insertPrices().back(), 3505);
    EXPECT_EQ(cancelRefs().size(), 1u);
}

// A quote whose ask is 0 gives no counter-party price: nothing is sent.
TEST_F(OrderGridActionsSim, AnAskOfZeroIsNoCounterPartyPrice) {
    auto a = ready(2, "u1");
    AccOrderGrid& grid = gridOf(a);
    ASSERT_TRUE(resting(a, grid, {{"rb2410", 3490}}));
    grid.selectAt(0, WndMsg::LButtonDown, false, false);
    TradeQuotes::setLookup([](const CodeKey& key) -> QuoteDataPtr {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key;
        q->askBid[0] = {5, 5, 3491, 0};
        return q;
    });
    boxes.answer({L"确定"});
    grid.runMenuItem(OrderGridBase::kOppoPrice);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(flat(boxes.seen[0].text), fmt::format(L"委托号{}：没有有效的对手价", grid.getRowKey(0).id));
    EXPECT_TRUE(cancelRefs().empty());
}

// "转为预埋单，手动发出": the exchange order is cancelled first; only once the
// cancel is confirmed is the condition order armed, for the untraded rest,
// and the order leaves the selection.
TEST_F(OrderGridActionsSim, ConversionCancelsTheOrderBeforeArmingItsRest) {
    AccOrderGrid* shownGrid = convertible();
    ASSERT_TRUE(shownGrid);
    AccOrderGrid& grid = *shownGrid;
    const OrderRowKey key = grid.getRowKey(0);
    boxes.answer({L"确定"});
    grid.runMenuItem(OrderGridBase::kToPreOrder);
    ASSERT_TRUE(uiEventually([&] { return !boxes.seen.empty(); }));
    EXPECT_EQ(flat(boxes.seen[0].text), L"添加条件单成功");
    EXPECT_EQ(cancelRefs().size(), 1u);
    EXPECT_EQ(liveAtBroker(), 0u);
    const auto rules = ConditionRules::getInstance().getRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->volume, 1u);
    EXPECT_EQ(grid.selectedKeys().count(key), 0u);
    emptyConditionRules();
}

// A cancel the broker refuses arms nothing: the refusal is shown, the order
// still works at the broker, no condition order exists and the order stays
// selected.
TEST_F(OrderGridActionsSim, ARefusedCancelArmsNoConditionOrder) {
    AccOrderGrid* shownGrid = convertible();
    ASSERT_TRUE(shownGrid);
    AccOrderGrid& grid = *shownGrid;
    const OrderRowKey key = grid.getRowKey(0);
    front.broker().refuseCancels(26, "已撤单报单被拒绝", 1);
    boxes.answer({L"确定"});
    grid.runMenuItem(OrderGridBase::kToPreOrder);
    ASSERT_TRUE(uiEventually([&] { return !boxes.seen.empty(); }));
    EXPECT_EQ(flat(boxes.seen[0].text),
              fmt::format(L"委托号{}：撤单失败，未添加条件单：已撤单报单被拒绝", key.id));
    EXPECT_EQ(cancelRefs().size(), 1u);
    EXPECT_EQ(liveAtBroker(), 1u);
    EXPECT_TRUE(ConditionRules::getInstance().getRules().empty());
    EXPECT_EQ(grid.selectedKeys().count(key), 1u);
}

// The cell editors at the broker: the same price and an emptied volume close
// the editor and send nothing; a typed 0 is no volume and is refused with its
// box, sending nothing; a valid price cancels the order and places it again at
// that price, without a box ("t12" off).
TEST_F(OrderGridActionsSim, AnEditedPriceCancelsAndPlacesTheOrderAgainAtIt) {
    auto a = ready(2, "u1");
    AccOrderGrid& grid = gridOf(a);
    ASSERT_TRUE(resting(a, grid, {{"rb2410", 3490}}));
    const size_t inserts = insertPrices().size();
    boxes.answer({});
    ASSERT_TRUE(grid.openEditor(0, AccOrderGridBase::kColPrice, RECT{0, 0, 80, 20}));
    grid.priceEditor().setText(L"3490");
    EXPECT_TRUE(grid.priceEditor().commit());
    ASSERT_TRUE(grid.openEditor(0, AccOrderGridBase::kColVolume, RECT{0, 0, 80, 20}));
    grid.volumeEditor().setText(L"");
    EXPECT_TRUE(grid.volumeEditor().commit());
    run();
    EXPECT_TRUE(boxes.seen.empty());
    ASSERT_TRUE(grid.openEditor(0, AccOrderGridBase::kColVolume, RECT{0, 0, 80, 20}));
    grid.volumeEditor().setText(L"0");
    boxes.answer({L"确定"});
    EXPECT_FALSE(grid.volumeEditor().commit());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"不能小于1");
    grid.volumeEditor().cancel();
    run();
    boxes.seen.clear();
    boxes.answer({});

    ASSERT_TRUE(grid.openEditor(0, AccOrderGridBase::kColPrice, RECT{0, 0, 80, 20}));
    grid.priceEditor().setText(L"3480");
    EXPECT_TRUE(grid.priceEditor().commit());
    ASSERT_TRUE(uiEventually([&] { return insertPrices().size() == inserts + 1 && liveAtBroker() == 1; }));
    EXPECT_EQ(insertPrices().back(), 3480);
    EXPECT_EQ(cancelRefs().size(), 1u) << "the silent edits sent nothing";
    EXPECT_TRUE(boxes.seen.empty());
}

// The cancellable orders panel with a group selected: a group order expands
// into its member orders; a double click on a member row cancels that order
// alone, on a group row the group order in both accounts; a group order whose
// last member order ends leaves the list with its member rows; a new trading
// day collapses every group order. Account and group selections swap the
// grids without building them again.
TEST_F(OrderGridActionsSim, GroupGridCancelsGroupOrdersAndMemberOrders) {
    const auto [a, b] = selectGroupOfTwo();
    DlgReportRevocableOrder panel;
    ASSERT_TRUE(panel.grid().isGroupGridVisible());
    ASSERT_FALSE(panel.grid().isAccountGridVisible());
    RevocableOrderGridGroup& g = panel.grid().groupGrid();
    std::shared_ptr<GroupSmartOrder> older, newer;
    ASSERT_TRUE(twoGroupOrders(older, newer));
    ASSERT_TRUE(uiEventually([&] { return g.getRowCount() == 2; }));
    EXPECT_EQ(cellOf(g, 0, 8103), L"组");

    // The newest first; expanded it shows its two member orders, collapsed none.
    g.toggle(newer->getID());
    EXPECT_EQ(g.getRowCount(), 4);
    std::set<std::wstring> names{cellOf(g, 1, 8103), cellOf(g, 2, 8103)};
    EXPECT_EQ(names, (std::set<std::wstring>{a->getShowName(), b->getShowName()}));
    g.toggle(newer->getID());
    EXPECT_EQ(g.getRowCount(), 2);
    g.toggle(newer->getID());

    // A member row: only that exchange order.
    click(g, 1, false);
    ASSERT_EQ(g.selection().kind, SelOrderKey::kAccountOrder);
    click(g, 1, true);
    ASSERT_TRUE(uiEventually([&] { return liveAtBroker() == 3 && g.getRowCount() == 3; }));
    // The older group order's row: both of its member orders.
    click(g, 2, false);
    ASSERT_EQ(g.selection().kind, SelOrderKey::kGroupOrder);
    click(g, 2, true);
    ASSERT_TRUE(uiEventually([&] { return liveAtBroker() == 1 && g.getRowCount() == 2; }));
    EXPECT_TRUE(logged(kLogUserOrderDblClickCancel));
    // "全撤": the last member order ends, and its group order leaves with its member row.
    panel.onButtonClicked(&panel.cancelAllButton());
    ASSERT_TRUE(uiEventually([&] { return liveAtBroker() == 0 && g.getRowCount() == 0; }));
    EXPECT_TRUE(logged(kLogUserOrderCancelAllButton));

    // A new trading day, told through the panel's message group, collapses
    // every group order and drops the selection.
    g.toggle(older->getID());
    ASSERT_EQ(g.expanded(), (std::set<int32_t>{older->getID(), newer->getID()}));
    ASSERT_FALSE(g.selection().empty());
    selector->postGroupMsg(kMsgNewTradingDay);
    run();
    EXPECT_TRUE(g.expanded().empty());
    EXPECT_TRUE(g.selection().empty());
    // Account and group swap the two grids, the same objects throughout.
    AccOrderGrid* accountGrid = &panel.grid().accountGrid();
    selector->setGroupSelAccGroup(SelAccGroup(a));
    run();
    EXPECT_TRUE(panel.grid().isAccountGridVisible());
    EXPECT_FALSE(panel.grid().isGroupGridVisible());
    EXPECT_EQ(&panel.grid().accountGrid(), accountGrid);
    selector->setGroupSelAccGroup(SelAccGroup(group));
    run();
    EXPECT_TRUE(panel.grid().isGroupGridVisible());
    EXPECT_EQ(&panel.grid().groupGrid(), &g);
    releaseGroup();
}

// A group's cancels when the front refuses one (each member's library returns
// -2, flow control, for its first one): the refusal is shown as a single
// cancel's is instead of being dropped, and the refused member orders stay.
// "全撤" still cancels every later order; a double click on the older group
// order's row meets both members' first cancels, so nothing of it goes.
void OrderGridActionsSim::groupCancelRefused(bool rowDoubleClick, size_t liveAfter) {
    selectGroupOfTwo();
    DlgReportRevocableOrder panel;
    ASSERT_TRUE(panel.grid().isGroupGridVisible());
    RevocableOrderGridGroup& g = panel.grid().groupGrid();
    std::shared_ptr<GroupSmartOrder> older, newer;
    ASSERT_TRUE(twoGroupOrders(older, newer));
    ASSERT_TRUE(uiEventually([&] { return g.getRowCount() == 2; }));
    ASSERT_TRUE(front.refuse("ReqOrderAction", -2));
    boxes.answer({L"确定"});
    if (rowDoubleClick) {
        click(g, 1, false);  // the newest first: row 1 is the older order
        ASSERT_EQ(g.selection().kind, SelOrderKey::kGroupOrder);
        click(g, 1, true);
    } else {
        panel.onButtonClicked(&panel.cancelAllButton());
    }
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(flat(boxes.seen[0].text), AccountBase::kCancelSendFailedText);
    // The broker's cancel returns reach the group orders after the broker's
    // own lists change: wait for both.
    const auto revocable = [&] { return older->getAccRevocableOrderCount() + newer->getAccRevocableOrderCount(); };
    ASSERT_TRUE(uiEventually([&] { return liveAtBroker() == liveAfter && revocable() == liveAfter; }))
        << liveAtBroker() << " live at the broker, " << revocable() << " revocable";
    EXPECT_TRUE(logged(rowDoubleClick ? kLogUserOrderDblClickCancel : kLogUserOrderCancelAllButton));
}

// A month roll waiting for its spread is a row of its own (a local order, not
// an exchange order) in the all-orders grid: neither editor opens on it, a
// commit without an exchange order's key writes one record and posts nothing,
// and the exchange orders' menu items are disabled for it alone. The roll
// goes on waiting and fires once its spread is reached.
TEST_F(OrderGridActionsSim, AWaitingMonthRollRowTakesNoEditorOrExchangeAction) {
    front.broker().setBook("m2409", {{3000, 20}}, {{3010, 20}}, 3600, 2700);
    front.broker().setBook("m2501", {{2940, 20}}, {{2960, 20}}, 3600, 2700);
    auto u1 = *front.broker().account("9999", "u1");
    hold(u1, {"m2409", "DCE", THOST_FTDC_D_Buy, 10, 3100, "      12"});
    front.broker().addAccount(u1);
    TradeQuotes::setLookup([](const CodeKey& k) { return VXQuotation::getInstance().getQuoteData(k); });
    auto a = readyWithPositions(2, "u1");
    // Sell limit 50: the bid of m2409 less the ask of m2501 is 40, so it waits.
    pushQuoteBook(key("m2409"), 3000, 3010);
    pushQuoteBook(key("m2501"), 2940, 2960);
    InsertOrderInfoEx request = rollRequest(key("SP m2409&m2501"), SelAccGroup(a), TransMonthRule::kSpread,
                                            TransMonthRule::kSameTime, 10, 50);
    const auto roll = std::dynamic_pointer_cast<TransMonthAccSmartOrder>(startKept(request));
    ASSERT_TRUE(roll);
    ASSERT_TRUE(roll->getFlags() & SmartOrderBase::kWaitTrigger);
    AccOrderGrid& grid = gridOf(a);
    ASSERT_TRUE(uiEventually([&] { return grid.getRowCount() == 1; }));
    ASSERT_EQ(grid.getRowKey(0).kind, OrderRowKey::kMonthRoll);
    ASSERT_EQ(grid.getRowKey(0).id, roll->getID());

    boxes.answer({});
    {
        vxtest::LogCapture log;
        EXPECT_FALSE(grid.openEditor(0, AccOrderGridBase::kColPrice, RECT{0, 0, 80, 20}));
        EXPECT_FALSE(grid.openEditor(0, AccOrderGridBase::kColVolume, RECT{0, 0, 80, 20}));
        EXPECT_TRUE(grid.onPopModifiedPrice(3400));
        run();
        EXPECT_EQ(log.count("assert"), 1u) << log.text();
    }
    grid.selectAt(0, WndMsg::LButtonDown, false, false);
    ASSERT_EQ(grid.selectedKeys().size(), 1u);
    EXPECT_EQ(grid.getDisableMenuIDs(), (std::set<int32_t>{OrderGridBase::kCancel, OrderGridBase::kOppoPrice,
                                                            OrderGridBase::kToPreOrder, OrderGridBase::kToAuction,
                                                            OrderGridBase::kToContinuous}));
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_TRUE(roll->getFlags() & SmartOrderBase::kWaitTrigger);
    ASSERT_TRUE(front.quiesce());
    EXPECT_TRUE(front.broker().orders().empty());
    // Reached, the spread rolls: one close and one opening.
    pushQuoteBook(key("m2501"), 2940, 2950);
    ASSERT_TRUE(uiEventually([&] { return front.broker().orders().size() == 2; }));
}

TEST_F(OrderGridActionsSim, GroupCancelAllShowsTheFirstRefusalAndGoesOn) { groupCancelRefused(false, 2); }
TEST_F(OrderGridActionsSim, GroupRowCancelShowsTheMembersRefusal) { groupCancelRefused(true, 4); }

}  // namespace
}  // namespace vxtest
