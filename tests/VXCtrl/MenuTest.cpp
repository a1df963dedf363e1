// Menus driven through the headless platform: placement at the cursor, row heights and
// size, hover and clicks on separators and items, the grid menu's cells and the menu
// bar's drop-down.

#include <string>
#include <vector>

#include "Include/VXLog.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "VXCtrl/Menu/VXGridMenuView.h"
#include "VXCtrl/Menu/VXMenuBarView.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/VXApp.h"

namespace {

// The work area is 40 pixels shorter than the 1080-pixel monitor the fixture sets up, so menus are
// expected to end at 1040, not at the screen's edge.
const RECT kWork{0, 0, 1920, 1040};

// Placement is checked as plain arithmetic, without a window. At {1900, 1030} a 200 × 300 menu
// would reach 2100 and 1330, so it ends at the cursor instead: 1900 − 200 = 1700 and 1030 − 300 =
// 730. The 1200-pixel menu at y = 100 still opens downwards and loses its tail, keeping 940
// pixels. The last case moves the left edge from −50 to 0 and keeps the width of 200.
TEST(MenuPlacementTest, OpensAwayFromTheFarEdgesAndIsCutToTheArea) {
    struct {
        const char* name;
        POINT cursor;
        SIZE size;
        RECT expected;
    } cases[] = {
        {"top left: right and down", {100, 100}, {200, 300}, {100, 100, 300, 400}},
        {"bottom right: left and up", {1900, 1030}, {200, 300}, {1700, 730, 1900, 1030}},
        {"runs off but near half: cut", {900, 100}, {200, 1200}, {900, 100, 1100, 1040}},
        {"left of the area: pushed in", {-50, 100}, {200, 100}, {0, 100, 200, 200}},
    };
    for (auto& c : cases) EXPECT_EQ(MenuPlacement::atCursor(c.cursor, c.size, kWork), c.expected) << c.name;
}

// One listener serves both menu classes, since &clicks converts to either INotify base. Separate
// vectors show which of the two callbacks fired.
struct Clicks : VXListView::INotify, VXGridMenuView::INotify {
    std::vector<int32_t> rows, items;
    void onListViewRowClicked(VXListView*, int32_t row, POINT) override { rows.push_back(row); }
    void onGridMenuItemClicked(VXGridMenuView*, int32_t item) override { items.push_back(item); }
};

// Items described by their kinds: 4 is a separator.
class KindMenu : public VXMenuView {
public:
    KindMenu(VXListView::INotify* l, std::vector<int32_t> kinds) : VXMenuView(l), m_kinds(std::move(kinds)) {}
    int32_t getRowCount() override { return static_cast<int32_t>(m_kinds.size()); }
    // at() throws on a row outside the list instead of reading past it.
    int32_t getItemType(int32_t row) override { return m_kinds.at(row); }
    // Must count the same kind that getItemType() reports as a separator, because the menu's
    // height depends on the two agreeing.
    int32_t getSeparatorCount() override { return static_cast<int32_t>(std::count(m_kinds.begin(), m_kinds.end(), 4)); }
    bool hasCheckColumn() override { return true; }
    bool isItemChecked(int32_t row) override { return row == 0; }
    // A fixed width keeps the expected menu width independent of the installed fonts.
    int32_t getMaxTextWidth(VXFontRes*) override { return 100; }
    const wchar_t* getItemText(int32_t row, wchar_t* buffer, int32_t capacity) override {
        swprintf(buffer, capacity, L"项目%d", row);
        // Counts requests for a text, so a test can tell that a row got as far as asking for its
        // label.
        ++textsDrawn;
        return buffer;
    }
    int textsDrawn = 0;

private:
    std::vector<int32_t> m_kinds;
};

class MenuTest : public vxtest::UIFixture {
protected:
    MenuTest() : owner(L"owner", 0u, &root) {
        // The monitor is set before any window is shown, so every placement below works with
        // kWork.
        hp->setMonitors({{{0, 0, 1920, 1080}, kWork, 96, true}});
        owner.show(nullptr, RECT{0, 0, 1920, 1040}, 0);
        root.setRect({0, 0, 1920, 1040});
        hp->dispatchPending();
    }
    void TearDown() override {
        owner.destroyWnd();
        UIFixture::TearDown();
    }
    void moveIn(HWND h, POINT pt) {
        hp->injectMotion(h, pt);
        hp->dispatchPending();
    }
    // Press and release are queued together, then the clock moves on so that a following click at
    // the same point is not paired with this one as a double click.
    void click(HWND h, POINT pt) {
        hp->injectButton(h, NativeButtonKind::Press, 1, pt);
        hp->injectButton(h, NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);
        hp->dispatchPending();
    }
    // A menu that was never shown may have no window handle, which counts as not shown.
    bool shown(VXWnd& w) { return w.getHWND() && hp->isWindowVisible(w.getHWND()); }
    RECT wndRect(VXWnd& w) {
        RECT r{};
        hp->getWindowRect(w.getHWND(), &r);
        return r;
    }

