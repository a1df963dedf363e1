// The grid with its column header, driven through the headless platform: horizontal
// scrolling maths, cell hit tests, the order of the click hooks, both scroll bars,
// the mouse route between header and rows, and the header's resize and move drags.

#include <string>
#include <vector>

#include "Include/VXLog.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewHeaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

struct GridEvents : VXGridView::INotify {
    std::vector<std::string> got;
    void onListViewRowClicked(VXListView*, int32_t row, POINT) override { got.push_back("row" + std::to_string(row)); }
    void onListViewRowDblClicked(VXListView*, int32_t row, POINT) override {
        got.push_back("rowdbl" + std::to_string(row));
    }
    void onGridViewItemClicked(VXGridView*, int32_t row, int32_t col, const RECT&) override {
        got.push_back("cell" + std::to_string(row) + "," + std::to_string(col));
    }
};

// A column layer in miniature: widths and order kept in a vector, moves and resizes
// applied as a report grid's layer would.
class Grid : public VXGridViewHeader {
public:
    Grid(VXUIBase* parent, GridEvents* events) : VXGridViewHeader(parent, events), m_events(events) {}
    std::vector<int32_t> widths{100, 80, 120};
    std::vector<int32_t> order{0, 1, 2};
    int32_t rows = 3;
    std::vector<std::string> moves;
    std::vector<int32_t> resizing;
    std::vector<int32_t> bodyMoves;  // y of every mouse move the rows received

    int32_t getRowCount() override { return rows; }
    int32_t getColCount() override { return static_cast<int32_t>(widths.size()); }
    int32_t getColWidth(int32_t col) override { return widths.at(col); }
    int32_t getTotalColWidth() override {
        int32_t t = 0;
        for (int32_t w : widths) t += w;
        return t;
    }
    std::vector<std::pair<int32_t, RECT>> heads;  // caption text rects as drawn
    std::vector<VXColor> headColours;             // the text colour each caption was drawn in
    void drawHead(VXDC& dc, int32_t col, const RECT& text) override {
        heads.emplace_back(col, text);
        headColours.push_back(dc.getTextColor());
    }
    void drawItem1(VXDC&, VXListRowContext&, VXGridCellContext&) override {}
    void moveCol(int32_t from, int32_t to) override {
        moves.push_back(std::to_string(from) + ">" + std::to_string(to));
        std::swap(widths[from], widths[to]);
        std::swap(order[from], order[to]);
    }
    void onColResizing(int32_t col, int32_t w) override {
        resizing.push_back(w);
        widths[col] = w;
    }
    void setColWidth(int32_t col, int32_t w) override {
        widths[col] = w;
        VXHeaderCtrlHorzBase::setColWidth(col, w);
    }
    void onGridViewItemDblClicked(int32_t row, int32_t col, const RECT&, POINT) override {
        m_events->got.push_back("celldbl" + std::to_string(row) + "," + std::to_string(col));
    }
    void onBodyMouse(uint32_t code, POINT pt, MouseInfo* info) override {
        if (code == WndMsg::MouseMove) bodyMoves.push_back(pt.y);
        VXGridViewHeader::onBodyMouse(code, pt, info);
    }

private:
    GridEvents* m_events;
};

// The header layer over another grid base: a layer below the header that keeps row
// state of its own (the hovered row).
class HoverGrid : public VXGridViewHeaderT<VXListViewHover<VXGridView>> {
public:
    using VXGridViewHeaderT::VXGridViewHeaderT;
    int32_t getRowCount() override { return 3; }
    int32_t getColCount() override { return 2; }
    int32_t getColWidth(int32_t) override { return 100; }
    int32_t getTotalColWidth() override { return 200; }
    void drawHead(VXDC&, int32_t, const RECT&) override {}
    void drawItem1(VXDC&, VXListRowContext&, VXGridCellContext&) override {}
};

