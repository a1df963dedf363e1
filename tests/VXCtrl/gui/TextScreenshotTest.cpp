// The sample text on a real X server: the screen shows the window's pixels exactly as
// the reference images have them, at 96 DPI and with the window at 144 DPI.

#include <string>

#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/SampleTextView.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace {

// The screenshot as an opaque Cairo image, for the reference comparison.
cairo_surface_t* toSurface(GdkPixbuf* shot) {
    int w = gdk_pixbuf_get_width(shot), h = gdk_pixbuf_get_height(shot);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    gdk_cairo_set_source_pixbuf(cr, shot, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

class TextScreenshotTest : public vxgui::GuiFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(TextScreenshotTest, ScreenShowsTheReferencePixels) {
    const uint32_t dpi = GetParam();
    vxtest::SampleTextView root;
    VXWnd wnd(L"text", 0u, &root);
    const int32_t w = 120 * dpi / 96, h = 24 * dpi / 96;
    wnd.show(nullptr, {200, 200, 200 + w, 200 + h}, 0x10);
    HWND hwnd = wnd.getHWND();
    ASSERT_NE(hwnd, nullptr);
    // Xvfb has no Xft.dpi: 144 is the window's own, as a monitor of that DPI gives it.
    wnd.setDpi(dpi);
    root.repaint();
    ASSERT_TRUE(pumpUntil([&] { return placed(hwnd); }));
    // GTK draws on its next frame: look again until the pixels arrive or time is up.
    ::testing::AssertionResult same = ::testing::AssertionFailure() << "no screenshot";
    pumpUntil(
        [&] {
            POINT origin{0, 0};
            UIPlatform::get().clientToScreen(hwnd, &origin);
            GdkPixbuf* shot = screenshot(origin.x, origin.y, w, h);
            if (!shot) return false;
            cairo_surface_t* pixels = toSurface(shot);
            g_object_unref(shot);
            same = vxtest::matchesGolden(pixels, "text-" + std::to_string(dpi));
            cairo_surface_destroy(pixels);
            return bool(same);
        },
        std::chrono::seconds(5));
    EXPECT_TRUE(same);
}

INSTANTIATE_TEST_SUITE_P(Dpi, TextScreenshotTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
