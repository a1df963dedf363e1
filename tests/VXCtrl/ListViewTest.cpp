// List views driven through the headless platform: scroll maths of the vertical list,
// hit testing, click and double-click hooks, hover and the zebra rows.

#include <string>
#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

struct RowEvents : VXListView::INotify {
    std::vector<std::string> got;
    void onListViewRowLDown(VXListView*, int32_t row, POINT) override { got.push_back("down" + std::to_string(row)); }
    void onListViewRowDblClicked(VXListView*, int32_t row, POINT) override {
        got.push_back("dbl" + std::to_string(row));
    }
    void onListViewRowClicked(VXListView*, int32_t row, POINT) override {
        got.push_back("click" + std::to_string(row));
    }
};

// Rows of a fixed count; their content is the zebra background only.
class Rows : public VXListViewHover<VXListViewVert> {
public:
    using VXListViewHover::VXListViewHover;
    int32_t count = 20;
    int32_t getRowCount() override { return count; }
    void drawRow1(VXDC&, VXListRowContext&) override {}
};

class ListViewTest : public vxtest::UIFixture {
protected:
    ListViewTest() : wnd(L"list", 0u, &root) {
        style = getCurrentTheme()->list;
        style.rowHeight = 22;
        style.background = VXColor(255, 255, 255);
        style.rowBackground = VXColor(200, 0, 0);
        style.spare1 = VXColor{};
        style.rowHot = VXColor(0, 200, 0);
        list = root.addNewChild<Rows>(&root, &events);
        list->setListStyle(&style);
        RECT r{0, 0, 300, 200};
        wnd.show(nullptr, r, 0);
        root.setRect({0, 0, 300, 200});
        list->setRect({0, 0, 200, 100});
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
    uint32_t at(int x, int y) {
        hp->dispatchPending();
        return vxtest::pixel(hp->surface(h()), x, y);
    }
    void scrollTo(int32_t pos) {
        list->scrollBar().setPos(pos);
        list->onScrollChanged(&list->scrollBar(), list->scrollBar().pos());
    }

    ListViewStyle style;
    RowEvents events;
    VXUIBase root;
    VXWnd wnd;
    Rows* list = nullptr;
};

TEST_F(ListViewTest, TwentyRowsIn100PixelsShowABarAndScrollByPixels) {
    const VXScrollBarVert& bar = list->scrollBar();
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(rectWidth(bar.getRect()), 14);
    EXPECT_EQ(bar.total(), 440);
    EXPECT_EQ(bar.page(), 100);
    EXPECT_EQ(list->getRowsRect().right, 186);
    scrollTo(30);
    EXPECT_EQ(list->getFirstVisibleRow(), 1);
    EXPECT_EQ(list->getFirstRowOffset(), 8);
    RECT r{};
    list->getRowRect(1, r);
    EXPECT_EQ(r.top, -8);  // drawn 8 pixels above the rows area
    // The hit test agrees: pixel 0 of the area lies in row 1, pixel 14 in row 2.
    VXListRowContext ctx;
    ctx.area = list->getRowsRect();
    list->toRowContext({10, 13}, ctx);
    EXPECT_EQ(ctx.row, 1);
    list->toRowContext({10, 14}, ctx);
    EXPECT_EQ(ctx.row, 2);
}

TEST_F(ListViewTest, ScrollToRowMidAndVisibleRow) {
    list->scrollToRowMid(10);
    EXPECT_EQ(list->scrollBar().pos(), 181);  // 10 × 22 − (100 − 22) / 2
    EXPECT_EQ(list->getFirstVisibleRow() * 22 + list->getFirstRowOffset(), 181);

    struct Case {
        int32_t from, row, want;
    } cases[] = {
        {0, 2, 0},       // wholly inside: nothing moves
        {0, 3, 0},       // bottom at 88 ≤ 100
        {0, 4, 10},      // partly below: bottom aligned, 5 × 22 − 100
        {0, 10, 142},    // below: bottom aligned
        {200, 3, 66},    // above: to the top
        {200, 19, 340},  // last row: the end
    };
    for (const Case& c : cases) {
        scrollTo(c.from);
        list->visibleRow(c.row);
        EXPECT_EQ(list->scrollBar().pos(), c.want) << c.from << " row " << c.row;
        EXPECT_TRUE(list->isRowVisible(c.row)) << c.row;
    }
}

TEST_F(ListViewTest, DoubleClickRaisesOneDblClickedAndNoSecondClick) {
    move({50, 30});
    press({50, 30});
    release({50, 30});
    press({50, 30});
    release({50, 30});
    EXPECT_EQ(events.got, (std::vector<std::string>{"down1", "click1", "dbl1"}));
}

TEST_F(ListViewTest, HoverFollowsTheMouseAndClearsOverTheBar) {
    move({50, 30});
    EXPECT_EQ(list->hoverRow(), 1);
    EXPECT_EQ(at(50, 30), 0xFF00C800u);
    move({193, 30});  // onto the scroll bar
    EXPECT_EQ(list->hoverRow(), -1);
    EXPECT_EQ(at(50, 30), 0xFFC80000u);
    move({50, 60});
    EXPECT_EQ(list->hoverRow(), 2);
    hp->injectLeave(h());
    hp->dispatchPending();
    EXPECT_EQ(list->hoverRow(), -1);
}

TEST_F(ListViewTest, ZebraRowsTakeTheRowOrTheBaseColour) {
    // Odd rows filled, even rows show the list background.
    EXPECT_EQ(at(50, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(50, 30), 0xFFC80000u);
    EXPECT_EQ(at(50, 50), 0xFFFFFFFFu);
    EXPECT_EQ(at(50, 70), 0xFFC80000u);
    // Without a row background every row takes the base colour.
    style.rowBackground = VXColor{};
    style.spare1 = VXColor(0, 0, 200);
    list->repaint();
    EXPECT_EQ(at(50, 10), 0xFF0000C8u);
    EXPECT_EQ(at(50, 30), 0xFF0000C8u);
}

TEST_F(ListViewTest, BadGeometryIsRecordedAndSurvived) {
    vxtest::AssertCounter asserts;
    VXListRowContext ctx;
    ctx.area = list->getRowsRect();
    // Past the last row: no row.
    list->count = 3;
    list->resetRows();
    list->toRowContext({10, 90}, ctx);
    EXPECT_EQ(ctx.row, -1);
    EXPECT_TRUE(isRectEmpty(ctx.rowRect));
    // A row beyond the count has no rect.
    RECT r{1, 2, 3, 4};
    list->getRowRect(25, r);
    EXPECT_EQ(r, (RECT{1, 2, 3, 4}));
    EXPECT_EQ(asserts.delta(), 1u);
    // A zero row height counts as 10 pixels.
    style.rowHeight = 0;
    list->toRowContext({10, 25}, ctx);
    EXPECT_EQ(ctx.row, 2);
    EXPECT_EQ(rectHeight(ctx.rowRect), 10);
    EXPECT_EQ(asserts.delta(), 2u);
    list->repaint();
    hp->dispatchPending();  // paints without looping
}

// Rows of 10, 20, 30, 10, 20, 30 ... pixels, as a menu with separators and items.
class MixedRows : public VXListViewMR<VXListViewVert> {
public:
    using VXListViewMR::VXListViewMR;
    int32_t getRowCount() override { return 9; }
    int32_t getRowHeight(int32_t row) override { return 10 * (row % 3 + 1); }
    void drawRow1(VXDC&, VXListRowContext&) override {}
};

TEST_F(ListViewTest, RowsOfDifferentHeightsWalkFromTheFirstVisibleRow) {
    MixedRows menu(nullptr, nullptr);
    menu.setRect({0, 0, 100, 200});
    // Pixel 35 lies in row 2 (rows 0 and 1 end at 30), 5 pixels down.
    EXPECT_TRUE(menu.moveFirstVidibleRowTo(35));
    EXPECT_EQ(menu.getFirstVisibleRow(), 2);
    EXPECT_EQ(menu.getFirstRowOffset(), 5);
    EXPECT_FALSE(menu.moveFirstVidibleRowTo(35));
    struct Case {
        int32_t y, row, top, bottom;
    } cases[] = {
        {0, 2, -5, 25},   // row 2 shows its last 25 pixels
        {25, 3, 25, 35},  // row 3 starts where row 2 ends
        {35, 4, 35, 55},
        {500, -1, 0, 0},  // past the last row
    };
    VXListRowContext ctx;
    ctx.area = menu.getRowsRect();
    for (const Case& c : cases) {
        menu.toRowContext({10, c.y}, ctx);
        EXPECT_EQ(ctx.row, c.row) << c.y;
        EXPECT_EQ(ctx.rowRect.top, c.top) << c.y;
        EXPECT_EQ(ctx.rowRect.bottom, c.bottom) << c.y;
    }
    // A row above the first visible one ends where the rows before the first begin.
    RECT r{};
    menu.getRowRect(1, r);
    EXPECT_EQ(r.bottom, -5);
    EXPECT_EQ(r.top, -25);
    menu.getRowRect(4, r);
    EXPECT_EQ(r.top, 35);
}

}  // namespace