    // Declared before owner, whose constructor takes its address: root is built first and
    // destroyed last.
    VXUIBase root;
    VXWnd owner;
    Clicks clicks;
};

TEST_F(MenuTest, FiveItemsAndTwoSeparatorsAre140PixelsHigh) {
    KindMenu menu(&clicks, {1, 1, 4, 2, 1, 4, 8});
    // 120 + 18 + 2 = 140: every kind except 4 takes a full 24-pixel row, and a separator takes 9.
    EXPECT_EQ(menu.getSize(0, 0).cy, 5 * 24 + 2 * 9 + 2);
    // Text, the check column and the frame.
    EXPECT_EQ(menu.getSize(0, 0).cx, 100 + 8 + 2 + 24 + 2);
}

TEST_F(MenuTest, MenuAtTheBottomRightCornerOpensLeftAndUp) {
    KindMenu menu(&clicks, {1, 1, 1});
    // The menu opens at the last injected pointer position. The owner sits at the screen origin,
    // so its client coordinates are also screen coordinates.
    moveIn(owner.getHWND(), {1900, 1030});
    menu.popupAtCursor(&owner);
    hp->dispatchPending();
    const SIZE size = menu.getSize(0, 0);
    EXPECT_EQ(wndRect(menu.wnd()), (RECT{1900 - size.cx, 1030 - size.cy, 1900, 1030}));
}

TEST_F(MenuTest, MenuTallerThanTheWorkAreaIsCutAndScrolls) {
    KindMenu menu(&clicks, std::vector<int32_t>(60, 1));
    moveIn(owner.getHWND(), {100, 100});
    const SIZE size = menu.getSize(0, 0);
    menu.popupAtCursor(&owner);
    hp->dispatchPending();
    const RECT r = wndRect(menu.wnd());
    // Sixty rows need 60 × 24 + 2 = 1442 pixels, but only 940 remain below y = 100. The window
    // grows by 14 pixels for the scroll bar, which the size taken before the popup does not
    // include.
    EXPECT_EQ(r, (RECT{100, 100, 100 + size.cx + 14, 1040}));
    EXPECT_FALSE(menu.scrollBar().isHidden());
}

TEST_F(MenuTest, SeparatorTakesNoHoverAndIgnoresClicksItemClickClosesAndReports) {
    KindMenu menu(&clicks, {1, 4, 1});
    moveIn(owner.getHWND(), {100, 100});
    menu.popupAtCursor(&owner);
    hp->dispatchPending();
    HWND h = menu.wnd().getHWND();
    moveIn(h, {20, 12});  // item 0
    EXPECT_EQ(menu.hoverRow(), 0);
    // Below the 1-pixel frame, item 0 covers y 1 to 24, the separator 25 to 33, and item 2 starts
    // at 34. This point is y = 29.
    moveIn(h, {20, 1 + 24 + 4});  // the separator
    EXPECT_EQ(menu.hoverRow(), -1);
    click(h, {20, 1 + 24 + 4});
    EXPECT_TRUE(shown(menu.wnd()));
    EXPECT_TRUE(clicks.rows.empty());
    click(h, {20, 1 + 24 + 9 + 12});  // item 2
    EXPECT_EQ(clicks.rows, (std::vector<int32_t>{2}));
    EXPECT_FALSE(shown(menu.wnd()));
}

TEST_F(MenuTest, UnknownItemKindWritesARecordAndStillDrawsItsText) {
    KindMenu menu(&clicks, {3});
    moveIn(owner.getHWND(), {100, 100});
    menu.popupAtCursor(&owner);
    // Both counters are read after the popup and before the dispatch, so they measure the
    // painting. The checks use at least one, as a row may be painted more than once.
    const uint64_t before = vx::log::assertCount();
    menu.textsDrawn = 0;
    hp->dispatchPending();
    EXPECT_GE(vx::log::assertCount(), before + 1);
    EXPECT_GE(menu.textsDrawn, 1);
}

class CellMenu : public VXGridMenuView {
public:
    CellMenu(INotify* l, int32_t n) : VXGridMenuView(l), count(n) {}
    int32_t count;
    int32_t getMenuItemCount() override { return count; }
    int32_t getColWidth(int32_t) override { return 60; }
    void drawItem1(VXDC&, VXListRowContext&, VXGridCellContext&) override {}
};

// Items run down each column, so the index is column × 8 + row: row 2, column 2 is 18, the last of
// 19, and the cell below it gives −1. With fewer than eight items the rows shrink to the item
// count.
TEST_F(MenuTest, GridMenuFillsColumnsOfEight) {
    CellMenu menu(&clicks, 19);
    EXPECT_EQ(menu.getRowCount(), 8);
    EXPECT_EQ(menu.getColCount(), 3);
    EXPECT_EQ(menu.itemAt(2, 2), 18);
    EXPECT_EQ(menu.itemAt(3, 2), -1);
    EXPECT_EQ(menu.itemAt(7, 1), 15);
    CellMenu small(&clicks, 5);
    EXPECT_EQ(small.getRowCount(), 5);
    EXPECT_EQ(small.getColCount(), 1);
}

TEST_F(MenuTest, GridMenuClickReportsTheItemAndClosesEmptyCellDoesNothing) {
    CellMenu menu(&clicks, 19);
    moveIn(owner.getHWND(), {100, 100});
    menu.popupAtCursor(&owner);
    hp->dispatchPending();
    HWND h = menu.wnd().getHWND();
    const int32_t rowH = menu.getRowHeight(0);
    // Two 60-pixel columns and the frame put column 2 at x = 121. The cell would be item 2 × 8 + 3
    // = 19, one past the end.
    click(h, {1 + 120 + 10, 1 + 3 * rowH + 5});  // row 3, column 2: empty
    EXPECT_TRUE(clicks.items.empty());
    EXPECT_TRUE(shown(menu.wnd()));
    moveIn(h, {1 + 120 + 10, 1 + 2 * rowH + 5});
    EXPECT_EQ(menu.hoverItem(), 18);
    click(h, {1 + 120 + 10, 1 + 2 * rowH + 5});  // row 2, column 2
    EXPECT_EQ(clicks.items, (std::vector<int32_t>{18}));
    EXPECT_FALSE(shown(menu.wnd()));
}

// The lists are function-local statics, so the returned references stay valid for as long as the
// bar and its drop-down use them.
struct BarMenus {
    static const std::vector<std::wstring>& titles() {
        static const std::vector<std::wstring> t{L"文件", L"视图", L"帮助"};
        return t;
    }
    static const std::vector<std::wstring>& items(int32_t title) {
        static const std::vector<std::vector<std::wstring>> i{
            {L"新建", L"打开", L"", L"退出"}, {L"行情", L"交易"}, {L"关于"}};
        return i.at(title);
    }
};

TEST_F(MenuTest, MenuBarClickTogglesAndMovingSwitchesTheDropDown) {
    auto* bar = root.addNewChild<VXMenuBarViewConstT<BarMenus>>(&root, &clicks);
    bar->setRect({0, 0, 600, 30});
    const int32_t w = bar->getTitleWidth(0);
    HWND h = owner.getHWND();
    moveIn(h, {5, 10});
    EXPECT_EQ(bar->current(), 0);
    EXPECT_FALSE(bar->isOpen());
    click(h, {5, 10});
    EXPECT_TRUE(bar->isOpen());
    ASSERT_TRUE(shown(bar->dropDown().wnd()));
    EXPECT_EQ(bar->dropDown().getRowCount(), 4);
    const RECT first = wndRect(bar->dropDown().wnd());
    moveIn(h, {w + 5, 10});  // the next title, no click
    EXPECT_EQ(bar->current(), 1);
    EXPECT_TRUE(shown(bar->dropDown().wnd()));
    EXPECT_EQ(bar->dropDown().getRowCount(), 2);
    // The drop-down is aligned with its title, so switching moves it right by exactly the width of
    // title 0.
    EXPECT_EQ(wndRect(bar->dropDown().wnd()).left, first.left + w);
    moveIn(h, {5, 200});  // off the titles: kept
    EXPECT_EQ(bar->current(), 1);
    EXPECT_TRUE(shown(bar->dropDown().wnd()));
    // A click on the title whose list is open closes it.
    click(h, {w + 5, 10});
    EXPECT_FALSE(bar->isOpen());
    EXPECT_FALSE(shown(bar->dropDown().wnd()));
}

// A picked row closes the list and the bar with it: hovering another title
// opens nothing, and the next click on a title opens the list at once.
TEST_F(MenuTest, MenuBarIsClosedOnceAPickedRowClosedItsList) {
    auto* bar = root.addNewChild<VXMenuBarViewConstT<BarMenus>>(&root, &clicks);
    bar->setRect({0, 0, 600, 30});
    const int32_t w = bar->getTitleWidth(0);
    HWND h = owner.getHWND();
    moveIn(h, {5, 10});
    click(h, {5, 10});
    ASSERT_TRUE(shown(bar->dropDown().wnd()));
    // The drop-down is a window of its own, so the pick is sent to its handle in its own
    // coordinates.
    HWND list = bar->dropDown().wnd().getHWND();
    moveIn(list, {20, 12});
    click(list, {20, 12});
    EXPECT_EQ(clicks.rows, std::vector<int32_t>{0});
    EXPECT_FALSE(shown(bar->dropDown().wnd()));
    moveIn(h, {w + 5, 10});
    EXPECT_FALSE(shown(bar->dropDown().wnd())) << "a hover after the pick opened the list";
    // Had the bar still counted itself as open, this click would only have toggled it closed.
    click(h, {w + 5, 10});
    EXPECT_TRUE(shown(bar->dropDown().wnd())) << "one click did not open the list again";
    EXPECT_TRUE(bar->isOpen());
}

}  // namespace
