#include "tests/VXCtrl/gui/GuiFixture.h"

#include <cstdio>
#include <string>

// Apart from the fixture's header: the X11 headers define macros (None, Status)
// that collide with names in the test framework.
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