class GridViewTest : public vxtest::UIFixture {
protected:
    GridViewTest() : wnd(L"grid", 0u, &root) {
        style = getCurrentTheme()->list;
        style.rowHeight = 20;
        grid = root.addNewChild<Grid>(&root, &events);
        grid->setListStyle(&style);
    }
    // Shows the window at a DPI and gives the grid a rect in pixels.
    void place(uint32_t dpi, RECT r) {
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        wnd.show(nullptr, RECT{0, 0, 800, 600}, 0);
        root.setRect({0, 0, 800, 600});
        grid->setRect(r);
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    HWND h() { return wnd.getHWND(); }
    void press(POINT pt) { hp->injectButton(h(), NativeButtonKind::Press, 1, pt), hp->dispatchPending(); }
    void release(POINT pt) { hp->injectButton(h(), NativeButtonKind::Release, 1, pt), hp->dispatchPending(); }
    void move(POINT pt) { hp->injectMotion(h(), pt), hp->dispatchPending(); }
    void scrollHorz(int32_t pos) {
        grid->headScrollBar().setPos(pos);
        grid->onScrollChanged(&grid->headScrollBar(), grid->headScrollBar().pos());
    }

    ListViewStyle style;
    GridEvents events;
    VXUIBase root;
    VXWnd wnd;
    Grid* grid = nullptr;
};

// 100/80/120 units at 150 % are 150/120/180 pixels; position 170 lies 20 pixels into
// column 1, so a point 10 pixels into the rows is column 1 as well.
TEST_F(GridViewTest, HorizontalPositionPicksFirstColumnAndHitTestFollows) {
    place(144, {0, 0, 200, 200});
    ASSERT_FALSE(grid->headScrollBar().isHidden());
    scrollHorz(170);
    EXPECT_EQ(grid->getGridFirstCol(), 1);
    EXPECT_EQ(grid->getGridOffsetX(), 20);
    VXGridCellContext cell;
    EXPECT_EQ(grid->getColAt(POINT{10, 60}, cell), 1);
    EXPECT_EQ(cell.cellRect.left, -20);
    EXPECT_EQ(cell.cellRect.right, 100);
    RECT r{};
    grid->getColRect(0, r);  // left of the first visible column
    EXPECT_EQ(r.left, -170);
    EXPECT_EQ(r.right, -20);
    grid->getColRect(2, r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 280);
    // Past the last column there is none.
    EXPECT_EQ(grid->getColAt(POINT{290, 60}, cell), -1);
}

TEST_F(GridViewTest, HeaderPositionInsideAColumnSetsOffsetOnly) {
    place(96, {0, 0, 150, 200});
    grid->moveFirstVisibleColTo(180 + 30);  // 30 pixels into column 2
    EXPECT_EQ(grid->getFirstVisibleCol(), 2);
    EXPECT_EQ(grid->getHeadOffsetX(), 30);
    grid->moveFirstVisibleColTo(180 + 50);
    EXPECT_EQ(grid->getFirstVisibleCol(), 2);
    EXPECT_EQ(grid->getHeadOffsetX(), 50);
    grid->moveFirstVisibleColTo(10'000);  // beyond every column: nothing changes
    EXPECT_EQ(grid->getHeadOffsetX(), 50);
}

TEST_F(GridViewTest, CellClickComesBeforeRowClickAndDoubleClickAddsNoClick) {
    place(96, {0, 0, 400, 200});
    const POINT p{120, 30 + 25};  // row 1, column 1
    move(p);
    press(p);
    release(p);
    EXPECT_EQ(events.got, (std::vector<std::string>{"cell1,1", "row1"}));
    events.got.clear();
    press(p);
    release(p);
    EXPECT_EQ(events.got, (std::vector<std::string>{"celldbl1,1", "rowdbl1"}));
}

// Three rows fit in height; 300 units of columns do not fit in 250 pixels. The
// horizontal bar takes 14 pixels, which pushes the rows past the height, so the
// vertical bar appears too and the horizontal page loses its width.
TEST_F(GridViewTest, WideColumnsBringTheHorizontalBarAndThenTheVerticalOne) {
    grid->rows = 3;
    place(96, {0, 0, 250, 30 + 60 + 10});
    const VXScrollBarHorz& hbar = grid->headScrollBar();
    const VXScrollBarVert& vbar = grid->scrollBar();
    ASSERT_FALSE(hbar.isHidden());
    ASSERT_FALSE(vbar.isHidden());
    EXPECT_EQ(hbar.total(), 300);
    EXPECT_EQ(hbar.page(), 250 - 14);
    EXPECT_EQ(hbar.getRect(), (RECT{0, 86, 236, 100}));
    EXPECT_EQ(vbar.page(), 100 - 30 - 14);
    EXPECT_EQ(grid->getRowsRect(), (RECT{0, 30, 236, 86}));
    // Room enough: neither bar.
    grid->setRect({0, 0, 400, 200});
    EXPECT_TRUE(hbar.isHidden());
    EXPECT_TRUE(vbar.isHidden());
}

TEST_F(GridViewTest, PressInRowsDraggedOverHeaderKeepsMovesWithRows) {
    place(96, {0, 0, 400, 200});
    move({50, 60});
    press({50, 60});
    grid->bodyMoves.clear();
    move({50, 10});  // over the header
    move({50, 5});
    EXPECT_EQ(grid->bodyMoves, (std::vector<int32_t>{10, 5}));
    EXPECT_EQ(grid->mouseRoute(), VXGridViewHeader::RouteRowsPressed);
    release({50, 5});
    move({50, 10});
    EXPECT_EQ(grid->mouseRoute(), VXGridViewHeader::RouteHead);
}

// Column 0's right edge is at 100: 2 pixels left of it starts a resize, 3 a move.
TEST_F(GridViewTest, PressNearTheRightEdgeResizesFartherMoves) {
    place(96, {0, 0, 400, 200});
    struct {
        int x;
        int32_t state;
    } cases[] = {{98, VXHeaderCtrlBase::Resizing}, {97, VXHeaderCtrlBase::Moving},
                 {102, VXHeaderCtrlBase::Resizing}, {103, VXHeaderCtrlBase::Moving}};
    for (auto& c : cases) {
        grid->widths = {100, 80, 120};  // a release after a resize stores the width
        move({c.x, 10});
        press({c.x, 10});
        EXPECT_EQ(grid->dragState(), c.state) << c.x;
        release({c.x, 10});
        EXPECT_EQ(grid->dragState(), VXHeaderCtrlBase::Idle);
    }
}

TEST_F(GridViewTest, ResizeDragStopsAtEightPixelsAndStoresOnRelease) {
    place(144, {0, 0, 600, 200});
    move({149, 10});  // column 0 ends at 150
    press({149, 10});
    move({180, 10});
    EXPECT_EQ(grid->widths[0], 120);  // (180 - 0) / 1.5
    move({4, 10});
    EXPECT_EQ(grid->widths[0], 5);  // 8 pixels at 150 %
    release({4, 10});
    EXPECT_EQ(grid->widths[0], 5);
    EXPECT_FALSE(grid->isDragging());
}

TEST_F(GridViewTest, MoveStartsAfterFiveScaledPixelsAndCrossesOneColumnAtATime) {
    place(144, {0, 0, 600, 200});
    move({40, 10});
    press({40, 10});
    move({47, 10});  // 7 < 5 × 1.5
    EXPECT_FALSE(grid->moved());
    move({48, 10});
    EXPECT_TRUE(grid->moved());
    EXPECT_TRUE(grid->moves.empty());
    move({200, 10});  // inside column 1 (150..270)
    move({400, 10});  // inside column 2 (270..450)
    EXPECT_EQ(grid->moves, (std::vector<std::string>{"0>1", "1>2"}));
    release({400, 10});
    EXPECT_EQ(grid->order, (std::vector<int32_t>{1, 2, 0}));
    // A click without travel leaves the order alone.
    grid->moves.clear();
    press({40, 10});
    release({40, 10});
    EXPECT_TRUE(grid->moves.empty());
}

// Column moves and resizes are saved with the window layout: a finished drag tells
// the main window; a click that moved nothing does not.
TEST_F(GridViewTest, FinishedColumnDragsTellTheMainWindow) {
    struct Notice : IMainWndNotify {
        int told = 0;
        void onLayoutChanged() override { ++told; }
    } notice;
    IMainWndNotify::set(&notice);
    place(96, {0, 0, 600, 200});
    const struct {
        const char* what;
        int pressX, releaseX, told;
    } cases[] = {
        {"click inside a caption", 40, 40, 0},
        {"caption moved one column on", 40, 130, 1},
        {"right edge dragged", 98, 130, 1},
        {"right edge pressed and let go", 98, 98, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid->widths = {100, 80, 120};
        notice.told = 0;
        move({c.pressX, 10});
        press({c.pressX, 10});
        move({c.releaseX, 10});
        EXPECT_EQ(notice.told, 0);  // not while the drag goes on
        release({c.releaseX, 10});
        EXPECT_EQ(notice.told, c.told);
    }
    IMainWndNotify::set(nullptr);
}

// Without dividers a caption's text rect is the caption less 4 pixels each side.
TEST_F(GridViewTest, MirroredHeaderLaysTheFirstColumnAtTheRightEdge) {
    place(96, {0, 0, 400, 200});
    HeaderStyle plain = *grid->headerStyle();
    plain.c4 = plain.c5 = VXColor();
    grid->setHeaderStyle(&plain);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 30);
    cairo_t* cr = cairo_create(s);
    {
        VXDC dc(cr);
        for (bool mirrored : {false, true}) {
            grid->heads.clear();
            grid->drawItems(dc, RECT{0, 0, 400, 30}, mirrored, false);
            ASSERT_EQ(grid->heads.size(), 3u);
            const std::vector<RECT> expected =
                mirrored ? std::vector<RECT>{{304, 0, 396, 30}, {224, 0, 296, 30}, {104, 0, 216, 30}}
                         : std::vector<RECT>{{4, 0, 96, 30}, {104, 0, 176, 30}, {184, 0, 296, 30}};
            for (int c = 0; c < 3; ++c) EXPECT_EQ(grid->heads[c].second, expected[c]) << mirrored << c;
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

// The captions take the header style's colour whatever text colour the grid's
// last painting left in the context (a focused row's once made them blue).
TEST_F(GridViewTest, CaptionsKeepTheStylesColourWhateverWasPaintedBefore) {
    place(96, {0, 0, 400, 200});
    HeaderStyle styled = *grid->headerStyle();
    styled.c2 = VXColor(10, 20, 30);
    grid->setHeaderStyle(&styled);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 200);
    cairo_t* cr = cairo_create(s);
    {
        VXDC dc(cr);
        for (const VXColor left : {VXColor(0, 0, 255), VXColor(160, 160, 160)}) {
            dc.setTextColor(left);
            grid->headColours.clear();
            grid->paint(dc, RECT{0, 0, 400, 200});
            ASSERT_EQ(grid->headColours.size(), 3u);
            for (const VXColor& c : grid->headColours) EXPECT_EQ(c, styled.c2);
            EXPECT_EQ(dc.getTextColor(), left) << "the context's colour is given back";
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

TEST_F(GridViewTest, OutOfRangeColumnsAndRowsWriteARecordAndGoOn) {
    place(96, {0, 0, 400, 200});
    const uint64_t before = vx::log::assertCount();
    RECT r{1, 2, 3, 4};
    grid->getColRect(3, r);
    grid->getColRect(-1, r);
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
    const RECT cell = grid->getCellRect(7, 1);
    EXPECT_EQ(rectHeight(cell), 0);
    EXPECT_EQ(cell.left, 100);
    EXPECT_EQ(vx::log::assertCount(), before + 3);
    std::vector<int32_t> widths;
    const uint64_t hooks = vx::log::assertCount();
    grid->calcHeadContentMaxWidths(widths);  // neither layer measures here
    EXPECT_EQ(widths, (std::vector<int32_t>{100, 80, 120}));
    grid->restoreHeaders();
    EXPECT_GT(vx::log::assertCount(), hooks + 2);
}

TEST_F(GridViewTest, ZeroRowHeightWritesARecordAndTheGridGoesOn) {
    style.rowHeight = 0;
    place(96, {0, 0, 400, 200});
    const uint64_t before = vx::log::assertCount();
    move({50, 60});
    press({50, 60});
    release({50, 60});
    hp->dispatchPending();
    EXPECT_GT(vx::log::assertCount(), before);
}

// The rows' moves and the reset reach the layer under the header, not only the plain
// grid: the hover follows the mouse into a row, is dropped when the mouse goes up into
// the header, and is dropped by a reset of the rows.
TEST_F(GridViewTest, HeaderOverAnotherGridBaseRoutesToThatBase) {
    place(96, {400, 0, 800, 200});
    HoverGrid* hover = root.addNewChild<HoverGrid>(&root, &events);
    hover->setListStyle(&style);
    hover->setRect({0, 0, 400, 200});
    hp->dispatchPending();
    move({50, 30 + 25});  // row 1
    EXPECT_EQ(hover->mouseRoute(), HoverGrid::RouteRows);
    EXPECT_EQ(hover->hoverRow(), 1);
    move({50, 10});  // the header
    EXPECT_EQ(hover->mouseRoute(), HoverGrid::RouteHead);
    EXPECT_EQ(hover->hoverRow(), -1);
    move({50, 30 + 5});  // row 0
    EXPECT_EQ(hover->hoverRow(), 0);
    hover->resetRows();
    EXPECT_EQ(hover->hoverRow(), -1);
}

}  // namespace
