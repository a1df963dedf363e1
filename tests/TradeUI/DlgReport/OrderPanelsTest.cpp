// The order panels without a broker: the factory builds 2004 and 2005 from
// their ids and layouts, the layout keeps each grid's columns under its key,
// the panel lays out its buttons, and the order statistics show one account's
// list or a group's merged one, a row whose account has gone with its counts.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Logs/LogTypes.h"
#include "ReportGridFixture.h"
#include "Halvane/Configure/Configs.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/OrderStatistic.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"
#include "TradeUI/DlgReport/DlgOrderStatistic.h"
#include "TradeUI/DlgReport/ReportPanels.h"
#include "TradeUI/DlgReport/DlgReportOrder.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/Json.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/support/TestSupport.h"

namespace {

using books::Order;
using reportgrid::ReportGridTest;

class OrderPanelsTest : public ReportGridTest {
protected:
    void TearDown() override {
        settings("{}");
        ReportGridTest::TearDown();
    }
    static std::wstring cell(ReportOrderStatistic& grid, int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return t ? t : L"";
    }
    // The user's "Trade" settings, read the way the program reads them.
    void settings(const std::string& trade) {
        const std::string path = (dir.path() / "Global.json").string();
        std::ofstream(path) << R"({"Trade":)" << trade << "}";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }

