// The spread position and spread order panels without a broker: one stored
// spread detail position and spread orders made by hand in the process's
// spread registry, read back through the grids; the hand-over of rows to the
// message group; the cancel's checks and question; layouts.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GridCells.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "ReportGridFixture.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "TradeUI/DlgReport/DlgReportOrderArbitrage.h"
#include "TradeUI/DlgReport/DlgReportPositionArbitrage.h"
#include "TradeUI/DlgReport/ReportPanels.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/Json.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/support/OrderBookFixtures.h"
#include "tests/support/SpreadPositionFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using reportgrid::ReportGridTest;

class ArbReportsTest : public ReportGridTest {
protected:
    void TearDown() override {
        ArbPositions::getInstance().clearOrders();
        spread.reset();
        ReportGridTest::TearDown();
    }
    // One long detail position over two legs (id 7).
    void holdSpread() {
        spread = std::make_unique<ordertest::SpreadPosition>(ordertest::SpreadLegHeld{"m2505", 1, 1},
                                                             ordertest::SpreadLegHeld{"m2506", 2, 2}, '0', 7);
        ASSERT_TRUE(spread->position);
    }
    // A spread order over the held spread, filed in the registry.
    std::shared_ptr<ArbSmartOrder> fileOrder() {
        auto order = arbtest::makeSpreadOrder(*spread->arb, '0', DirectionType::Buy, 1,
                                              {spread->accA, spread->accB});
        ArbPositions::getInstance().addOrder(order);
        return order;
    }
    template <class Grid>
    static std::wstring cell(Grid& grid, int32_t row, int32_t field) {
        return reportgrid::cellText(grid, row, field);
    }
    static VXListRowContext rowCtx(int32_t row) { return reportgrid::mouseRow(row); }
    // The group's ids since the last call, less the link's 1045.
    std::vector<uint32_t> groupIds() {
        run();
        std::vector<uint32_t> ids = selector.ids();
        selector.got.clear();
        ids.erase(std::remove(ids.begin(), ids.end(), 1045u), ids.end());
        return ids;
    }

    std::unique_ptr<ordertest::SpreadPosition> spread;
    vxtest::BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
};

// The rows are the registry's, not the selected account's: empty without
// spreads, the same rows whatever account or nothing is selected.
TEST_F(ArbReportsTest, RowsComeFromTheRegistryWhateverTheGroupSelects) {
    DlgReportPositionArbitrage positions;
    DlgReportOrderArbitrage orders;
    EXPECT_EQ(positions.summaryGrid().getRowCount(), 0);
    EXPECT_EQ(positions.detailGrid().getRowCount(), 0);
    EXPECT_EQ(orders.grid().getRowCount(), 0);

    holdSpread();
    const auto older = fileOrder();
    const auto newer = fileOrder();
    for (const SelAccGroup& sel : {SelAccGroup(account), SelAccGroup()}) {
        selector.setGroupSelAccGroup(sel);
        run();
        ASSERT_EQ(positions.summaryGrid().getRowCount(), 1);
        EXPECT_EQ(cell(positions.summaryGrid(), 0, 135), L"1");
        EXPECT_EQ(cell(positions.summaryGrid(), 0, 8021), L"买多");
        ASSERT_EQ(positions.detailGrid().getRowCount(), 1);
        EXPECT_EQ(cell(positions.detailGrid(), 0, 8025), L"7");
        // Newest first.
        ASSERT_EQ(orders.grid().getRowCount(), 2);
        EXPECT_EQ(cell(orders.grid(), 0, 65), std::to_wstring(newer->getID()));
        EXPECT_EQ(cell(orders.grid(), 1, 65), std::to_wstring(older->getID()));
    }
    // A row past the end has no text.
    EXPECT_EQ(cell(positions.summaryGrid(), 1, 135), L"");
    EXPECT_EQ(cell(positions.detailGrid(), 1, 8025), L"");
    EXPECT_EQ(cell(orders.grid(), 2, 65), L"");
}

