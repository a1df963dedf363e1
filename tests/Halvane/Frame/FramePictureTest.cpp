// The main frame's band with its layout tabs and the manage-layouts dialog,
// painted headless at 96 and 144 DPI as the gallery paints them, against
// reference pictures (tests/Halvane/Frame/golden; VX_UPDATE_GOLDEN=1 rewrites them).

#include <filesystem>
#include <string>

#include "VXConfig/Paths.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/gallery/FramePages.h"

namespace {

class FramePictureTest : public vxtest::UIFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    FramePictureTest() {
        gallery::installTheme(*app);
        // The half buttons' images come from the Res folder beside this
        // program, whichever suite ran before in the process.
        PathConfig::getInstance().resetToExecutable(std::filesystem::read_symlink("/proc/self/exe").wstring());
        PathConfig::getInstance().setInstallFolders();
    }
};

TEST_P(FramePictureTest, BandAndManageDialogMatchTheReferences) {
    const uint32_t dpi = GetParam();
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    vxtest::TempDir dir;
    for (const std::string& name : gallery::framePictureNames()) {
        const std::string file = (dir / (name + ".png")).string();
        ASSERT_TRUE(gallery::writeFramePng(*hp, name, file)) << name;
        cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
        EXPECT_TRUE(vxtest::matchesGolden(s, name + "-" + std::to_string(dpi), 8));
        cairo_surface_destroy(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, FramePictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
