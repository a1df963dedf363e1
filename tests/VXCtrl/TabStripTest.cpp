// The tab strips' promises, on the item list and the strip geometry they share.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VXCtrl/Tab/TabStripLayout.h"
#include "VXCtrl/Tab/VXTabCtrlItems.h"
#include "support/TestSupport.h"

namespace {

using vxtab::hitTest;

// A first tab wider than the tab area is drawn clipped but must not take clicks meant
// for the buttons beside the area.
TEST(TabStripTest, FirstTabWiderThanAreaIsNotHit) {
    std::vector<int32_t> widths{500, 100};
    RECT items{0, 0, 300, 20};
    EXPECT_EQ(hitTest(widths, 0, 0, items, POINT{10, 5}), -1);
    EXPECT_EQ(hitTest(widths, 0, 0, items, POINT{299, 5}), -1);
}

TEST(TabStripTest, HitTestGivesTabAndItsRectangle) {
    std::vector<int32_t> widths{100, 100, 100};
    RECT items{0, 0, 250, 20};
    RECT tab{};
    EXPECT_EQ(hitTest(widths, 0, 0, items, POINT{99, 5}, &tab), 0);
    EXPECT_EQ(hitTest(widths, 0, 0, items, POINT{100, 5}, &tab), 1);
    EXPECT_EQ(tab.left, 100);
    EXPECT_EQ(tab.right, 200);
    EXPECT_EQ(tab.bottom, 20);
    // The third tab ends past the area: not hit even inside its visible part.
    EXPECT_EQ(hitTest(widths, 0, 0, items, POINT{220, 5}), -1);
    // Scrolled by one: the walk starts at the view's left edge with tab 1.
    EXPECT_EQ(hitTest(widths, 1, 0, items, POINT{10, 5}), 1);
    EXPECT_EQ(hitTest(widths, 0, 0, items, POINT{10, 25}), -1);
}

TEST(TabStripTest, ArrowsNeedTwoTabsThatDoNotFit) {
    struct Case {
        int count;
        int64_t sum;
        double scale;
        int32_t width;
        bool arrows;
    } cases[] = {
        {1, 5000, 1.0, 300, false},  // one tab never shows arrows, whatever its width
        {0, 0, 1.0, 300, false},
        {2, 270, 1.0, 300, false},   // exactly the room left of the close button
        {2, 271, 1.0, 300, true},
        {2, 170, 1.5, 300, false},   // 255 px of 255 px room at 144 DPI
        {2, 171, 1.5, 300, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxtab::needArrows(c.count, c.sum, c.scale, c.width), c.arrows)
            << c.count << " tabs, sum " << c.sum << " at " << c.scale;
}

TEST(TabStripTest, TextIsStoredAsItsFirst31Characters) {
    std::wstring forty(40, L'x');
    for (int i = 0; i < 40; ++i) forty[i] = static_cast<wchar_t>(L'a' + i % 26);
    VXTabCtrlItems items;
    items.addItem(forty, 100);
    EXPECT_EQ(items.getItemText(0), forty.substr(0, 31));
    items.setItemText(0, L"short");
    EXPECT_EQ(items.getItemText(0), L"short");
    items.setItemText(0, forty);
    EXPECT_EQ(items.getItemText(0), forty.substr(0, 31));
    items.setItemText(0, forty.substr(0, 31));
    EXPECT_EQ(items.getItemText(0), forty.substr(0, 31));
    // Changing the text keeps the width.
    EXPECT_EQ(items.getItemWidth(0), 100);
}

TEST(TabStripTest, DeletingTabsMovesTheCurrentIndex) {
    VXTabCtrlItems items;
    for (const wchar_t* t : {L"a", L"b", L"c"}) items.addItem(t, 50);
    int32_t cur = 2;
    ASSERT_TRUE(items.delItem(2, cur));  // the current last tab
    EXPECT_EQ(cur, 1);
    EXPECT_EQ(items.getWidthSum(), 100);
    ASSERT_TRUE(items.delItem(0, cur));
    EXPECT_EQ(cur, 0);
    ASSERT_TRUE(items.delItem(0, cur));  // the only tab
    EXPECT_EQ(cur, -1);
    EXPECT_EQ(items.getWidthSum(), 0);
}

// Out-of-range indexes: one record each and a neutral result, nothing changed.
TEST(TabStripTest, IndexesOutOfRangeWriteOneRecordAndChangeNothing) {
    VXTabCtrlItems items;
    items.addItem(L"a", 50);
    int32_t cur = 0;
    int marker = 0;
    struct Op {
        const char* name;
        std::function<void()> run;
    } ops[] = {
        {"delItem", [&] { EXPECT_FALSE(items.delItem(1, cur)); }},
        {"delItem -1", [&] { EXPECT_FALSE(items.delItem(-1, cur)); }},
        {"setItemText", [&] { items.setItemText(1, L"z"); }},
        {"setItemData", [&] { items.setItemData(5, &marker); }},
        {"getItemWidth", [&] { EXPECT_EQ(items.getItemWidth(1), 0); }},
        {"addItem negative", [&] { items.addItem(L"n", -5); }},
    };
    for (const Op& op : ops) {
        vxtest::AssertCounter asserts;
        op.run();
        EXPECT_EQ(asserts.delta(), 1u) << op.name;
    }
    EXPECT_EQ(cur, 0);
    EXPECT_EQ(items.getItemText(0), L"a");
    EXPECT_EQ(items.getItemData(5), nullptr);
    EXPECT_EQ(items.getItemWidth(1), 0);  // the negative width counted as 0
    EXPECT_EQ(items.getWidthSum(), 50);
}

TEST(TabStripTest, DragSlotUnderTheMouse) {
    std::vector<int32_t> cache{100, 100, 100, 100};
    struct Case {
        int first;
        int32_t x;
        int slot;
    } cases[] = {
        {0, 50, 0},    {0, 100, 1},  {0, 399, 3},
        {0, 2000, 3},  // past the last tab → the last place
        {0, -40, 0},   // left of the strip with nothing scrolled away → first
        {2, 10, 2},    {2, -1, 1},   {2, -100, 1}, {2, -101, 0},
        {2, -5000, 0},  // the backward walk never goes below 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxtab::itemByCache(cache, c.first, 0, c.x), c.slot) << "first " << c.first << " x " << c.x;
    EXPECT_EQ(vxtab::itemByCache({}, 0, 0, 10), -1);
}

TEST(TabStripTest, DraggedTabMovesAndCurrentFollowsIt) {
    VXTabCtrlItems items;
    for (const wchar_t* t : {L"a", L"b", L"c", L"d"}) items.addItem(t, 10);
    int32_t cur = 0;
    items.moveItem(0, 3, cur);  // dragged past the last
    EXPECT_EQ(cur, 3);
    std::wstring order;
    for (int i = 0; i < items.getItemCount(); ++i) order += items.getItemText(i);
    EXPECT_EQ(order, L"bcda");
    items.moveItem(3, 0, cur);
    EXPECT_EQ(cur, 0);
    order.clear();
    for (int i = 0; i < items.getItemCount(); ++i) order += items.getItemText(i);
    EXPECT_EQ(order, L"abcd");
}

TEST(TabStripTest, RightArrowWhenTheRestFitsKeepsTheFirstVisible) {
    std::vector<int32_t> widths{100, 100, 100, 100};
    // 250 px of tabs room: from tab 2 the rest (200) fits, and tab 1 would not.
    EXPECT_EQ(vxtab::scrollRight(widths, 2, 250), 2);
    EXPECT_EQ(vxtab::scrollRight(widths, 1, 250), 2);
    EXPECT_EQ(vxtab::scrollRight(widths, 3, 250), 3);  // already the last
    // Scrolling never leaves room at the right while earlier tabs would fit.
    EXPECT_EQ(vxtab::adjustFirstVisible(widths, 3, 250), 2);
    EXPECT_EQ(vxtab::adjustFirstVisible(widths, 9, 250), 2);
    EXPECT_EQ(vxtab::adjustFirstVisible(widths, 3, 1000), 0);
    EXPECT_EQ(vxtab::adjustFirstVisible({}, 3, 250), 0);
    EXPECT_EQ(vxtab::scrollLeft(0), 0);
    EXPECT_EQ(vxtab::scrollLeft(2), 1);
}

// The more button takes the hovered look while no tab is under the mouse.
TEST(TabStripTest, MoreButtonLooksHoveredUnlessATabIs) {
    EXPECT_EQ(vxtab::itemState(-1, 0, -1), vxtab::kHovered);
    EXPECT_EQ(vxtab::itemState(-1, 0, 2), vxtab::kNormal);
    EXPECT_EQ(vxtab::itemState(2, 0, 2), vxtab::kHovered);
    EXPECT_EQ(vxtab::itemState(0, 0, 0), vxtab::kCurrent);
}

TEST(TabStripTest, DropDownShowsWhatFitsBesideTheMoreButton) {
    std::vector<int32_t> widths{100, 100, 100, 60};
    vxtab::MoreLayout all = vxtab::layoutMore(widths, 360);
    EXPECT_EQ(all.shown, 4);
    EXPECT_FALSE(all.hasHidden(4));
    // 300 units fit three tabs, but the more button needs 28: two remain shown.
    vxtab::MoreLayout some = vxtab::layoutMore(widths, 300);
    EXPECT_EQ(some.shown, 2);
    EXPECT_EQ(some.buttonPos, 200);
    EXPECT_EQ(some.widestHidden, 100);
    EXPECT_EQ(vxtab::layoutMore(widths, 10).shown, 0);
}

}  // namespace
