// Scroll bars driven through the headless platform: the clamp, the thumb, auto-repeat on
// the injected clock, the wheel and thumb dragging.

#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Scroll/VXScrollBarVert.h"

namespace {

// Drives a vertical scroll bar with injected input and a clock moved by hand, then compares its
// position and the notices it sent. The fixture places a 14 by 200 bar in a shown window. press,
// release, move and wait each inject one event or advance the clock and then dispatch, so the bar
// has reacted when they return. The bar reports to Moves, which keeps the positions in order;
// setRange and setPos add nothing to that list, while arrow steps, paging, the wheel and drags do.
struct Moves : VXScrollBarBase::INotify {
    std::vector<int32_t> got;
    void onScrollChanged(VXScrollBarBase*, int32_t pos) override { got.push_back(pos); }
};

class ScrollBarTest : public vxtest::UIFixture {
protected:
    ScrollBarTest() : wnd(L"scroll", &root) {
        bar = root.addNewChild<VXScrollBarVert>(&root, &moves);
        // An EXPECT is used because googletest's fatal ASSERT macros cannot be used in a
        // constructor.
        EXPECT_TRUE(wnd.show(0));
        root.setRect({0, 0, 300, 300});
        bar->setRect({0, 0, 14, 200});
    }
    void TearDown() override {
        // The window goes first, while the fixture's platform is still set up.
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    HWND h() { return wnd.getHWND(); }
    void press(POINT pt) { hp->injectButton(h(), NativeButtonKind::Press, 1, pt), hp->dispatchPending(); }
    void release(POINT pt) { hp->injectButton(h(), NativeButtonKind::Release, 1, pt), hp->dispatchPending(); }
    void move(POINT pt) { hp->injectMotion(h(), pt), hp->dispatchPending(); }
    void wait(uint64_t ms) { hp->advanceClock(ms), hp->dispatchPending(); }

    // The listener and the root view are declared before the window, so they exist when it is
    // built and are destroyed after it.
    Moves moves;
    VXUIBase root;
    VXWnd wnd;
    VXScrollBarVert* bar = nullptr;
};

TEST_F(ScrollBarTest, SetRangePullsThePositionInWithoutNotice) {
    struct Case {
        int32_t total, page, pos, want;
    } cases[] = {
        {1000, 200, 900, 800},
        {1000, 200, 500, 500},
        {1000, 200, -5, 0},
        // A page longer than the content leaves position 0, never total - page.
        {100, 300, 50, 0},
        {100, 300, 0, 0},
    };
    for (const Case& c : cases) {
        bar->setRange(0, 0);
        // The wide range lets setPos take 900 unclamped, so it is the next setRange that pulls it
        // in to 1000 − 200 = 800.
        bar->setRange(100000, 10);
        bar->setPos(c.pos);
        bar->setRange(c.total, c.page);
        EXPECT_EQ(bar->pos(), c.want) << c.total << "/" << c.page << " at " << c.pos;
        EXPECT_GE(bar->pos(), 0);
    }
    EXPECT_TRUE(moves.got.empty());
}

TEST_F(ScrollBarTest, NegativeRangeIsRefusedWithARecord) {
    vxtest::AssertCounter asserts;
    bar->setRange(-100, -10);
    EXPECT_EQ(bar->total(), 0);
    EXPECT_EQ(bar->page(), 0);
    EXPECT_EQ(bar->pos(), 0);
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(ScrollBarTest, ThumbFollowsPositionAndVanishesOnAShortTrack) {
    bar->setRange(1000, 100);
    // Track 200 - 28 = 172; thumb max(10, 100 × 172 / 1000) = 17, a quarter inset across.
    EXPECT_EQ(bar->thumb(), (RECT{3, 14, 11, 31}));
    bar->setPos(900);
    // At the last position the thumb ends at 200 − 14 = 186, right against the lower arrow.
    EXPECT_EQ(bar->thumb().bottom, 186);
    // Track of 9 pixels: no thumb, and the track still pages.
    bar->setRect({0, 0, 14, 37});
    EXPECT_TRUE(isRectEmpty(bar->thumb()));
    bar->setPos(0);
    press({7, 18});
    release({7, 18});
    EXPECT_EQ(bar->pos(), 100);
    EXPECT_EQ(moves.got, std::vector<int32_t>{100});
}

TEST_F(ScrollBarTest, HeldArrowRepeatsAfter300ThenEvery100AndStopsOffTheArrow) {
    bar->setRange(1000, 100);
    move({7, 193});
    press({7, 193});
    EXPECT_EQ(bar->pos(), 7);  // at the press
    // 299 ms and then 1 ms more pin the first repeat to exactly 300 ms.
    wait(299);
    EXPECT_EQ(bar->pos(), 7);
    wait(1);
    EXPECT_EQ(bar->pos(), 14);  // 300 ms
    wait(100);
    EXPECT_EQ(bar->pos(), 21);  // 400 ms
    wait(100);
    EXPECT_EQ(bar->pos(), 28);  // 500 ms
    move({7, 100});  // off the arrow, button still down
    wait(300);
    EXPECT_EQ(bar->pos(), 28);
    // Leaving the arrow ends the repeat altogether, which is why no step falls due during the 300
    // ms wait.
    EXPECT_EQ(bar->repeat(), VXScrollBarBase::RepeatOff);
    move({7, 194});  // back: a step at once, then every 100 ms
    EXPECT_EQ(bar->pos(), 35);
    wait(100);
    EXPECT_EQ(bar->pos(), 42);
    release({7, 194});
    wait(500);
    EXPECT_EQ(bar->pos(), 42);
    EXPECT_EQ(moves.got, (std::vector<int32_t>{7, 14, 21, 28, 35, 42}));
}

TEST_F(ScrollBarTest, OneWheelNotchTowardTheUserScrolls49Pixels) {
    bar->setRange(1000, 100);
    NativeScrollEvent e;
    e.notches = -1;
    POINT pt{7, 100};
    // The scroll event carries screen coordinates, so the point inside the bar is converted first.
    UIPlatform::get().clientToScreen(h(), &pt);
    e.rootX = pt.x, e.rootY = pt.y;
    move({7, 100});
    hp->injectScroll(h(), e);
    hp->dispatchPending();
    EXPECT_EQ(bar->pos(), 49);
    e.notches = 1;
    hp->injectScroll(h(), e);
    hp->dispatchPending();
    EXPECT_EQ(bar->pos(), 0);
    EXPECT_EQ(moves.got, (std::vector<int32_t>{49, 0}));
}

TEST_F(ScrollBarTest, ThumbDraggedPastTheEndStopsAtTotalLessPage) {
    bar->setRange(1000, 100);
    const RECT t = bar->thumb();
    // The thumb is gripped 5 pixels below its top, so the press lands on the thumb and not on the
    // track, where it would page.
    const POINT grab{7, t.top + 5};
    move(grab);
    press(grab);
    move({7, 120});
    EXPECT_GT(bar->pos(), 0);
    EXPECT_LT(bar->pos(), 900);
    // This point lies far outside the window; the drag goes on there and the position stops at
    // 1000 − 100 = 900.
    move({7, 2000});
    EXPECT_EQ(bar->pos(), 900);
    move({7, -500});
    EXPECT_EQ(bar->pos(), 0);
    release({7, -500});
    EXPECT_EQ(moves.got.back(), 0);
}

TEST_F(ScrollBarTest, DoStepOnTheThumbChangesNothing) {
    vxtest::AssertCounter asserts;
    bar->setRange(1000, 100);
    bar->doStep(VXScrollBarBase::Thumb);
    EXPECT_EQ(bar->pos(), 0);
    // The thumb is not a part that can step: the call leaves one record and the position stays at
    // 0.
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
