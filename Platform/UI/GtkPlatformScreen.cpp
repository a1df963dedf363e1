// The GTK backend's geometry and frames: where the window manager put a window and how
// thick its frame is, read back from the X server; monitors and resolution; layered
// windows and the stacking order of the screen.

#include <algorithm>
#include <cmath>
#include <map>

#include "Platform/UI/GtkNative.h"

// Last: the X headers' macros (Button1, None, Bool) meet names of the others.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

void GtkPlatform::onMonitorsChanged(GdkScreen*, gpointer data) {
    static_cast<GtkPlatform*>(data)->monitorsChanged();
}

void GtkPlatform::onXftDpiChanged(GObject*, GParamSpec*, gpointer data) {
    static_cast<GtkPlatform*>(data)->monitorsChanged();
}

void GtkPlatform::useScreenVisual(GtkWidget* toplevel) {
    // GDK's own choice is the visual that suits OpenGL best. Where the server's default
    // visual has no OpenGL configuration (Xvfb) that is another visual than the root's
    // and the window manager's frames, and screen grabbers that rebuild the picture
    // region by region for each visual (xwd, ImageMagick's import) showed a black body
    // for a box over the login window, though the frame buffer held its picture.
    // Owner-drawn windows need no OpenGL: they take the root's visual.
    GdkScreen* screen = gtk_widget_get_screen(toplevel);
    if (!GDK_IS_X11_SCREEN(screen)) return;
    Screen* x = gdk_x11_screen_get_xscreen(screen);
    GdkVisual* visual = gdk_x11_screen_lookup_visual(screen, XVisualIDFromVisual(DefaultVisualOfScreen(x)));
    if (visual && visual != gtk_widget_get_visual(toplevel)) gtk_widget_set_visual(toplevel, visual);
}

bool GtkPlatform::windowManagerRunning() {
    // Asked of the server each time: GDK's own answer is cached for seconds.
    GdkWindow* root = gdk_get_default_root_window();
    if (!root) return false;
    GdkAtom type = nullptr;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    bool found = gdk_property_get(root, gdk_atom_intern_static_string("_NET_SUPPORTING_WM_CHECK"),
                                  gdk_atom_intern_static_string("WINDOW"), 0, 1, FALSE, &type,
                                  &format, &length, &data) &&
                 length > 0;
    g_free(data);
    return found;
}

RECT GtkPlatform::frameInsets(const WindowRec& rec) const {
    const Native* n = native(rec);
    if (n && n->insets) return *n->insets;
    bool decorated = n ? n->decorated : (rec.style & WS_CAPTION) == WS_CAPTION;
    if (decorated && decoratedInsets_) return *decoratedInsets_;
    return {0, 0, 0, 0};
}

std::optional<RECT> GtkPlatform::nativeFrame(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    const Native* n = rec ? native(*rec) : nullptr;
    GdkWindow* gw = n && n->alive ? gtk_widget_get_window(n->window) : nullptr;
    if (!gw || (gdk_window_get_state(gw) & GDK_WINDOW_STATE_WITHDRAWN)) return std::nullopt;
    GdkRectangle f;
    gdk_window_get_frame_extents(gw, &f);
    return RECT{f.x, f.y, f.x + f.width, f.y + f.height};
}

bool GtkPlatform::frameKnown(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    const Native* n = rec ? native(*rec) : nullptr;
    if (!n) return false;
    if (!n->decorated || !windowManagerRunning()) return true;
    if (!n->insets || n->replacing) return false;
    // The record follows once the window is placed again on the measured frame.
    const RECT& in = *n->insets;
    return rec->client.left - rec->window.left == in.left && rec->client.top - rec->window.top == in.top &&
           rec->window.right - rec->client.right == in.right && rec->window.bottom - rec->client.bottom == in.bottom;
}

std::vector<MonitorInfo> GtkPlatform::monitors() const {
    std::vector<MonitorInfo> out;
    GdkDisplay* d = ready_ ? gdk_display_get_default() : nullptr;
    if (!d) return out;
    int n = gdk_display_get_n_monitors(d);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(d, i);
        GdkRectangle g, w;
        gdk_monitor_get_geometry(m, &g);
        gdk_monitor_get_workarea(m, &w);
        out.push_back({{g.x, g.y, g.x + g.width, g.y + g.height},
                       {w.x, w.y, w.x + w.width, w.y + w.height},
                       getDpiForSystem(),
                       gdk_monitor_is_primary(m) != FALSE});
    }
    return out;
}

uint32_t GtkPlatform::getDpiForSystem() const {
    // X11 has one resolution for the whole screen: the Xft setting, in 1/1024 dots.
    GtkSettings* s = ready_ ? gtk_settings_get_default() : nullptr;
    gint xftDpi = 0;
    if (s) g_object_get(s, "gtk-xft-dpi", &xftDpi, nullptr);
    return xftDpi > 0 ? static_cast<uint32_t>(std::lround(xftDpi / 1024.0)) : 96u;
}

void GtkPlatform::place(Native* n, const WindowRec& rec) {
    // With the default north-west gravity the window manager puts the frame's top-left
    // corner at the position; the size is the client area's.
    GtkWindow* w = GTK_WINDOW(n->window);
    RECT in = frameInsets(rec);
    gtk_window_move(w, rec.window.left, rec.window.top);
    gtk_window_resize(w, std::max(rectWidth(rec.window) - in.left - in.right, 1),
                      std::max(rectHeight(rec.window) - in.top - in.bottom, 1));
    n->applied = rec.window;
    n->placedWith = in;
    n->replacing.reset();
}

