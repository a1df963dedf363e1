// Pictures of the three-key panel at 96 and 144 DPI against
// tests/TradeUI/DlgTrade/golden (VX_UPDATE_GOLDEN=1 rewrites them): wide and
// narrow, each tradable with a long position and a book and with trading off
// (the account logged out).

#include <tuple>

#include "ThreeKeyFixture.h"
#include "VXCtrl/VXWnd.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace threekey {
namespace {

// Renders the panel headless once per parameter tuple of DPI, wide layout and tradable, and
// compares the window's surface with a stored picture. The platform's DPI and monitor are set
// first, then the theme is reloaded, the market and position are fed in, and the window is shown,
// painted and captured. The tuple alone picks the size, the login state and the reference name.
class ThreeKeyPicture : public ThreeKeyFixture, public ::testing::WithParamInterface<std::tuple<uint32_t, bool, bool>> {};

TEST_P(ThreeKeyPicture, MatchesTheReference) {
    const auto [dpi, wide, tradable] = GetParam();
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    MainThemes::release(theme);
    MainThemes::load(theme, "/nonexistent/Themes.json");
    book(ag, 3599, 3600, 10, 10, 3598);
    holdings({{'0', 3}});
    // Logging out comes after the book and holdings are fed, so both variants start from the same
    // data.
    if (!tradable) account->setLogined(false);
    frame = std::make_unique<Frame>();
    const int w = wide ? 900 : 600, h = wide ? 380 : 560;
    VXWnd wnd(L"three", 0u, frame.get());
    // Multiplying before dividing keeps the integer scale exact: 600 at 144 DPI gives 600 * 144 /
    // 96 = 900, while 144 / 96 first would truncate to 1.
    wnd.show(nullptr, RECT{100, 100, 100 + w * static_cast<int>(dpi) / 96, 100 + h * static_cast<int>(dpi) / 96}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const float s = wnd.getScaleX();
    frame->setGroupSelAccGroup(SelAccGroup(account));
    select(ag, '0');
    frame->setRect({0, 0, static_cast<int>(w * s), static_cast<int>(h * s)});
    frame->repaint();
    hp->dispatchPending();
    // Narrow, logged out, at 144 DPI gives "three-key-narrow-disabled-144".
    const std::string name = std::string("three-key-") + (wide ? "wide" : "narrow") + (tradable ? "" : "-disabled") +
                             "-" + std::to_string(dpi);
    EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), name, 8));
    wnd.destroyWnd();
    hp->dispatchPending();
}

// One instantiation a picture, named for its reference.
INSTANTIATE_TEST_SUITE_P(Wide96, ThreeKeyPicture, ::testing::Values(std::make_tuple(96u, true, true)));
// The bare Narrow suites are the logged-out ones; their tradable pictures come from
// NarrowTradable96 and NarrowTradable144.
INSTANTIATE_TEST_SUITE_P(Narrow96, ThreeKeyPicture, ::testing::Values(std::make_tuple(96u, false, false)));
INSTANTIATE_TEST_SUITE_P(Wide144, ThreeKeyPicture, ::testing::Values(std::make_tuple(144u, true, true)));
INSTANTIATE_TEST_SUITE_P(Narrow144, ThreeKeyPicture, ::testing::Values(std::make_tuple(144u, false, false)));
INSTANTIATE_TEST_SUITE_P(WideDisabled96, ThreeKeyPicture, ::testing::Values(std::make_tuple(96u, true, false)));
INSTANTIATE_TEST_SUITE_P(NarrowTradable96, ThreeKeyPicture, ::testing::Values(std::make_tuple(96u, false, true)));
INSTANTIATE_TEST_SUITE_P(WideDisabled144, ThreeKeyPicture, ::testing::Values(std::make_tuple(144u, true, false)));
INSTANTIATE_TEST_SUITE_P(NarrowTradable144, ThreeKeyPicture, ::testing::Values(std::make_tuple(144u, false, true)));

}  // namespace
}  // namespace threekey
