// Pop-up and frameless windows on fake monitors: where they open next to an anchor,
// and the pop-up chain with its one current root.

#include <string>
#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "VXCtrl/VXPopWnd.h"
#include "VXCtrl/VXWndUIBase.h"

namespace {

using vxtest::RecView;

// A work area of 1000 x 700 under a 40-pixel task bar on a 1000 x 740 monitor.
constexpr RECT kWork{0, 0, 1000, 700};

struct PlaceCase {
    const char* name;
    RECT anchor;
    SIZE size;
    RECT expected;
};

TEST(PopPlacementTest, RoundTopBottomNearEveryEdge) {
    const PlaceCase cases[] = {
        {"room below, left-aligned", {100, 100, 200, 120}, {150, 80}, {100, 120, 250, 200}},
        // Below needs room to spare (a strict test); above may touch the area's top.
        {"one pixel of room below", {100, 600, 200, 619}, {150, 80}, {100, 619, 250, 699}},
        {"exactly to the bottom is no room", {100, 600, 200, 620}, {150, 80}, {100, 520, 250, 600}},
        {"near the bottom opens above", {100, 650, 200, 670}, {150, 80}, {100, 570, 250, 650}},
        {"right edge: ends at the anchor's right", {900, 100, 980, 120}, {150, 80}, {830, 120, 980, 200}},
        {"left-aligned exactly to the area's right", {850, 100, 900, 120}, {150, 80}, {850, 120, 1000, 200}},
        // Too tall for either side: the anchor in the upper half ends at the area's bottom.
        {"tall, anchor in the upper half", {100, 200, 200, 220}, {150, 690}, {100, 10, 250, 700}},
        // ... in the lower half it starts below the anchor (and runs off the bottom).
        {"tall, anchor in the lower half", {100, 500, 200, 520}, {150, 690}, {100, 520, 250, 1210}},
        // Too wide for either side: the anchor left of the centre ends at the area's right.
        {"wide, anchor on the left", {100, 100, 200, 120}, {1200, 80}, {0, 120, 1200, 200}},
        {"wide, anchor on the right", {800, 100, 900, 120}, {1200, 80}, {800, 120, 2000, 200}},
        // An anchor above the work area (a window dragged up): pushed down into it.
        {"above the area is pushed down", {100, -300, 200, -280}, {150, 80}, {100, 0, 250, 80}},
        {"left of the area is pushed right", {-400, 100, -300, 120}, {150, 80}, {0, 120, 150, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopPlacement::roundTopBottom(c.anchor, c.size, kWork), c.expected);
    }
}

TEST(PopPlacementTest, ChildBesideItsItemFlipsNearTheRightAndBottomEdges) {
    const PlaceCase cases[] = {
        {"room right and below", {100, 100, 300, 124}, {200, 300}, {300, 100, 500, 400}},
        {"exactly to the right edge", {600, 100, 800, 124}, {200, 300}, {800, 100, 1000, 400}},
        {"submenu near the right edge opens left", {700, 100, 900, 124}, {200, 300}, {500, 100, 700, 400}},
        {"near the bottom opens upward", {100, 500, 300, 524}, {200, 300}, {300, 224, 500, 524}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopPlacement::beside(c.anchor, c.size, kWork), c.expected);
    }
}

TEST(PopPlacementTest, AtPointFlipsOnlyInTheFarHalf) {
    const RECT anchor{0, 590, 1000, 610};
    // Runs off the right, but the point is left of the centre: starts at the point.
    EXPECT_EQ(PopPlacement::atPoint({400, 100}, anchor, {700, 100}, kWork), (RECT{400, 100, 1100, 200}));
    EXPECT_EQ(PopPlacement::atPoint({900, 100}, anchor, {200, 100}, kWork), (RECT{700, 100, 900, 200}));
    // Low on the screen: it ends at the anchor's top.
    EXPECT_EQ(PopPlacement::atPoint({100, 600}, anchor, {200, 150}, kWork), (RECT{100, 440, 300, 590}));
}

class PopChainTest : public vxtest::UIFixture {
protected:
    PopChainTest() : mainRoot(&log, "main"), main(L"main", &mainRoot) {
        hp->setMonitors({{{0, 0, 1000, 740}, kWork, 96, true}, {{1000, 0, 2000, 740}, {1000, 0, 2000, 740}, 144, false}});
        main.show(nullptr, {100, 100, 700, 500}, 0);
        hp->dispatchPending();
    }
    void TearDown() override {
        main.destroyWnd();
        UIFixture::TearDown();
    }
    // A pop-up whose root view wants the given size.
    struct Pop {
        explicit Pop(std::vector<std::string>* log, const char* name) : root(log, name), wnd(&root) {
            root.size = {200, 120};
            wnd.log = log;
            wnd.name = name;
        }
        struct Root : RecView {
            using RecView::RecView;
            SIZE size{};
            SIZE getSize(int32_t, int32_t) override { return size; }
        } root;
        struct Wnd : VXPopWnd {
            using VXPopWnd::VXPopWnd;
            std::vector<std::string>* log = nullptr;
            std::string name;
            void onDestroy() override {
                log->push_back(name + ":destroyed");
                VXPopWnd::onDestroy();
            }
        } wnd;
        HWND h() const { return wnd.getHWND(); }
    };
    void press(HWND h, POINT pt) {
        hp->injectButton(h, NativeButtonKind::Press, 1, pt);
        hp->injectButton(h, NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);
        hp->dispatchPending();
    }

    RecView mainRoot;
    VXWnd main;
};

TEST_F(PopChainTest, DropDownOpensBelowItsAnchorOnTheAnchorsMonitorWithoutActivation) {
    Pop pop(&log, "pop");
    HWND before = hp->getFocus();
    pop.wnd.showRoundTopBottom({1100, 100, 1300, 124}, &main, 1);
    hp->dispatchPending();
    RECT r{};
    ASSERT_TRUE(hp->getWindowRect(pop.h(), &r));
    EXPECT_EQ(r, (RECT{1100, 124, 1300, 244}));  // flag 1: the anchor's width
    EXPECT_EQ(pop.wnd.getDpiX(), 96u);           // the parent's DPI, not the monitor's
    EXPECT_TRUE(hp->isTopmost(pop.h()));
    EXPECT_EQ(hp->getFocus(), before);
    EXPECT_EQ(VXAppBase::getPopWnd(), &pop.wnd);

    // Moved to a new anchor near the bottom: above it.
    pop.wnd.moveRoundTopBottom({100, 650, 300, 670}, true);
    hp->dispatchPending();
    ASSERT_TRUE(hp->getWindowRect(pop.h(), &r));
    EXPECT_EQ(r, (RECT{100, 530, 300, 650}));
}

TEST_F(PopChainTest, InsideClickKeepsAndOwnerWindowClickCloses) {
    Pop pop(&log, "pop");
    pop.wnd.showRoundTopBottom({200, 200, 400, 224}, &main, 0);
    hp->dispatchPending();
    ASSERT_NE(pop.h(), nullptr);
    press(pop.h(), {10, 10});
    EXPECT_NE(pop.h(), nullptr);
    EXPECT_EQ(VXAppBase::getPopWnd(), &pop.wnd);
    EXPECT_EQ(pop.root.clicks().size(), 2u);

    press(main.getHWND(), {10, 10});
    EXPECT_EQ(pop.h(), nullptr);
    EXPECT_EQ(VXAppBase::getPopWnd(), nullptr);
}

TEST_F(PopChainTest, RootClosesItsChildrenFirstAndEveryLinkIsCleared) {
    Pop root(&log, "root"), child(&log, "child"), grandchild(&log, "grandchild");
    root.wnd.showRoundTopBottom({200, 200, 400, 224}, &main, 0);
    child.wnd.setOwnerWnd({200, 224, 400, 248}, &root.wnd);
    grandchild.wnd.setOwnerWnd({400, 248, 600, 272}, &child.wnd);
    hp->dispatchPending();
    EXPECT_EQ(VXAppBase::getPopWnd(), &root.wnd);  // children join the current chain

    log.clear();
    VXPopWnd::closeRootPop(&grandchild.wnd);  // from a leaf: the whole chain
    hp->dispatchPending();
    const std::vector<std::string> destroyed = {"grandchild:destroyed", "child:destroyed", "root:destroyed"};
    std::vector<std::string> got;
    for (const auto& l : log)
        if (l.find(":destroyed") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, destroyed);
    EXPECT_EQ(VXAppBase::getPopWnd(), nullptr);
    EXPECT_EQ(root.wnd.childPop(), nullptr);
    EXPECT_EQ(child.wnd.ownerPop(), nullptr);
}

TEST_F(PopChainTest, LosingTheActivationClosesTheWholeChain) {
    Pop root(&log, "root"), child(&log, "child");
    root.wnd.showRoundTopBottom({200, 200, 400, 224}, &main, 0);
    child.wnd.setOwnerWnd({200, 224, 400, 248}, &root.wnd);
    hp->dispatchPending();
    hp->injectAppActivation(false);
    hp->dispatchPending();
    EXPECT_EQ(root.h(), nullptr);
    EXPECT_EQ(child.h(), nullptr);
    EXPECT_EQ(VXAppBase::getPopWnd(), nullptr);
}

TEST_F(PopChainTest, ChildClosedOnItsOwnLeavesNoDanglingLink) {
    Pop root(&log, "root");
    root.wnd.showRoundTopBottom({200, 200, 400, 224}, &main, 0);
    {
        Pop child(&log, "child");
        child.wnd.setOwnerWnd({200, 224, 400, 248}, &root.wnd);
        hp->dispatchPending();
        ASSERT_EQ(root.wnd.childPop(), &child.wnd);
    }  // the child goes first (a submenu replaced)
    EXPECT_EQ(root.wnd.childPop(), nullptr);
    root.wnd.postClose();  // would reach the freed child without the unlink
    hp->dispatchPending();
    EXPECT_EQ(root.h(), nullptr);
}

TEST_F(PopChainTest, SecondUnrelatedPopUpKeepsTheFirstAndWritesOneRecord) {
    Pop first(&log, "first"), second(&log, "second");
    first.wnd.showRoundTopBottom({200, 200, 400, 224}, &main, 0);
    vxtest::AssertCounter asserts;
    second.wnd.showRoundTopBottom({500, 200, 700, 224}, &main, 0);
    hp->dispatchPending();
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(VXAppBase::getPopWnd(), &first.wnd);
    EXPECT_TRUE(hp->isWindowVisible(second.h()));
    // Hiding the unrelated one leaves the current chain alone.
    hp->showWindow(second.h(), SW_HIDE);
    EXPECT_EQ(VXAppBase::getPopWnd(), &first.wnd);
}

TEST_F(PopChainTest, ShowWithoutRootOrChainWithoutPopUpIsRecordedAndSurvived) {
    VXNoneWnd bare;
    vxtest::AssertCounter asserts;
    bare.showRoundTopBottom({0, 0, 10, 10}, &main, 0);
    bare.moveRoundTopBottom({0, 0, 10, 10}, false);
    VXPopWnd::closeRootPop(nullptr);
    EXPECT_EQ(asserts.delta(), 3u);
    EXPECT_EQ(bare.getHWND(), nullptr);
}

}  // namespace

namespace {

// A view whose destructor notes whether it still had a window.
class WndCheck : public VXUIBase {
public:
    WndCheck(VXUIBase* parent, std::vector<std::string>* log) : VXUIBase(parent), m_log(log) {}
    ~WndCheck() override { m_log->push_back(getWnd() ? "gone with a window" : "gone without a window"); }
    void onWndClosed(int) override { m_log->push_back("told closed"); }

private:
    std::vector<std::string>* m_log;
};

class OwnWindowTest : public vxtest::UIFixture {};

TEST_F(OwnWindowTest, ViewWithItsOwnWindowDetachesBeforeTheWindowGoes) {
    HWND h = nullptr;
    {
        VXWndUIBase<WndCheck, VXPopWnd> view(nullptr, &log);
        view.addNewChild<WndCheck>(&view, &log);
        EXPECT_EQ(view.getWnd(), &view.wnd());
        EXPECT_EQ(view.firstChild()->getWnd(), &view.wnd());
        view.wnd().show(RECT{10, 10, 110, 60});
        h = view.wnd().getHWND();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(view.getRect(), (RECT{0, 0, 100, 50}));
        EXPECT_EQ(VXAppBase::getPopWnd(), &view.wnd());
    }
    EXPECT_FALSE(hp->isWindow(h));
    EXPECT_EQ(VXAppBase::getPopWnd(), nullptr);
    // The subtree left the window before it was destroyed: nobody was told it closed,
    // and the views ended without a window.
    EXPECT_EQ(log, (std::vector<std::string>{"gone without a window", "gone without a window"}));
}

}  // namespace