void GtkPlatform::syncGeometry(Native* n) {
    WindowRec* rec = find(n->hwnd);
    GdkWindow* gw = gtk_widget_get_window(n->window);
    // Until the server maps the window (after the window manager framed it) its
    // geometry is GTK's guess, not the window's.
    if (!rec || !gw || (gdk_window_get_state(gw) & GDK_WINDOW_STATE_WITHDRAWN)) return;
    // Everything is read back from the X server: the window manager may have placed,
    // framed or refused the window differently from what was asked.
    GdkRectangle f;
    gdk_window_get_frame_extents(gw, &f);
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    int w = gdk_window_get_width(gw), h = gdk_window_get_height(gw);
    RECT frame{f.x, f.y, f.x + f.width, f.y + f.height};
    RECT client{x, y, x + w, y + h};
    RECT in{client.left - frame.left, client.top - frame.top, frame.right - client.right,
            frame.bottom - client.bottom};
    GdkWindowState st = gdk_window_get_state(gw);
    bool maximized = (st & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    bool minimized = (st & GDK_WINDOW_STATE_ICONIFIED) != 0;
    // A frame not around the client area is one the window manager is still building;
    // a decorated window without a frame has not been taken by the window manager yet.
    if (in.left < 0 || in.top < 0 || in.right < 0 || in.bottom < 0) return;
    if (n->decorated && in == RECT{0, 0, 0, 0} && windowManagerRunning()) return;
    if (!maximized && !minimized) {
        // The normal state's frame; a maximised window may lose its borders.
        bool first = !n->insets;
        n->insets = in;
        if (n->decorated) decoratedInsets_ = in;
        if (first && in != n->placedWith && !isRectEmpty(n->applied)) {
            // Placed before its frame was known: place it again on the real frame; the
            // geometry that follows reaches the record.
            place(n, *rec);
            n->replacing = n->applied;
            return;
        }
    }
    if (n->replacing && rectWidth(frame) == rectWidth(*n->replacing) && rectHeight(frame) == rectHeight(*n->replacing))
        n->replacing.reset();
    n->syncing = true;
    nativeGeometryChanged(n->hwnd, frame, client, maximized, minimized);
    if ((rec = find(n->hwnd)) && n->alive) {
        n->applied = rec->window;
        n->appliedMax = rec->maximized;
        n->appliedMin = rec->minimized;
    }
    n->syncing = false;
}

gboolean GtkPlatform::onConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (n->alive) n->platform->syncGeometry(n);
    return FALSE;
}

gboolean GtkPlatform::onWindowState(GtkWidget*, GdkEventWindowState*, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (n->alive) n->platform->syncGeometry(n);
    return FALSE;
}

bool GtkPlatform::composited() const {
    GdkScreen* screen = gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen);
}

void GtkPlatform::nativeLayeredUpdate(WindowRec& rec) {
    Native* n = native(rec);
    if (!n || !n->alive) return;
    if (composited()) gtk_widget_set_opacity(n->window, rec.layeredAlpha / 255.0);
    GdkWindow* gw = gtk_widget_get_window(n->window);
    if (!gw) gtk_widget_realize(n->window), gw = gtk_widget_get_window(n->window);
    if (!gw) return;
    if (rec.shape.empty()) {
        gdk_window_shape_combine_region(gw, nullptr, 0, 0);
        return;
    }
    cairo_region_t* region = cairo_region_create();
    for (const RECT& r : rec.shape) {
        const cairo_rectangle_int_t c{r.left, r.top, rectWidth(r), rectHeight(r)};
        cairo_region_union_rectangle(region, &c);
    }
    gdk_window_shape_combine_region(gw, region, 0, 0);
    cairo_region_destroy(region);
}

std::vector<UIPlatform::StackEntry> GtkPlatform::stacking() const {
    std::vector<StackEntry> out;
    GdkDisplay* display = gdk_display_get_default();
    if (!ready_ || !GDK_IS_X11_DISPLAY(display)) return UIPlatform::stacking();
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    ::Window root = GDK_ROOT_WINDOW();
    // Our windows by the root child that holds them (the window manager's frame).
    std::map<::Window, HWND> ours;
    for (HWND h : allWindows()) {
        const WindowRec* rec = find(h);
        const Native* n = rec ? native(*rec) : nullptr;
        GdkWindow* gw = n && n->alive ? gtk_widget_get_window(n->window) : nullptr;
        if (!gw) continue;
        ::Window w = GDK_WINDOW_XID(gw);
        for (int depth = 0; depth < 8; ++depth) {
            ::Window r = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x, w, &r, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == root || parent == 0) break;
            w = parent;
        }
        ours[w] = h;
    }
    ::Window r = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, root, &r, &parent, &children, &count)) return out;
    // Children come bottom first.
    for (unsigned i = count; i-- > 0;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable || a.c_class == InputOnly)
            continue;
        auto it = ours.find(children[i]);
        RECT rect{a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width};
        if (it != ours.end()) {
            const WindowRec* rec = find(it->second);
            if (!rec || !rec->visible) continue;
            out.push_back({it->second, rect});
        } else {
            out.push_back({nullptr, rect});
        }
    }
    if (children) XFree(children);
    return out;
}