// Selecting a detail row hands its id to the group (1048, then 1049); a
// click on the row already selected hands it again (1046, 1049); a double
// click 1050. The summary row the same by its key; each grid's row counts
// as selected while it is the group's item.
TEST_F(ArbReportsTest, RowsAreHandedToTheMessageGroup) {
    holdSpread();
    DlgReportPositionArbitrage panel;
    run();
    groupIds();
    DlgReportPositionArbitrageDetail& detail = panel.detailGrid();
    VXListRowContext ctx = rowCtx(0);
    EXPECT_TRUE(detail.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
    EXPECT_EQ(detail.keptId(), 7);
    EXPECT_EQ(selector.getGroupSelItemKey().kind, SelItemKey::KindArbDPos);
    EXPECT_EQ(selector.getGroupSelItemKey().detailId, 7);
    EXPECT_EQ(groupIds(), (std::vector<uint32_t>{kMsgSelDirChanged, kMsgPositionClick}));
    EXPECT_TRUE(detail.isRowSelected(ctx));

    detail.onRowClicked(ctx, POINT{}, nullptr);
    EXPECT_EQ(groupIds(), (std::vector<uint32_t>{kMsgSelItemAgain, kMsgPositionClick}));
    detail.onListViewRowLDBDown(ctx, POINT{}, nullptr);
    EXPECT_EQ(groupIds(), (std::vector<uint32_t>{kMsgSelItemAgain, kMsgPositionDbClick}));

    DlgReportPositionArbitrageSummary& summary = panel.summaryGrid();
    EXPECT_FALSE(summary.isRowSelected(ctx)) << "a detail item is not the position";
    EXPECT_TRUE(summary.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
    EXPECT_EQ(selector.getGroupSelItemKey().kind, SelItemKey::KindArbPos);
    EXPECT_EQ(groupIds(), (std::vector<uint32_t>{kMsgSelDirChanged, kMsgPositionClick}));
    EXPECT_TRUE(summary.isRowSelected(ctx));
    summary.onRowClicked(ctx, POINT{}, nullptr);
    EXPECT_EQ(groupIds(), (std::vector<uint32_t>{kMsgSelItemAgain, kMsgPositionClick}));
    summary.onListViewRowLDBDown(ctx, POINT{}, nullptr);
    EXPECT_EQ(groupIds(), (std::vector<uint32_t>{kMsgSelItemAgain, kMsgPositionDbClick}));
    // The detail grid still keeps its own id; its row no longer is the group's.
    EXPECT_EQ(detail.keptId(), 7);

    // A press below the rows keeps nothing and hands nothing over.
    VXListRowContext below = rowCtx(5);
    EXPECT_TRUE(detail.onListViewRowSelectChanging(below, WndMsg::LButtonDown));
    EXPECT_EQ(detail.keptId(), 0);
    EXPECT_TRUE(groupIds().empty());
}

// Bad input: a zero detail id (once for the id, once more because the
// instrument item's id 0 matches it), an item of kind 6 with id 0, and a
// group gone each write "assert" records; without a group nothing is posted.
TEST_F(ArbReportsTest, BadHandOversWriteAssertRecords) {
    std::shared_ptr<MsgGroup> msgGroup = hub().getGroup();
    ASSERT_TRUE(msgGroup);
    {
        vxtest::AssertCounter asserts;
        msgGroup->setSelPosKey(int32_t{0});
        EXPECT_EQ(asserts.delta(), 2u);
    }
    {
        // Now the item is a detail of id 0: the next one asserts once more.
        vxtest::AssertCounter asserts;
        EXPECT_TRUE(msgGroup->setSelPosKey(int32_t{3}));
        EXPECT_EQ(asserts.delta(), 1u);
    }
    groupIds();
    msgGroup.reset();
    hub().stop();
    {
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(selector.clickGroupPosition(int32_t{3}));
        EXPECT_FALSE(selector.dbclickGroupPosition(int32_t{3}));
        EXPECT_EQ(asserts.delta(), 2u);
    }
    EXPECT_TRUE(groupIds().empty());
}

// The panel opens on the summary; the radio switch shows the other grid,
// which reads its rows at once, and the detail grid keeps its id across it.
TEST_F(ArbReportsTest, RadioSwitchKeepsTheDetailId) {
    DlgReportPositionArbitrage panel;
    panel.setRect(RECT{0, 0, 600, 300});
    panel.onSize();
    EXPECT_EQ(&panel.currentGrid(), &panel.summaryGrid());
    EXPECT_TRUE(panel.detailGrid().isHidden());
    EXPECT_EQ(panel.summaryButton().getRect(), (RECT{8, 272, 88, 292}));
    EXPECT_EQ(panel.detailButton().getRect(), (RECT{96, 272, 176, 292}));
    EXPECT_EQ(panel.summaryGrid().getRect(), (RECT{0, 0, 600, 264}));

    holdSpread();
    panel.detailButton().onClicked();
    EXPECT_EQ(&panel.currentGrid(), &panel.detailGrid());
    EXPECT_TRUE(panel.summaryGrid().isHidden());
    EXPECT_EQ(panel.detailGrid().getRect(), (RECT{0, 0, 600, 264}));
    VXListRowContext ctx = rowCtx(0);
    panel.detailGrid().onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
    panel.summaryButton().onClicked();
    panel.summaryButton().onClicked();  // the chosen one again: nothing
    EXPECT_EQ(&panel.currentGrid(), &panel.summaryGrid());
    panel.detailButton().onClicked();
    EXPECT_EQ(panel.detailGrid().keptId(), 7);
    EXPECT_TRUE(panel.detailGrid().isRowSelected(ctx));
}

// The three checks of a cancel in their order, then the question, asked
// even though no trade setting asks for it; yes stops the order.
TEST_F(ArbReportsTest, CancelChecksInOrderThenAlwaysAsks) {
    holdSpread();
    DlgReportOrderArbitrage panel;
    GridOrderArbitrage& grid = panel.grid();

    boxes.answer({L"确定"});
    panel.onButtonClicked(&panel.cancelButton());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"请选择要撤销的套利委托");

    const auto order = fileOrder();
    VXListRowContext ctx = rowCtx(0);
    ASSERT_TRUE(grid.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
    EXPECT_EQ(grid.keptId(), order->getID());
    EXPECT_TRUE(grid.isRowSelected(ctx));
    // Its spread instrument became the group's item.
    EXPECT_TRUE(CodeKey::isSameCode(selector.getGroupSelItemKey().code, order->getTradeCode()));

    order->setEnd(true);
    boxes.seen.clear();
    boxes.answer({L"确定"});
    grid.cancel(kLogUserSpreadCancelButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"委托已结束");

    order->setEnd(false);
    boxes.seen.clear();
    boxes.answer({L"否"});
    grid.cancel(kLogUserSpreadCancelButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"是否要撤销套利委托 " + std::to_wstring(order->getID()));
    EXPECT_NE(order->getRootAction(), RootSmartOrderBase::kStopped);

    boxes.seen.clear();
    boxes.answer({L"是"});
    VXListRowContext row = rowCtx(0);
    grid.onListViewRowLDBDown(row, POINT{}, nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(order->getRootAction(), RootSmartOrderBase::kStopped);

    // Gone from the registry (a new trading day) while still kept.
    ArbPositions::getInstance().clearOrders();
    boxes.seen.clear();
    boxes.answer({L"确定"});
    grid.cancel(kLogUserSpreadCancelButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"没有找到委托信息");
}

// Hidden grids hear nothing: a burst of 1040/1041 while hidden is dropped,
// and the grid counts its rows when shown.
TEST_F(ArbReportsTest, HiddenGridsIgnoreBurstsAndRecountWhenShown) {
    DlgReportPositionArbitrage panel;
    holdSpread();
    EXPECT_TRUE(panel.detailGrid().isHidden());
    for (int i = 0; i < 50; ++i) {
        hub()._post(kMsgSpreadOrdersChanged);
        hub()._post(kMsgSpreadPositionsChanged);
    }
    run();
    panel.detailButton().onClicked();
    EXPECT_EQ(panel.detailGrid().getRowCount(), 1);
}

// The factory builds both panels, titled by its table; the position panel
// keeps its grids' columns under "rap0" and "rap1", the order panel its
// grid's beside the type id.
TEST_F(ArbReportsTest, FactoryAndLayouts) {
    registerReportPanels();
    struct Case {
        int32_t id;
        const wchar_t* title;
        const char* layout;
        const char* saved;
    } cases[] = {
        {2012, L"套利持仓", R"({"rap0":{"i":0},"rap1":{"i":0},"i":2012})",
         R"({"rap0":{"i":0,"q":"135,60|"},"rap1":{"i":0,"q":"8025,50|64,90|"},"i":2012})"},
        {2013, L"套利委托", R"({"i":2013})", R"({"i":2013,"q":"65,60|8108,70|"})"},
    };
    for (const Case& c : cases) {
        const std::string layout = c.layout;
        JDoc doc(layout.data(), layout.size());
        std::wstring title;
        VXUIBase* panel = createUIBaseFromLayout(JObj(doc.root()), title);
        ASSERT_NE(panel, nullptr) << c.id;
        EXPECT_EQ(panel->getTypeID(), c.id);
        EXPECT_EQ(title, c.title);
        // Columns as the user left them.
        if (auto* positions = dynamic_cast<DlgReportPositionArbitrage*>(panel)) {
            positions->summaryGrid().loadHeaderT("持仓,135,60,2|");
            positions->detailGrid().loadHeaderT("编号,8025,50,2|套利合约,64,90,1|");
        } else if (auto* orders = dynamic_cast<DlgReportOrderArbitrage*>(panel)) {
            orders->grid().loadHeaderT("委托号,65,60,2|状态,8108,70,0|");
        }
        JDocMut out;
        out.create();
        panel->saveLayout(out);
        EXPECT_EQ(JsonText(out).text(), c.saved) << c.id;
        panel->releaseLife();
    }
}

}  // namespace