    // Answers the boxes the calls under test show.
    vxtest::BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
};

// Both ids give their panel, titled by the table, loaded from its layout;
// the panel writes the grid pair under "dro1" (the account grid's columns
// under "ago0", the group grid's under "ago1") and then its id.
TEST_F(OrderPanelsTest, TheFactoryBuildsBothPanelsFromTheirLayouts) {
    registerReportPanels();
    struct Case {
        int32_t id;
        const wchar_t* title;
    } cases[] = {{2004, L"所有委托"}, {2005, L"可撤委托"}};
    for (const Case& c : cases) {
        const std::string layout = R"({"dro1":{"ago0":{"i":0},"ago1":{"i":0},"i":0},"i":)" + std::to_string(c.id) + "}";
        JDoc doc(layout.data(), layout.size());
        std::wstring title;
        VXUIBase* panel = createUIBaseFromLayout(JObj(doc.root()), title);
        ASSERT_NE(panel, nullptr) << c.id;
        EXPECT_EQ(panel->getTypeID(), c.id);
        EXPECT_EQ(title, c.title);
        // Columns of each grid, as the user left them.
        auto columns = [](auto& pair) {
            pair.accountGrid().loadHeaderT("委托号,65,70,2|合约,63,90,1|");
            pair.groupGrid().loadHeaderT("账户/组,8103,150,1|");
        };
        if (c.id == 2004) columns(static_cast<DlgReportOrder*>(panel)->grid());
        else columns(static_cast<DlgReportRevocableOrder*>(panel)->grid());
        JDocMut out;
        out.create();
        panel->saveLayout(out);
        EXPECT_EQ(JsonText(out).text(), R"({"dro1":{"ago0":{"i":0,"q":"65,70|63,90|"},"ago1":{"i":0,"q":"8103,150|"},"i":0},"i":)" +
                                            std::to_string(c.id) + "}");
        panel->releaseLife();
    }
}

// 全撤 at 8 from the left and bottom, 撤单 68 right of it, 委托统计 8 right of
// 撤单; the grid above them with a margin of 8.
TEST_F(OrderPanelsTest, ButtonsAndGridAreLaidOut) {
    DlgReportOrder panel;
    panel.setRect(RECT{0, 0, 600, 300});
    panel.onSize();
    EXPECT_EQ(panel.cancelAllButton().getRect(), (RECT{8, 272, 68, 292}));
    EXPECT_EQ(panel.cancelButton().getRect(), (RECT{76, 272, 136, 292}));
    EXPECT_EQ(panel.statisticButton().getRect(), (RECT{144, 272, 224, 292}));
    EXPECT_EQ(panel.grid().getRect(), (RECT{0, 0, 600, 264}));
    EXPECT_EQ(panel.grid().accountGrid().getRect(), panel.grid().getRect());
    EXPECT_TRUE(panel.grid().isAccountGridVisible());
}

// One row per instrument in trade-code order with its two counts; for a
// group the members' entries merged; an entry whose account has gone keeps
// its counts and leaves the account cells empty.
TEST_F(OrderPanelsTest, StatisticsOfAnAccountAndOfAGroup) {
    book({.seq = 1, .code = "rb2410", .status = '3'});
    book({.seq = 2, .code = "rb2410", .status = '5'});
    book({.seq = 3, .code = "m2409", .status = '3', .exchange = "DCE"});
    ReportOrderStatistic grid;
    grid.setStatistic(DlgOrderStatistic::statisticOf(SelAccGroup(account)));
    ASSERT_EQ(grid.getRowCount(), 2);
    EXPECT_EQ(cell(grid, 0, 63), L"m2409");
    EXPECT_EQ(cell(grid, 0, 8060), L"1");
    EXPECT_EQ(cell(grid, 1, 63), L"rb2410");
    EXPECT_EQ(cell(grid, 1, 8060), L"2");
    EXPECT_EQ(cell(grid, 1, 8061), L"1");
    EXPECT_EQ(cell(grid, 1, 8103), account->getShowName());
    EXPECT_EQ(cell(grid, 1, 8069), std::to_wstring(account->getID()));

    group = std::make_shared<AccGroup>(AccountMgr::newAccID(), L"组", true);
    account->setGroup(group);
    group->_addAcc0(account);
    // A copy, made when the dialog opens.
    const std::shared_ptr<OrderStatistic> merged = DlgOrderStatistic::statisticOf(SelAccGroup(group));
    ASSERT_NE(merged, account->positionSuit().orders().statistic());
    // A member that has gone since: its entry stays in the copy.
    {
        auto gone = std::make_shared<Account>(AccountMgr::newAccID(), "u9", L"", "pw");
        const auto rec = books::orderReport({.seq = 9, .code = "m2501", .exchange = "DCE"});
        merged->addOrderInfo(gone, OrderInfo(rec));
    }
    grid.setStatistic(merged);
    ASSERT_EQ(grid.getRowCount(), 3);
    EXPECT_EQ(cell(grid, 0, 63), L"m2409");
    EXPECT_EQ(cell(grid, 1, 63), L"m2501");
    EXPECT_EQ(cell(grid, 1, 8060), L"1");
    EXPECT_EQ(cell(grid, 1, 8103), L"");
    EXPECT_EQ(cell(grid, 1, 8069), L"");
    EXPECT_EQ(cell(grid, 2, 63), L"rb2410");
    EXPECT_EQ(cell(grid, 2, 8060), L"2");
    EXPECT_EQ(cell(grid, 2, 8103), account->getShowName());
}

// "委托统计" opens the modal statistics of the selection over the panel;
// "确定" closes it.
TEST_F(OrderPanelsTest, TheStatisticsButtonOpensTheModalDialog) {
    book({.seq = 1, .code = "rb2410", .status = '3'});
    DlgReportOrder panel;
    boxes.answer({L"确定"});
    panel.onButtonClicked(&panel.statisticButton());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, L"委托统计");
    EXPECT_EQ(boxes.left(), 0u);
}

// A price typed between ticks or beyond the limits is refused, in a box
// that opens only once the editor has closed; a volume of 0 does nothing.
TEST_F(OrderPanelsTest, AnEditedPriceOffTheTicksOrLimitsIsRefusedAfterTheEditorClosed) {
    const CodeKey ag = addInstrument("ag2512", "SHFE", 15, CT_FUTURE, 0, [](CodeInfo& i) { i.priceTick = 1; });
    auto q = std::make_shared<QuoteData>(QS_CTP_MD);
    q->codeKey = ag;
    q->upperLimitPrice = 3800;
    q->lowerLimitPrice = 3200;
    quotes[ag] = q;
    book({.seq = 1, .code = "ag2512", .status = '3', .price = 3500});
    AccOrderGrid grid;
    grid.reloadOrders();
    ASSERT_EQ(grid.getRowCount(), 1);
    for (double price : {3500.5, 3801.0, 3199.0}) {
        ASSERT_TRUE(grid.openEditor(0, AccOrderGridBase::kColPrice, RECT{0, 0, 80, 20}));
        EXPECT_EQ(grid.priceEditor().minimum(), 3200);
        EXPECT_EQ(grid.priceEditor().maximum(), 3800);
        boxes.seen.clear();
        boxes.answer({L"确定"});
        EXPECT_TRUE(grid.onPopModifiedPrice(price));
        EXPECT_TRUE(boxes.seen.empty()) << "no box while the editor is open";
        run();
        ASSERT_EQ(boxes.seen.size(), 1u) << price;
        EXPECT_EQ(boxes.seen[0].text, L"价格不合法");
    }
    ASSERT_TRUE(grid.openEditor(0, AccOrderGridBase::kColVolume, RECT{0, 0, 80, 20}));
    boxes.seen.clear();
    boxes.answer({});
    EXPECT_TRUE(grid.onPopModifiedVolume(0));
    run();
    EXPECT_TRUE(boxes.seen.empty());
}

