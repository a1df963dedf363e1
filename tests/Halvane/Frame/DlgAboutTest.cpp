// The about box headless: where its lines go with and without the edition's
// name, and its size and icon at 144 DPI.

#include <string>

#include "Halvane/Frame/DlgAbout.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWndUIBase.h"
#include "tests/Halvane/Frame/PanelFixture.h"

namespace {

class AboutTest : public paneltest::PanelFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        hp->setSystemDpi(GetParam());
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        PanelFixture::SetUp();
        saved = Configs::getInstance().appName;
    }
    void TearDown() override {
        Configs::getInstance().appName = saved;
        PanelFixture::TearDown();
    }
    std::wstring saved;
};

// The window opens at 428 × 268 scaled, the icon 80 × 80 scaled; each line
// starts one gap below the last, and a missing name takes no room, so the
// version then starts two gaps below the icon.
TEST_P(AboutTest, SizeAndLinesFollowTheDpiAndTheEdition) {
    const float scale = GetParam() / 96.0f;
    for (const wchar_t* name : {L"测试终端", L""}) {
        Configs::getInstance().appName = name;
        VXWndUIBase<DlgAbout> about([] { return std::wstring(L"1.2.3.4"); });
        about.wnd().setTitle(DlgAbout::kTitle);
        about.wnd().createDefault(nullptr);
        hp->dispatchPending();
        const SIZE size = about.wnd().getInitSize();
        EXPECT_EQ(size.cx, static_cast<int>(428 * scale));
        EXPECT_EQ(size.cy, static_cast<int>(268 * scale));
        const RECT icon = about.iconRect();
        EXPECT_EQ(rectWidth(icon), static_cast<int>(80 * scale));
        EXPECT_EQ(rectHeight(icon), static_cast<int>(80 * scale));
        const int gap = static_cast<int>(8 * scale);
        const auto lines = about.lines(VXTextSizeDC::get());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].rect.top, icon.bottom + gap);
        EXPECT_EQ(rectHeight(lines[0].rect) == 0, *name == 0);
        EXPECT_EQ(lines[1].text, L"1.2.3.4");
        EXPECT_EQ(lines[1].rect.top, lines[0].rect.bottom + gap);
        EXPECT_EQ(lines[2].rect.top, lines[1].rect.bottom + gap);
        if (!*name) EXPECT_EQ(lines[1].rect.top, icon.bottom + 2 * gap);
        about.wnd().destroyWnd();
        hp->dispatchPending();
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, AboutTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
