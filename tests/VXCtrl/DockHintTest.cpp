// An empty dock's hint, painted at both resolutions against reference images.
#include <cairo.h>

#include "GoldenImage.h"
#include "UITestSupport.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/WinDock/DockHint.h"

namespace {

// Paints the hint for an empty dock onto a white off-screen cairo image and compares the result
// with a reference image stored per DPI.
class DockHintTest : public vxtest::UIFixture, public ::testing::WithParamInterface<int> {};

TEST_P(DockHintTest, EmptyDockShowsTheHint) {
    int dpi = GetParam();
    // The size scales with the DPI: 400 by 240 at 96 becomes 600 by 360 at 144.
    int w = 400 * dpi / 96, h = 240 * dpi / 96;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    {
        VXDC dc(cr);
        dc.fillRectA(RECT{0, 0, w, h}, VXColor(255, 255, 255));
        paintDockHint(dc, RECT{0, 0, w, h}, dpi);
    }
    EXPECT_TRUE(vxtest::matchesGolden(surface, "dock-hint-" + std::to_string(dpi), 8));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

INSTANTIATE_TEST_SUITE_P(Dpi, DockHintTest, ::testing::Values(96, 144));

}  // namespace
