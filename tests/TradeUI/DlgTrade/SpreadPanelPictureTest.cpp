// Pictures of the spread order panel at 96 and 144 DPI against
// tests/TradeUI/DlgTrade/golden (VX_UPDATE_GOLDEN=1 rewrites them): a quoted
// two-leg spread, a four-leg spread whose fourth leg scrolls, and the leg
// list's account chooser opened on leg B.

#include <string>
#include <tuple>

#include "SpreadPanelFixture.h"
#include "VXCtrl/VXWnd.h"
#include "tests/Trade/VXTrade/Account/e2e/ArbOrderSupport.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace spreadpanel {
namespace {

class SpreadPanelPicture : public SpreadPanelFixture,
                           public ::testing::WithParamInterface<std::tuple<uint32_t, int>> {};

TEST_P(SpreadPanelPicture, MatchesTheReference) {
    const auto [dpi, view] = GetParam();  // view 0: two legs, 1: four legs, 2: the chooser
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    MainThemes::release(theme);
    MainThemes::load(theme, "/nonexistent/Themes.json");
    vxtest::pushLegQuote("m2409", 3010, 3012);
    vxtest::pushLegQuote("m2501", 3000, 3001);
    frame = std::make_unique<ArbFrame>();
    const int w = 900, h = 400;
    VXWnd wnd(L"spread", 0u, frame.get());
    wnd.show(nullptr, RECT{100, 100, 100 + w * static_cast<int>(dpi) / 96, 100 + h * static_cast<int>(dpi) / 96}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const float s = wnd.getScaleX();
    frame->setGroupSelAccGroup(SelAccGroup(account));
    frame->setSelItemKey(itemOf(view == 1 ? *four : *two));
    frame->setRect({0, 0, static_cast<int>(w * s), static_cast<int>(h * s)});
    frame->repaint();
    hp->dispatchPending();
    const char* names[3] = {"spread-panel-2legs", "spread-panel-4legs", "spread-legs-chooser"};
    const std::string name = std::string(names[view]) + "-" + std::to_string(dpi);
    if (view == 2) {
        DlgLegInfos& list = form().legList();
        list.pressCell(1, 1);
        hp->dispatchPending();
        HWND pop = list.accountChooser().wnd().getHWND();
        ASSERT_NE(pop, nullptr);
        EXPECT_TRUE(vxtest::matchesGolden(hp->surface(pop), name, 8));
        list.accountChooser().close();
    } else {
        EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), name, 8));
    }
    wnd.destroyWnd();
    hp->dispatchPending();
}

// One instantiation a picture, each in a process of its own as its reference was made.
INSTANTIATE_TEST_SUITE_P(Two96, SpreadPanelPicture, ::testing::Values(std::make_tuple(96u, 0)));
INSTANTIATE_TEST_SUITE_P(Four96, SpreadPanelPicture, ::testing::Values(std::make_tuple(96u, 1)));
INSTANTIATE_TEST_SUITE_P(Chooser96, SpreadPanelPicture, ::testing::Values(std::make_tuple(96u, 2)));
INSTANTIATE_TEST_SUITE_P(Two144, SpreadPanelPicture, ::testing::Values(std::make_tuple(144u, 0)));
INSTANTIATE_TEST_SUITE_P(Four144, SpreadPanelPicture, ::testing::Values(std::make_tuple(144u, 1)));
INSTANTIATE_TEST_SUITE_P(Chooser144, SpreadPanelPicture, ::testing::Values(std::make_tuple(144u, 2)));

}  // namespace
}  // namespace spreadpanel
