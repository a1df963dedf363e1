// The strategy monitor without a broker: strategy roots filed by hand in the
// books' account, read back as rows; ticks across events; the checks and the
// question of run, pause and stop; a delete of a strategy that vanished; the
// layout and the detail image's place; the run-details window it opens.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Halvane/Logs/Logs.h"
#include "StopPLFixture.h"
#include "StrategyRoots.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "TradeUI/DlgReport/ReportPanels.h"
#include "TradeUI/DlgReport/DlgReportStrategy.h"
#include "TradeUI/DlgReport/DlgReportStrategyOrder.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Render/VXDC.h"
#include "tests/VXCtrl/BoxDriver.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/Json.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/support/TestSupport.h"

namespace {

using GridRoot = strategytest::StrategyRoot;

class StrategyMonitorTest : public splfix::StopPLTest {
protected:
    void TearDown() override {
        account->clearOrders();
        StopPLTest::TearDown();
    }
    // A paused grid strategy of the books' account that produced these orders.
    std::shared_ptr<GridRoot> addStrategy(int id, std::initializer_list<int> orders = {}) {
        return strategytest::addStrategy(*account, id, orders);
    }
    // The order ids a run-details grid shows, top row first.
    static std::vector<std::wstring> orderIds(DlgReportStrategyOrder& grid) {
        std::vector<std::wstring> out;
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r) {
            VXCellValue v;
            const wchar_t* t = grid.getCellText(r, 65, v);
            out.push_back(t ? t : L"");
        }
        return out;
    }
    std::vector<uint32_t> groupIds() {
        run();
        std::vector<uint32_t> ids = selector.ids();
        selector.got.clear();
        return ids;
    }

    vxtest::BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
};

// Rows are the account's grid strategies, newest first; ticks survive a
// repaint (4102), an order change (1051) and a new strategy (1053), and go
// with a new selection of the group (1047), which with nothing selected
// leaves no rows.
TEST_F(StrategyMonitorTest, RowsAndTicksFollowTheGroup) {
    addStrategy(5);
    addStrategy(9);
    DlgReportStrategy panel;
    DlgReportStrategy_Grid& grid = panel.grid();
    EXPECT_EQ(grid.rowIds(), (std::vector<int32_t>{9, 5}));
    strategytest::tick(grid, {5});
    EXPECT_TRUE(grid.isChecked(1));
    EXPECT_FALSE(grid.isChecked(0));

    addStrategy(12);
    for (uint32_t id : {4102u, 1051u, 1053u}) panel.onUserWndMsg(id, nullptr);
    EXPECT_EQ(grid.rowIds(), (std::vector<int32_t>{12, 9, 5}));
    EXPECT_EQ(grid.ticked(), (std::set<int32_t>{5}));
    EXPECT_TRUE(grid.isChecked(2)) << "the tick follows the id";

    selector.setGroupSelAccGroup(SelAccGroup());
    run();
    EXPECT_EQ(grid.getRowCount(), 0);
    EXPECT_TRUE(grid.ticked().empty());
    {
        // Bad input: a row outside the list.
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(grid.isChecked(0));
        grid.onCheckClicked(0);
        EXPECT_EQ(asserts.delta(), 2u);
    }
    // Nothing selected: every action ends in its box.
    boxes.answer({L"确定", L"确定"});
    panel.onButtonClicked(&panel.tools().button(1));
    panel.onButtonClicked(&panel.tools().button(3));
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].text, L"请选择要操作的策略");
    EXPECT_EQ(boxes.seen[1].text, L"请选择要操作的策略");
}

