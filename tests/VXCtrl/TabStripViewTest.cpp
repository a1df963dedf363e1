// The moving tab strip as a view in a window: arrows, the drag, deleting tabs, texts and
// the hit test, through injected mouse input where the user would use the mouse.
#include <string>

#include "UITestSupport.h"
#include "VXCtrl/Tab/VXTabCtrl3Move.h"
#include "VXCtrl/Tab/VXTabCtrlViewMore.h"
#include "VXCtrl/Tab/VXTabViewProxy.h"
#include "support/TestSupport.h"

namespace {

class Owner : public VXTabCtrlView::INotify {
public:
    void onTabChanged(VXTabCtrlView*, int index) override { changed.push_back(index); }
    void onTabButtonClicked(VXTabCtrlView*, int kind) override { buttons.push_back(kind); }
    std::vector<int> changed, buttons;
};

class TabStripViewTest : public vxtest::UIFixture {
protected:
    TabStripViewTest() : root(nullptr, "root"), wnd(L"tabs", &root) {
        strip = root.addNewChild<VXTabCtrl3Move>(&root, &owner);
        wnd.show(nullptr, {100, 100, 700, 400}, 0);
        hp->dispatchPending();
        strip->setRect({0, 0, 400, 24});
    }
    void tabs(std::initializer_list<int32_t> widths) {
        strip->clearTabs();
        int n = 0;
        for (int32_t w : widths) strip->addTab(L"t" + std::to_wstring(n++), w);
        strip->onSize();
    }
    std::wstring order() {
        std::wstring out;
        for (int i = 0; i < strip->getItemCount(); ++i) out += strip->getItemText(i).substr(1) + L" ";
        return out;
    }
    void drag(POINT from, POINT to) {
        HWND h = wnd.getHWND();
        hp->injectMotion(h, from);
        hp->injectButton(h, NativeButtonKind::Press, 1, from);
        hp->injectMotion(h, to);
        hp->injectButton(h, NativeButtonKind::Release, 1, to);
        hp->dispatchPending();
    }