// What the user sees when there is nothing to act on: no account for the
// menu, nothing selected in the group grid, a group order gone between the
// click and the cancel (its reason shown, not dropped).
TEST_F(OrderPanelsTest, NothingToActOnIsSaid) {
    selector.setGroupSelAccGroup(SelAccGroup());
    run();
    AccOrderGrid grid;
    boxes.answer({L"确定"});
    grid.runMenuItem(OrderGridBase::kCancel);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"请选择账号");

    fileGroupOrder(1);
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    OrderGridGroup g;
    ASSERT_EQ(g.getRowCount(), 1);
    boxes.seen.clear();
    boxes.answer({L"确定"});
    g.doCancel(kLogUserOrderCancelButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"请选择要撤单的委托合约！");

    VXListRowContext ctx;
    ctx.row = 0;
    ASSERT_TRUE(g.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
    ASSERT_EQ(g.selection().kind, SelOrderKey::kGroupOrder);
    group->groupOrders().clear();
    EXPECT_EQ(g.getRowCount(), 0);
    settings(R"({"t8":false})");
    boxes.seen.clear();
    boxes.answer({L"确定"});
    g.doCancel(kLogUserOrderCancelButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"没有找到委托信息");
}

// Rows the group grid can no longer act on: a group order whose group has
// gone gives "获取组信息失败" before any question; a member row whose account
// does not know its exchange order writes an assert record and names order
// 0, which the account's cancel does not find (nothing is sent).
TEST_F(OrderPanelsTest, AGroupOrderWhoseGroupIsGoneAndAMemberOrderNotFound) {
    fileGroupOrder(1);
    GroupSmartOrderRef orphan;
    {
        auto gone = std::make_shared<AccGroup>(L"旧组");
        InsertOrderInfoEx r(rb, SelAccGroup(group));
        r.direction = '0';
        r.offsetFlag = '0';
        r.volume = 1;
        r.price = 3500;
        orphan = std::make_shared<GroupSmartOrder>(r, 3306, gone);
        std::unique_lock lock(group->groupOrders().ordersLock());
        group->groupOrders().addOrderUnsafe(orphan);
    }
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    OrderGridGroup g;
    ASSERT_EQ(g.getRowCount(), 2);
    VXListRowContext ctx;
    for (ctx.row = 0; ctx.row < g.getRowCount() && g.getSelOrderKey(ctx.row).id != orphan->getID(); ++ctx.row) {}
    ASSERT_LT(ctx.row, g.getRowCount());
    ASSERT_TRUE(g.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
    boxes.answer({L"确定"});
    g.doCancel(kLogUserOrderCancelButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"获取组信息失败");

    auto member = std::make_shared<AccSmartOrder>(InsertOrderInfoEx(rb, SelAccGroup(account)), 3306);
    vxtest::LogCapture log;
    const GroupOrderRowItem item = GroupOrderRowItem::from({1, orphan, member, nullptr});
    EXPECT_EQ(log.count("assert"), 1u) << log.text();
    EXPECT_TRUE(item.isMember);
    EXPECT_EQ(item.orderId, 0);
    EXPECT_FALSE(account->cancelOrder({AccountBase::OrderListKey::kExchange, item.orderId, 0}, 3315).empty());
}

}  // namespace