// Run, pause and stop with only finished or stopped strategies ticked: the
// refusal and no question. With one operable among them the question counts
// every ticked strategy, each gets the call, and the group hears 1051.
TEST_F(StrategyMonitorTest, ActionsNeedOneOperableStrategyAndReachEveryTicked) {
    const auto finished = addStrategy(3);
    const auto stopped = addStrategy(4);
    const auto paused = addStrategy(5);
    finished->setFlags(SmartOrderBase::kFinished);
    {
        std::unique_lock lock(stopped->rootLock());
        stopped->setRootAction_rw(RootSmartOrderBase::kStopped);
    }
    DlgReportStrategy panel;
    DlgReportStrategy_Grid& grid = panel.grid();
    strategytest::tick(grid, {3, 4});
    groupIds();
    for (int button = 0; button < 3; ++button) {
        boxes.seen.clear();
        boxes.answer({L"确定"});
        panel.onButtonClicked(&panel.tools().button(button));
        ASSERT_EQ(boxes.seen.size(), 1u) << button;
        EXPECT_EQ(boxes.seen[0].text, L"该策略已完成/已终止不能进行此操作") << button;
    }
    EXPECT_TRUE(groupIds().empty());

    strategytest::tick(grid, {5});
    boxes.seen.clear();
    boxes.answer({L"否"});
    panel.onButtonClicked(&panel.tools().button(2));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"当前已选择 3 条策略，是否继续操作");
    EXPECT_EQ(paused->getRootAction(), RootSmartOrderBase::kPaused) << "no is no";

    boxes.seen.clear();
    boxes.answer({L"是"});
    panel.onButtonClicked(&panel.tools().button(2));  // stop
    EXPECT_EQ(paused->getRootAction(), RootSmartOrderBase::kStopped);
    EXPECT_EQ(stopped->getRootAction(), RootSmartOrderBase::kStopped);
    const std::vector<uint32_t> ids = groupIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 1051u), ids.end());
}

// A strategy deleted meanwhile: the error record "[id]删除失败 没有找到策略订单",
// then 1054, which clears the ticks and reloads the rows; the one still there goes.
TEST_F(StrategyMonitorTest, DeletingAVanishedStrategyWritesItsErrorAndReloads) {
    addStrategy(5);
    addStrategy(9);
    DlgReportStrategy panel;
    DlgReportStrategy_Grid& grid = panel.grid();
    strategytest::tick(grid, {5, 9});
    ASSERT_EQ(account->delStrategyOrderByID(101, 5), nullptr);
    boxes.answer({L"是"});
    panel.onButtonClicked(&panel.tools().button(3));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, L"当前已选择 2 条策略，是否继续操作");
    Logs::LogMsgPtr record;
    for (size_t i = 0; i < Logs::getInstance().ordinary().size() && !record; ++i)
        if (auto r = Logs::getInstance().ordinary().at(i); r && r->text == L"[5]删除失败 没有找到策略订单") record = r;
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isError);
    EXPECT_EQ(record->type, static_cast<int32_t>(kLogUserStrategyDelete));
    run();
    EXPECT_TRUE(grid.ticked().empty());
    EXPECT_TRUE(grid.rowIds().empty());
}

