#include "tests/VXCtrl/gui/GuiFixture.h"

#include <cstdio>
#include <string>

// Apart from the fixture's header: the X11 headers define macros (None, Status)
// that collide with names in the test framework.
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace vxgui {

bool GuiFixture::keyboardIsOn(HWND h) {
    if (UIPlatform::get().getFocus() != h) return false;
    FILE* out = popen("xdotool getwindowfocus -f 2>/dev/null", "r");
    if (!out) return false;
    unsigned long id = 0;
    const bool read = std::fscanf(out, "%lu", &id) == 1;
    pclose(out);
    return read && gdk_x11_window_lookup_for_display(gdk_display_get_default(), id) != nullptr;
}

bool GuiFixture::giveKeyboard(HWND h, POINT at, const std::string& title) {
    using std::chrono::seconds;
    auto on = [h] { return keyboardIsOn(h); };
    // From elsewhere: a pointer already at the target would never report the move.
    const std::string click = "xdotool mousemove 0 0 mousemove --sync " + std::to_string(at.x) + " " +
                              std::to_string(at.y) + " click 1";
    if (runWhilePumping(click, on, seconds(5)) == 0 && on()) return true;
    const std::string activate = "xdotool search --name '^" + title + "$' windowactivate --sync %1";
    for (int attempt = 0; attempt < 3; ++attempt)
        if (runWhilePumping(activate, on, seconds(5)) == 0 && on()) return true;
    return on();
}

namespace {
int maskShift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}
}  // namespace

GdkPixbuf* GuiFixture::screenAsShown(int x, int y, int w, int h) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display) || w <= 0 || h <= 0) return nullptr;
    Display* x11 = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    XImage* image = XGetImage(x11, DefaultRootWindow(x11), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (!image) return nullptr;
    GdkPixbuf* out = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    const int rs = maskShift(image->red_mask), gs = maskShift(image->green_mask), bs = maskShift(image->blue_mask);
    for (int row = 0; row < h; ++row) {
        guchar* p = gdk_pixbuf_get_pixels(out) + row * gdk_pixbuf_get_rowstride(out);
        for (int col = 0; col < w; ++col, p += 3) {
            const unsigned long v = XGetPixel(image, col, row);
            p[0] = static_cast<guchar>((v & image->red_mask) >> rs);
            p[1] = static_cast<guchar>((v & image->green_mask) >> gs);
            p[2] = static_cast<guchar>((v & image->blue_mask) >> bs);
        }
    }
    XDestroyImage(image);
    return out;
}

bool GuiFixture::hasRootVisual(GtkWindow* window) {
    GdkWindow* gw = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!gw || !GDK_IS_X11_WINDOW(gw)) return false;
    Display* x11 = GDK_WINDOW_XDISPLAY(gw);
    XWindowAttributes mine, root;
    return XGetWindowAttributes(x11, GDK_WINDOW_XID(gw), &mine) &&
           XGetWindowAttributes(x11, DefaultRootWindow(x11), &root) &&
           XVisualIDFromVisual(mine.visual) == XVisualIDFromVisual(root.visual);
}

}  // namespace vxgui
