// The on/off switch painted headless: the knob's place and the track's colour in
// both states, and a click that flips it before its owner hears.

#include <vector>

#include "Halvane/Controls/CheckSwitch.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

struct Clicks : VXButtonView::INotify {
    std::vector<bool> statesSeen;
    void onButtonClicked(VXButtonView* b) override { statesSeen.push_back(static_cast<CheckSwitch*>(b)->isChecked()); }
};

class CheckSwitchTest : public vxtest::UIFixture {
protected:
    CheckSwitchTest() : wnd(L"switch", &root) {
        sw = root.addNewChild<CheckSwitch>(&root, &clicks);
        EXPECT_TRUE(wnd.show(0));
        root.setRect({0, 0, 200, 100});
        sw->setRect({10, 10, 50, 30});  // 40 × 20
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    uint32_t at(int x, int y) {
        wnd.getRoot()->repaint();
        hp->dispatchPending();
        return vxtest::pixel(hp->surface(wnd.getHWND()), x, y) & 0xFFFFFF;
    }
    // The knob's white columns on the middle row.
    std::pair<int, int> knob() {
        int first = -1, last = -1;
        for (int x = 10; x < 50; ++x)
            if (at(x, 20) == 0xFFFFFF) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }

    Clicks clicks;
    VXUIBase root;
    VXWnd wnd;
    CheckSwitch* sw = nullptr;
};

TEST_F(CheckSwitchTest, KnobAndTrackInBothStates) {
    struct Case {
        bool on;
        int knobLeft;      // view left + 2, or + 21 when on
        uint32_t track;    // a track pixel away from the knob
        int trackX;
    } cases[] = {
        {false, 12, 0xE5E5E5, 44},
        {true, 31, 0x43CF7C, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        sw->setState(c.on ? 1 : 0);
        const auto [first, last] = knob();
        EXPECT_NEAR(first, c.knobLeft, 1);
        EXPECT_NEAR(last - first + 1, 16, 2) << "diameter H - 4, less its anti-aliased rim";
        EXPECT_EQ(at(c.trackX, 20), c.track);
    }
}

TEST_F(CheckSwitchTest, ClickFlipsBeforeTheOwnerHears) {
    for (int i = 0; i < 2; ++i) {
        hp->injectButton(wnd.getHWND(), NativeButtonKind::Press, 1, {30, 20}), hp->dispatchPending();
        hp->injectButton(wnd.getHWND(), NativeButtonKind::Release, 1, {30, 20}), hp->dispatchPending();
    }
    EXPECT_EQ(clicks.statesSeen, (std::vector<bool>{true, false}));
    EXPECT_EQ(sw->getState(), 0);
}

}  // namespace