    vxtest::RecView root;
    VXWnd wnd;
    Owner owner;
    VXTabCtrl3Move* strip = nullptr;
};

// Arrows show only with two tabs or more that do not fit beside the close button; one
// tab never shows them, however wide.
TEST_F(TabStripViewTest, ArrowsOnlyForTabsThatDoNotFit) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> widths;
        bool arrows;
    };
    const Case cases[] = {
        {"one tab wider than the strip", {1000}, false},
        {"two tabs that fit exactly (400 - 30)", {200, 170}, false},
        {"two tabs one unit too wide", {200, 171}, true},
        {"five tabs", {100, 100, 100, 100, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tabs(c.widths);
        EXPECT_EQ(strip->needArrows(), c.arrows);
        EXPECT_EQ(!strip->leftButton().isHidden(), c.arrows);
        EXPECT_EQ(!strip->rightButton().isHidden(), c.arrows);
        EXPECT_EQ(rectWidth(strip->getItemsRect()), c.arrows ? 400 - 30 - 44 : 400 - 30);
    }
}

// A first tab wider than the tab area cannot be hit, so a click there selects nothing.
TEST_F(TabStripViewTest, FirstTabWiderThanTheAreaIsNotHit) {
    tabs({1000});
    strip->selectTab(-1);
    drag({50, 10}, {50, 10});
    EXPECT_EQ(strip->getItem({50, 10}), -1);
    EXPECT_TRUE(owner.changed.empty());
}

// A dragged tab past the last goes last; left of the strip it goes to the first place
// the backward walk reaches (index 0 when the strip is not scrolled).
TEST_F(TabStripViewTest, DraggedTabLandsAtTheEnds) {
    struct Case {
        const char* name;
        POINT from, to;
        const wchar_t* order;
        int cur;
    };
    const Case cases[] = {
        {"past the last tab", {30, 10}, {390, 10}, L"1 2 0 ", 2},
        {"left of the strip", {130, 10}, {-40, 10}, L"1 0 2 ", 0},
        {"onto its own place", {30, 10}, {60, 10}, L"0 1 2 ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tabs({80, 80, 80});
        drag(c.from, c.to);
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(strip->getCurItem(), c.cur);
        EXPECT_EQ(strip->getDragItem(), -1);
    }
}

// The right arrow scrolls only while tabs are left to show; when the rest fits, the first
// visible tab stays.
TEST_F(TabStripViewTest, RightArrowStopsWhenTheRestFits) {
    tabs({100, 100, 100, 100, 100});  // 326 pixels of room: three tabs
    strip->onButtonClicked(&strip->rightButton());
    EXPECT_EQ(strip->getFirstVisible(), 1);
    strip->onButtonClicked(&strip->rightButton());
    EXPECT_EQ(strip->getFirstVisible(), 2);
    strip->onButtonClicked(&strip->rightButton());
    EXPECT_EQ(strip->getFirstVisible(), 2);
    strip->onButtonClicked(&strip->leftButton());
    EXPECT_EQ(strip->getFirstVisible(), 1);
    EXPECT_EQ(owner.buttons, (std::vector<int>{3, 3, 3, 2}));
}

// Deleting the current last tab makes the new last tab current; deleting the only tab
// leaves no current tab; an index out of range changes nothing.
TEST_F(TabStripViewTest, DeletingTabsMovesTheCurrentTab) {
    tabs({80, 80, 80});
    strip->selectTab(2);
    strip->delTab(2);
    EXPECT_EQ(strip->getCurItem(), 1);
    strip->delTab(7);
    EXPECT_EQ(strip->getItemCount(), 2);
    strip->delTab(0);
    strip->delTab(0);
    EXPECT_EQ(strip->getCurItem(), -1);
    EXPECT_EQ(strip->getItemCount(), 0);
}

// A 40-character text is kept as its first 31 characters, added or changed.
TEST_F(TabStripViewTest, TextsKeepTheirFirst31Characters) {
    const std::wstring forty(40, L'x');
    strip->clearTabs();
    strip->addTab(forty, 100);
    EXPECT_EQ(strip->getItemText(0), std::wstring(31, L'x'));
    strip->setItemText(0, std::wstring(40, L'y'));
    EXPECT_EQ(strip->getItemText(0), std::wstring(31, L'y'));
}

}  // namespace

namespace {

// One view per tab: only the current tab's view shows; removing the current tab shows
// the next one; an index out of range writes one record and changes nothing.
TEST_F(TabStripViewTest, ProxyShowsTheCurrentTabsView) {
    vxtest::RecView area(nullptr, "area");
    root.addChild(&area);
    area.setRect({0, 40, 400, 300});
    VXTabViewProxy<VXTabCtrl3Move> proxy(&area, &owner);
    std::vector<std::string> log;
    auto* a = new __NewLife<vxtest::RecView>(&log, "a");
    auto* b = new __NewLife<vxtest::RecView>(&log, "b");
    proxy.strip().addTab(L"a", 100);
    proxy.strip().addTab(L"b", 100);
    proxy.strip().selectTab(0);
    proxy.setView(0, a);
    proxy.setView(1, b);
    proxy.layoutViews();
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(a->getRect(), (RECT{0, 60, 400, 300}));
    proxy.strip().setCurItem(1);
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(b->isHidden());
    EXPECT_EQ(owner.changed, (std::vector<int>{1}));

    vxtest::AssertCounter asserts;
    proxy.setView(5, nullptr);
    EXPECT_EQ(proxy.removeView(5), nullptr);
    EXPECT_EQ(asserts.delta(), 2u);

    VXUIBase* removed = proxy.removeView(1);
    EXPECT_EQ(removed, b);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_FALSE(a->isHidden());
    b->releaseLife();
    proxy.removeAllView();
    EXPECT_EQ(proxy.strip().getItemCount(), 0);
    EXPECT_EQ(area.firstChild(), &proxy.strip());
    root.removeChild(&area, true);
}

}  // namespace

namespace {

// The block tabs' stack: what does not fit goes behind the more button, which looks
// hovered while no tab is under the mouse; a row of its list makes that tab current.
class MoreTabs
    : public VXTabCtrlT<VXTabCtrlViewHoverT<VXTabCtrlViewMore<VXTabCtrlDownView<VXTabCtrlViewCur<VXTabCtrlView>>>>>,
      public VXTabCtrlItems {
public:
    using Base = VXTabCtrlT<VXTabCtrlViewHoverT<VXTabCtrlViewMore<VXTabCtrlDownView<VXTabCtrlViewCur<VXTabCtrlView>>>>>;
    MoreTabs(VXUIBase* parent, VXTabCtrlView::INotify* notify) : Base(parent, notify) {}
    int getItemCount() override { return VXTabCtrlItems::getItemCount(); }
    int32_t getItemWidth(int index) override { return VXTabCtrlItems::getItemWidth(index); }
    void drawMoreRowContent(VXDC&, int, int, const RECT&) override {}

protected:
    const VXTabCtrlItems& items() const override { return *this; }
};

TEST_F(TabStripViewTest, MoreButtonHoldsWhatDoesNotFit) {
    MoreTabs* more = root.addNewChild<MoreTabs>(nullptr, &owner);
    for (int i = 0; i < 6; ++i) more->addItem(L"t" + std::to_wstring(i), 90);
    more->setRect({0, 40, 400, 64});
    more->onSize();
    // 400 units: four tabs (360) leave room for the 28-unit button.
    EXPECT_EQ(more->shownCount(), 4);
    EXPECT_EQ(more->moreRect(), (RECT{360, 40, 388, 64}));
    EXPECT_EQ(more->dropDown().getRowCount(), 2);
    HWND h = wnd.getHWND();
    hp->injectMotion(h, {45, 50});  // over tab 0
    hp->dispatchPending();
    EXPECT_EQ(more->getItemState(-1), vxtab::kNormal);
    hp->injectMotion(h, {370, 50});  // over the more button: no tab under the mouse
    hp->dispatchPending();
    EXPECT_EQ(more->getItemState(-1), vxtab::kHovered);
    more->onListViewRowClicked(&more->dropDown(), 1, {});
    EXPECT_EQ(more->getCurItem(), 5);
    EXPECT_EQ(owner.changed, (std::vector<int>{5}));
    // Tabs deleted from the list: the current one past the end moves to the last.
    int32_t cur = more->getCurItem();
    more->delItem(5, cur);
    more->delItem(4, cur);
    more->refresh();
    EXPECT_EQ(more->getCurItem(), 3);
    EXPECT_FALSE(more->hasHidden());
}

}  // namespace