// The tool bar: 24 x 24 buttons from (8, 8), 32 apart; the grid below the
// 40-unit bar; the layout keeps the grid's columns under "drs0".
TEST_F(StrategyMonitorTest, LayoutAndFactory) {
    DlgReportStrategy panel;
    panel.setRect(RECT{0, 0, 500, 300});
    panel.onSize();
    EXPECT_EQ(panel.tools().getRect(), (RECT{-1, -1, 501, 41}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(panel.tools().button(i).getRect(), (RECT{7 + 32 * i, 7, 31 + 32 * i, 31})) << i;
    EXPECT_EQ(panel.grid().getRect(), (RECT{0, 41, 500, 300}));

    registerReportPanels();
    const std::string layout = R"({"drs0":{"i":0},"i":2009})";
    JDoc doc(layout.data(), layout.size());
    std::wstring title;
    VXUIBase* built = createUIBaseFromLayout(JObj(doc.root()), title);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(title, L"策略监控");
    static_cast<DlgReportStrategy*>(built)->grid().loadHeaderT("选,8071,30,0|明细,8110,40,0|");
    JDocMut out;
    out.create();
    built->saveLayout(out);
    EXPECT_EQ(JsonText(out).text(), R"({"drs0":{"i":0,"q":"8071,30|8110,40|"},"i":2009})");
    built->releaseLife();
}

// A press on a row's detail image opens the modal "网格策略运行明细" over
// that row's strategy: the exchange orders it produced, newest first, none of
// the account's other orders, and no order menu on a right click. Closed, the
// window is gone.
TEST_F(StrategyMonitorTest, DetailImageOpensTheRunDetailsOfItsRow) {
    for (int seq = 1; seq <= 4; ++seq) book({.seq = seq});
    addStrategy(5, {3, 1});
    addStrategy(9);
    DlgReportStrategy panel;
    DlgReportStrategy_Grid& grid = panel.grid();
    grid.loadHeaderT("选,8071,30,0|编号,8026,50,2|明细,8110,40,0|");
    ASSERT_EQ(grid.rowIds(), (std::vector<int32_t>{9, 5}));

    struct Case {
        int32_t row;
        std::vector<std::wstring> ids;
    } cases[] = {{1, {L"3", L"1"}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        bool seen = false;
        app->uiThread().post([&] {
            VXWnd* top = vxtest::topWnd(hp());
            auto* details = top ? dynamic_cast<DlgReportStrategyOrder*>(top->getRoot()) : nullptr;
            if (!details) {
                ADD_FAILURE() << "no run-details window";
                if (top) top->closeWnd(DlgResult::Dismiss);
                return;
            }
            seen = true;
            EXPECT_EQ(top->getTitle(), L"网格策略运行明细");
            EXPECT_EQ(details->getStrategyID(), grid.rowIds()[static_cast<size_t>(c.row)]);
            EXPECT_EQ(orderIds(*details), c.ids);
            if (!c.ids.empty()) {
                VXListRowContext row;
                row.row = 0;
                VXGridCellContext cell;
                cell.col = 0;
                details->onItemMouse(row, cell, WndMsg::RButtonUp, POINT{});
                EXPECT_EQ(vxtest::topWnd(hp()), top) << "no context menu";
            }
            top->closeWnd(DlgResult::Dismiss);
        });
        VXListRowContext row;
        row.row = c.row;
        VXGridCellContext cell;
        cell.col = 2;
        grid.onItemMouse(row, cell, WndMsg::LButtonDown, POINT{});
        EXPECT_TRUE(seen);
        EXPECT_EQ(vxtest::topWnd(hp()), nullptr);
    }
}

// The strategy grid with the texts it hands to the painter, by header column.
class DrawnStrategyGrid : public DlgReportStrategy_Grid {
public:
    using DlgReportStrategy_Grid::DlgReportStrategy_Grid;
    void drawCellText(VXDC&, const wchar_t* text, const VXGridCellContext& cell) override { drawn[cell.col] = text; }
    std::map<int32_t, std::wstring> drawn;
};

// Columns the user moved (a drag in the header, a saved layout in another
// order, a hidden one): every cell paints the value of the header column at
// its place, the detail image only where 8110 now stands; a cell outside the
// header's columns writes one "assert" record and paints nothing.
TEST_F(StrategyMonitorTest, CellsPaintTheColumnTheHeaderHasAtTheirPlace) {
    // The detail image comes from the Res folder beside the test programs.
    PathConfig::getInstance().resetToExecutable(std::filesystem::read_symlink("/proc/self/exe").wstring());
    PathConfig::getInstance().setInstallFolders();
    addStrategy(5);
    DlgReportStrategy panel;
    DrawnStrategyGrid grid(panel);
    grid.reloadStrategyIds();
    ASSERT_EQ(grid.getRowCount(), 1);
    // What the strategy answers for each text column, wherever it stands.
    std::map<int32_t, std::wstring> texts;
    for (int32_t id : {8026, 8108}) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(0, id, v);
        ASSERT_TRUE(t && *t) << id;
        texts[id] = t;
    }

    const auto layout = [&](const std::string& text) {
        JDoc doc(text.data(), text.size());
        grid.loadLayout(JObj(doc.root()));
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<int32_t> ids;  // the header's columns afterwards
    } cases[] = {
        {"as loaded", [] {}, {8071, 8026, 8108, 8110}},
        {"detail dragged first", [&] { grid.moveCol(3, 0); }, {8110, 8071, 8026, 8108}},
        {"saved layout, check hidden", [&] { layout(R"({"q":"8108,70|8110,40|8026,50|"})"); }, {8108, 8110, 8026}},
    };
    grid.loadHeaderT("选,8071,30,0|编号,8026,50,2|状态,8108,70,0|明细,8110,40,0|");
    // Slots of the surface: the header's columns, then a cell left of them
    // and one beyond them.
    constexpr int32_t kSlot = 100, kHeight = 24, kLeftOf = 4, kBeyond = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const int32_t count = grid.getColCount();
        ASSERT_EQ(count, static_cast<int32_t>(c.ids.size()));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSlot * 6, kHeight);
        cairo_t* cr = cairo_create(surface);
        grid.drawn.clear();
        {
            VXDC dc(cr);
            VXListRowContext row;
            row.row = row.dataRow = 0;
            vxtest::AssertCounter asserts;
            for (int32_t col = -1; col <= count; ++col) {
                const int32_t slot = col < 0 ? kLeftOf : col == count ? kBeyond : col;
                VXGridCellContext cell;
                cell.col = col;
                cell.cellRect = cell.contentRect = RECT{slot * kSlot, 0, (slot + 1) * kSlot, kHeight};
                grid.drawItem1(dc, row, cell);
            }
            EXPECT_EQ(asserts.delta(), 2u) << "the cells left of and beyond the header";
        }
        cairo_surface_flush(surface);
        const auto painted = [&](int32_t slot) {
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < kHeight; ++y)
                for (int x = slot * kSlot; x < (slot + 1) * kSlot; ++x)
                    if (data[y * stride + x * 4 + 3] != 0) return true;
            return false;
        };
        std::map<int32_t, std::wstring> expected;
        for (int32_t col = 0; col < count; ++col) {
            const int32_t id = c.ids[static_cast<size_t>(col)];
            if (auto t = texts.find(id); t != texts.end()) expected[col] = t->second;
            // Texts go to the recorder; only the image reaches the surface.
            EXPECT_EQ(painted(col), id == 8110) << "column " << col << " (" << id << ")";
        }
        EXPECT_FALSE(painted(kLeftOf));
        EXPECT_FALSE(painted(kBeyond));
        EXPECT_EQ(grid.drawn, expected);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

// Bad input: a strategy gone from the account since the rows were read shows
// empty cells with an "assert" record; the strategy still there shows its own.
TEST_F(StrategyMonitorTest, CellsOfAStrategyGoneMeanwhileAreEmpty) {
    addStrategy(5);
    addStrategy(9);
    DlgReportStrategy panel;
    DlgReportStrategy_Grid& grid = panel.grid();
    ASSERT_EQ(account->delStrategyOrderByID(101, 9), nullptr);
    ASSERT_EQ(grid.rowIds(), (std::vector<int32_t>{9, 5}));
    VXCellValue v;
    vxtest::AssertCounter asserts;
    EXPECT_EQ(grid.getCellText(0, 8026, v), nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
    const wchar_t* live = grid.getCellText(1, 8026, v);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(std::wstring(live), L"5");
    EXPECT_EQ(asserts.delta(), 1u);
}

// The run details without a strategy to show: no id, nothing selected in
// the group, a strategy deleted meanwhile (an "assert" record) all show an
// empty list.
TEST_F(StrategyMonitorTest, RunDetailsWithoutTheirStrategyAreEmpty) {
    book({.seq = 1});
    addStrategy(5, {1});
    ASSERT_EQ(account->delStrategyOrderByID(101, 5), nullptr);
    addStrategy(6, {1});
    struct Case {
        const char* name;
        int32_t id;
        bool selected;
        uint64_t asserts;
    } cases[] = {{"no id", 0, true, 0}, {"nothing selected", 6, false, 0}, {"deleted", 5, true, 1},
                 {"never there", 77, true, 1}, {"the live one", 6, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selector.setGroupSelAccGroup(c.selected ? SelAccGroup(account) : SelAccGroup());
        run();
        DlgReportStrategyOrder details;
        details.setStrategyID(c.id);
        vxtest::AssertCounter asserts;
        details.updateOrders();
        EXPECT_EQ(asserts.delta(), c.asserts);
        EXPECT_EQ(orderIds(details).size(), c.id == 6 && c.selected ? 1u : 0u);
    }
}

// The detail image by the column's alignment; an unknown one spans the cell
// with an "assert" record.
TEST(StrategyDetailImage, PlacedByTheColumnsAlignment) {
    const RECT cell{100, 20, 180, 44};
    const SIZE image{16, 12};
    struct Case {
        uint8_t align;
        RECT rect;
        uint64_t asserts;
    } cases[] = {{0, {132, 26, 148, 38}, 0}, {1, {100, 26, 116, 38}, 0}, {2, {164, 26, 180, 38}, 0},
                 {7, {100, 26, 180, 38}, 1}};
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        EXPECT_EQ(DlgReportStrategyBase::detailImageRect(cell, image, c.align), c.rect) << int(c.align);
        EXPECT_EQ(asserts.delta(), c.asserts) << int(c.align);
    }
}

}  // namespace
