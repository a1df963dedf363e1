// The login form's own controls painted headless at 96 and 144 DPI against
// reference pictures: the switch off and on, the login button enabled and
// disabled (tests/Halvane/Controls/golden; VX_UPDATE_GOLDEN=1 rewrites them).

#include <string>

#include "Halvane/Controls/ButtonLogin.h"
#include "Halvane/Controls/CheckSwitch.h"
#include "Halvane/Controls/Themes.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

// Paints one small tree of controls once per DPI value and compares the window's surface with the
// picture named after that value. The parameter drives both sides of the run: it becomes the
// system and monitor resolution, and px scales the window size and each control's rectangle by it.
// Layout comes before the repaint, and the queue is dispatched before the surface is read. At the
// end the window is destroyed and the queue drained first, so that no window is left to paint when
// the theme is released.
class ControlsPictureTest : public vxtest::UIFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ControlsPictureTest, SwitchesAndLoginButtonsMatchTheReference) {
    const uint32_t dpi = GetParam();
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    std::unique_ptr<MainThemes> theme;
    // The path does not exist, so the theme holds its built-in values and the pictures depend on
    // no theme file.
    MainThemes::load(theme, "/nonexistent/Themes.json");
    // Multiplies before dividing, so the fraction is cut once, at the end: 75 units give 75 at 96
    // DPI and 75 * 144 / 96 = 112 at 144.
    auto px = [dpi](int units) { return static_cast<int>(units * static_cast<int>(dpi) / 96); };

    VXUIBase root;
    VXWnd wnd(L"controls", 0u, &root);
    ButtonStyle style;
    style.bkDisabled = VXColor(200, 200, 200);
    style.text = VXColor(255, 255, 255);
    style.font = VXFont(L"黑体", 14, 400);
    CheckSwitch* off = root.addNewChild<CheckSwitch>(&root, nullptr);
    CheckSwitch* on = root.addNewChild<CheckSwitch>(&root, nullptr);
    ButtonLogin* login = root.addNewChild<ButtonLogin>(&root, nullptr);
    ButtonLogin* disabled = root.addNewChild<ButtonLogin>(&root, nullptr);
    login->setButtonStyle(&style);
    disabled->setButtonStyle(&style);
    on->setState(1);
    disabled->disable();

    const int w = px(240), h = px(110);
    wnd.show(nullptr, RECT{100, 100, 100 + w, 100 + h}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    root.setRect({0, 0, w, h});
    off->setRect({px(10), px(10), px(50), px(30)});
    on->setRect({px(70), px(10), px(110), px(30)});
    login->setRect({px(10), px(40), px(230), px(70)});
    disabled->setRect({px(10), px(75), px(230), px(105)});
    root.repaint();
    hp->dispatchPending();
    EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), "controls-" + std::to_string(dpi), 8));

    wnd.destroyWnd();
    hp->dispatchPending();
    MainThemes::release(theme);
}

INSTANTIATE_TEST_SUITE_P(Dpi, ControlsPictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
