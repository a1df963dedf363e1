// The main window on each layout the demo ships (the wide screen's and the narrow
// screen's copy of "默认布局" and "交易布局"), maximised, painted headless at 96 and
// 144 DPI with the market clock fixed and no account, against reference pictures
// (tests/Halvane/Frame/golden; VX_UPDATE_GOLDEN=1 rewrites them).

#include <string>

#include "tests/Halvane/Frame/ShippedMainWnd.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace {

struct Shipped {
    const char* layout;  // the registry's name
    int screenWidth;     // a wide screen takes the plain copy, a narrow one the "_m" copy
    const char* picture;
};

class MainWndPicturesTest : public frametest::ShippedMainWnd, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override { setUpScreen(GetParam(), 1920, 1080); }
};

TEST_P(MainWndPicturesTest, EachShippedLayoutMatchesItsReference) {
    const Shipped cases[] = {{"默认布局", 1920, "main-default"},
                             {"交易布局", 1920, "main-trade"},
                             {"默认布局", 1366, "main-default-narrow"},
                             {"交易布局", 1366, "main-trade-narrow"}};
    for (const Shipped& c : cases) {
        SCOPED_TRACE(c.picture);
        open(c.layout, c.screenWidth);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd->getHWND()), std::string(c.picture) + "-" +
                                                                         std::to_string(GetParam()), 8));
        closeWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, MainWndPicturesTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
