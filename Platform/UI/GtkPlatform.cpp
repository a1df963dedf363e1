#include "Platform/UI/GtkPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include "Include/VXLog.h"
#include "Platform/UI/PlatformStart.h"

std::unique_ptr<UIPlatform> createGtkPlatform() { return std::make_unique<GtkPlatform>(); }

namespace {

std::string toUtf8(const std::wstring& w) {
    gchar* s = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(w.data()),
                              static_cast<glong>(w.size()), nullptr, nullptr, nullptr);
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

std::wstring fromUtf8(const char* s) {
    if (!s) return {};
    glong n = 0;
    gunichar* u = g_utf8_to_ucs4(s, -1, nullptr, &n, nullptr);
    std::wstring out;
    if (u) out.assign(reinterpret_cast<const wchar_t*>(u), static_cast<size_t>(n));
    g_free(u);
    return out;
}

const char* cursorName(int id) {
    switch (id) {
        case IDC_IBEAM: return "text";
        case IDC_WAIT: return "wait";
        case IDC_CROSS: return "crosshair";
        case IDC_SIZENWSE: return "nwse-resize";
        case IDC_SIZENESW: return "nesw-resize";
        case IDC_SIZEWE: return "ew-resize";
        case IDC_SIZENS: return "ns-resize";
        case IDC_SIZEALL: return "move";
        case IDC_NO: return "not-allowed";
        case IDC_HAND: return "pointer";
        default: return "default";
    }
}

// How long a window gone with the keyboard is kept, hidden, for the key events already
// on their way to it.
constexpr guint kRetiredMs = 500;

}  // namespace

struct GtkPlatform::Native {
    GtkPlatform* platform = nullptr;
    HWND hwnd = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    GtkWidget* overlay = nullptr;
    bool childPositions = false;  // the overlay places children at their client rects
    bool alive = true;
    bool syncing = false;        // geometry arriving from the window manager
    cairo_t* paintCr = nullptr;  // the draw handler's context while WM_PAINT runs
    RECT paintRect;
    RECT applied;                // the window rect last handed to GTK
    RECT placedWith;             // the frame insets that placement assumed
    std::optional<RECT> insets;  // the frame insets measured once the window is managed
    bool decorated = false;
    // The window's input-method context (none for pop-ups: they never get the keyboard);
    // while a key is filtered its commits are collected in `filtered`.
    GtkIMContext* im = nullptr;
    bool filtering = false;
    std::wstring filtered;
    bool shown = false, appliedMax = false, appliedMin = false, appliedTop = false;
    bool grabOnMap = false;  // the capture waits for the window to be mapped
    HWND keysTo = nullptr;   // gone with the keyboard: the owner its late key events go to
    guint retireTimer = 0;
    std::wstring appliedTitle;
};

struct GtkPlatform::TimerSource {
    GtkPlatform* platform;
    HWND hwnd;
    UINT_PTR id;
};

GtkPlatform::GtkPlatform() {
    PlatformStart::prepareEnvironment();
    // Windows are placed and grabbed by X11 means; Wayland would refuse both.
    gdk_set_allowed_backends("x11");
    ready_ = gtk_init_check(nullptr, nullptr);
    if (!ready_) {
        const char* display = std::getenv("DISPLAY");
        VXLOG_ERR("cannot open the X display \"{}\": set DISPLAY to a running X server",
                  display ? display : "");
    }
    context_ = g_main_context_default();
    if (ready_) gdk_window_add_filter(nullptr, onXEvent, this);
    if (ready_)
        monitorsSignal_ = g_signal_connect(gdk_screen_get_default(), "monitors-changed",
                                           G_CALLBACK(onMonitorsChanged), this);
}

GtkPlatform::~GtkPlatform() {
    for (HWND h : allWindows())
        if (WindowRec* rec = find(h)) nativeDestroy(*rec);
    for (auto& [key, src] : sources_) {
        g_source_destroy(src);
        g_source_unref(src);
    }
    for (Native* n : retired_) {
        g_source_remove(n->retireTimer);
        gtk_widget_destroy(n->window);
        delete n;
    }
    for (auto& [id, c] : cursors_) g_object_unref(c);
    if (activationCheck_) g_source_remove(activationCheck_);
    if (ready_) gdk_window_remove_filter(nullptr, onXEvent, this);
    if (monitorsSignal_) g_signal_handler_disconnect(gdk_screen_get_default(), monitorsSignal_);
}

void GtkPlatform::onMonitorsChanged(GdkScreen*, gpointer data) {
    static_cast<GtkPlatform*>(data)->monitorsChanged();
}

namespace {

constexpr const char* kChildRect = "vx-child-rect";

// Overlay children lie exactly at the client rect they were given.
gboolean childPosition(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer) {
    const auto* r = static_cast<const GdkRectangle*>(g_object_get_data(G_OBJECT(child), kChildRect));
    if (!r) return FALSE;
    *allocation = *r;
    return TRUE;
}

}  // namespace

bool GtkPlatform::addChildWidget(HWND hwnd, GtkWidget* child, const RECT& client) {
    const WindowRec* rec = find(hwnd);
    Native* n = rec ? native(*rec) : nullptr;
    if (!n || !n->alive || !child) return false;
    if (!n->childPositions) {
        g_signal_connect(n->overlay, "get-child-position", G_CALLBACK(childPosition), nullptr);
        n->childPositions = true;
    }
    placeChildWidget(child, client);
    gtk_overlay_add_overlay(GTK_OVERLAY(n->overlay), child);
    gtk_widget_show(child);
    return true;
}

void GtkPlatform::placeChildWidget(GtkWidget* child, const RECT& client) {
    auto* r = g_new(GdkRectangle, 1);
    *r = {client.left, client.top, std::max(rectWidth(client), 1), std::max(rectHeight(client), 1)};
    g_object_set_data_full(G_OBJECT(child), kChildRect, r, g_free);
    gtk_widget_queue_resize(child);
}

GtkWindow* GtkPlatform::gtkWindow(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    const Native* n = rec ? native(*rec) : nullptr;
    return n && n->alive ? GTK_WINDOW(n->window) : nullptr;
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

uint64_t GtkPlatform::tickCount() const {
    return static_cast<uint64_t>(g_get_monotonic_time() / 1000);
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

void GtkPlatform::messageBox(const std::wstring& text, const std::wstring& caption) {
    const std::string body = toUtf8(text), title = toUtf8(caption);
    if (!ready_) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                               body.c_str());
    useScreenVisual(dialog);
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

bool GtkPlatform::setClipboardText(const std::wstring& text) {
    if (!ready_) return false;
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    std::string s = toUtf8(text);
    gtk_clipboard_set_text(cb, s.c_str(), static_cast<gint>(s.size()));
    gtk_clipboard_store(cb);
    return true;
}

void GtkPlatform::requestClipboardText(ClipboardReply reply) {
    if (!ready_) {
        if (reply) reply(std::nullopt);
        return;
    }
    // GTK calls back from the main loop once the selection owner answered.
    auto* held = new ClipboardReply(std::move(reply));
    gtk_clipboard_request_text(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        [](GtkClipboard*, const gchar* text, gpointer data) {
            std::unique_ptr<ClipboardReply> r(static_cast<ClipboardReply*>(data));
            if (!*r) return;
            if (text)
                (*r)(fromUtf8(text));
            else
                (*r)(std::nullopt);
        },
        held);
}

bool GtkPlatform::nativeCreate(WindowRec& rec) {
    if (!ready_) return false;
    bool caption = (rec.style & WS_CAPTION) == WS_CAPTION;
    // Drop-downs and menus bypass the window manager; everything else is managed.
    bool popup = (rec.style & WS_POPUP) && !caption &&
                 (rec.exStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW));
    auto* n = new Native();
    n->platform = this;
    n->hwnd = rec.hwnd;
    n->window = gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    useScreenVisual(n->window);
    n->area = gtk_drawing_area_new();
    // Native children (web views) lie over the drawing area at their client rects.
    n->overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(n->overlay), n->area);
    gtk_container_add(GTK_CONTAINER(n->window), n->overlay);
    gtk_window_set_decorated(GTK_WINDOW(n->window), caption);
    n->decorated = caption;
    gtk_window_set_resizable(GTK_WINDOW(n->window), TRUE);
    if (rec.exStyle & WS_EX_NOACTIVATE) {
        gtk_window_set_accept_focus(GTK_WINDOW(n->window), FALSE);
        gtk_window_set_focus_on_map(GTK_WINDOW(n->window), FALSE);
    }
    if (rec.exStyle & WS_EX_TOOLWINDOW) {
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(n->window), TRUE);
        gtk_window_set_type_hint(GTK_WINDOW(n->window), GDK_WINDOW_TYPE_HINT_UTILITY);
    }
    if (rec.icon) gtk_window_set_icon(GTK_WINDOW(n->window), reinterpret_cast<GdkPixbuf*>(rec.icon));
    if (WindowRec* parent = find(rec.parent); parent && native(*parent)) {
        gtk_window_set_transient_for(GTK_WINDOW(n->window), GTK_WINDOW(native(*parent)->window));
        // A dialog frame over an owner: the window manager keeps it above and modal.
        if (rec.exStyle & WS_EX_DLGMODALFRAME) {
            gtk_window_set_modal(GTK_WINDOW(n->window), TRUE);
            gtk_window_set_type_hint(GTK_WINDOW(n->window), GDK_WINDOW_TYPE_HINT_DIALOG);
        }
    }
    gtk_widget_set_can_focus(n->area, TRUE);
    gtk_widget_add_events(n->area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                       GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                       GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK |
                                       GDK_ENTER_NOTIFY_MASK | GDK_KEY_PRESS_MASK |
                                       GDK_KEY_RELEASE_MASK);
    g_signal_connect(n->area, "draw", G_CALLBACK(onDraw), n);
    g_signal_connect(n->area, "button-press-event", G_CALLBACK(onButton), n);
    g_signal_connect(n->area, "button-release-event", G_CALLBACK(onButton), n);
    g_signal_connect(n->area, "motion-notify-event", G_CALLBACK(onMotion), n);
    g_signal_connect(n->area, "scroll-event", G_CALLBACK(onScroll), n);
    g_signal_connect(n->area, "leave-notify-event", G_CALLBACK(onCrossing), n);
    g_signal_connect(n->window, "key-press-event", G_CALLBACK(onKey), n);
    g_signal_connect(n->window, "key-release-event", G_CALLBACK(onKey), n);
    g_signal_connect(n->window, "focus-in-event", G_CALLBACK(onFocus), n);
    g_signal_connect(n->window, "focus-out-event", G_CALLBACK(onFocus), n);
    g_signal_connect(n->window, "configure-event", G_CALLBACK(onConfigure), n);
    g_signal_connect(n->window, "window-state-event", G_CALLBACK(onWindowState), n);
    g_signal_connect(n->window, "delete-event", G_CALLBACK(onDelete), n);
    g_signal_connect(n->window, "map-event", G_CALLBACK(onMap), n);
    if (!popup) {
        // The multi-context follows GTK_IM_MODULE (ibus, fcitx) and falls back to GTK's own
        // simple context with its compose and Ctrl+Shift+U code entry. No pre-edit: the
        // input method draws the composition itself at the cursor location.
        n->im = gtk_im_multicontext_new();
        gtk_im_context_set_use_preedit(n->im, FALSE);
        g_signal_connect(n->im, "commit", G_CALLBACK(onImCommit), n);
        g_signal_connect(n->area, "realize", G_CALLBACK(onRealize), n);
    }
    rec.native = n;
    nativeUpdate(rec);
    return true;
}

void GtkPlatform::nativeDestroy(WindowRec& rec) {
    Native* n = native(rec);
    if (!n) return;
    n->alive = false;
    if (getCapture() == rec.hwnd) nativeCapture(nullptr);
    if (n->im) {
        gtk_im_context_focus_out(n->im);
        gtk_im_context_set_client_window(n->im, nullptr);
        g_object_unref(n->im);
        n->im = nullptr;
    }
    rec.native = nullptr;
    if (n->keysTo) {
        gtk_widget_hide(n->window);
        n->retireTimer = g_timeout_add(kRetiredMs, onRetiredExpired, n);
        retired_.push_back(n);
        return;
    }
    gtk_widget_destroy(n->window);
    delete n;
}

GdkFilterReturn GtkPlatform::onXEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* p = static_cast<GtkPlatform*>(data);
    if (p->retired_.empty()) return GDK_FILTER_CONTINUE;
    auto* xe = static_cast<XEvent*>(xevent);
    ::Window* target = nullptr;
    if (xe->type == GenericEvent && xe->xcookie.data &&
        (xe->xcookie.evtype == XI_KeyPress || xe->xcookie.evtype == XI_KeyRelease))
        target = &static_cast<XIDeviceEvent*>(xe->xcookie.data)->event;
    else if (xe->type == KeyPress || xe->type == KeyRelease)
        target = &xe->xkey.window;
    if (!target) return GDK_FILTER_CONTINUE;
    GdkWindow* gw = gdk_x11_window_lookup_for_display(gdk_display_get_default(), *target);
    GdkWindow* top = gw ? gdk_window_get_toplevel(gw) : nullptr;
    for (Native* n : p->retired_) {
        if (!top || top != gtk_widget_get_window(n->window)) continue;
        // A key the server sent the window before its owner took the keyboard back:
        // the owner's, as if it had had the keyboard already.
        const WindowRec* owner = p->find(n->keysTo);
        const Native* o = owner ? native(*owner) : nullptr;
        GdkWindow* ow = o && o->alive ? gtk_widget_get_window(o->window) : nullptr;
        if (ow) *target = GDK_WINDOW_XID(ow);
        break;
    }
    return GDK_FILTER_CONTINUE;
}

gboolean GtkPlatform::onRetiredExpired(gpointer data) {
    auto* n = static_cast<Native*>(data);
    auto& list = n->platform->retired_;
    list.erase(std::remove(list.begin(), list.end(), n), list.end());
    gtk_widget_destroy(n->window);
    delete n;
    return G_SOURCE_REMOVE;
}

void GtkPlatform::nativeUpdate(WindowRec& rec) {
    Native* n = native(rec);
    if (!n || !n->alive) return;
    GtkWindow* w = GTK_WINDOW(n->window);
    if (rec.title != n->appliedTitle) {
        gtk_window_set_title(w, toUtf8(rec.title).c_str());
        n->appliedTitle = rec.title;
    }
    if (rec.topmost != n->appliedTop) {
        gtk_window_set_keep_above(w, rec.topmost);
        n->appliedTop = rec.topmost;
    }
    if (!n->syncing && !rec.maximized && !rec.minimized && rec.window != n->applied) place(n, rec);
    if (!n->syncing) {
        if (rec.maximized != n->appliedMax) {
            rec.maximized ? gtk_window_maximize(w) : gtk_window_unmaximize(w);
            n->appliedMax = rec.maximized;
        }
        if (rec.minimized != n->appliedMin) {
            rec.minimized ? gtk_window_iconify(w) : gtk_window_deiconify(w);
            n->appliedMin = rec.minimized;
        }
    }
    if (rec.visible != n->shown) {
        if (rec.visible) gtk_widget_show_all(n->window);
        else gtk_widget_hide(n->window);
        n->shown = rec.visible;
    }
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
}

void GtkPlatform::nativeInvalidate(WindowRec& rec, const RECT& r) {
    if (Native* n = native(rec); n && n->alive)
        gtk_widget_queue_draw_area(n->area, r.left, r.top, rectWidth(r), rectHeight(r));
}

HDC GtkPlatform::nativeBeginPaint(WindowRec& rec, RECT* paintRect) {
    Native* n = native(rec);
    if (!n || !n->paintCr) {
        // Painting happens only inside the draw signal; ask for one.
        if (n && n->alive) gtk_widget_queue_draw(n->area);
        return nullptr;
    }
    cairo_save(n->paintCr);
    *paintRect = n->paintRect;
    return n->paintCr;
}

void GtkPlatform::nativeEndPaint(WindowRec&, HDC hdc) { cairo_restore(hdc); }

void GtkPlatform::nativeCapture(WindowRec* rec) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (!rec) {
        gdk_seat_ungrab(seat);
        return;
    }
    Native* n = native(*rec);
    GdkWindow* gw = n ? gtk_widget_get_window(n->area) : nullptr;
    GdkGrabStatus status = gw ? gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr,
                                              nullptr, nullptr, nullptr)
                              : GDK_GRAB_NOT_VIEWABLE;
    if (status == GDK_GRAB_NOT_VIEWABLE && n) {
        // A window shown a moment ago (a torn-off dock) is mapped by the window manager
        // later: the grab is taken once it is.
        n->grabOnMap = true;
    } else if (status != GDK_GRAB_SUCCESS) {
        VXLOG_WARN("pointer grab refused");
    }
}

gboolean GtkPlatform::onMap(GtkWidget*, GdkEvent*, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (!n->alive || !n->grabOnMap) return FALSE;
    n->grabOnMap = false;
    if (n->platform->getCapture() == n->hwnd)
        if (WindowRec* rec = n->platform->find(n->hwnd)) n->platform->nativeCapture(rec);
    return FALSE;
}

void GtkPlatform::nativeFocus(WindowRec& rec) {
    if (Native* n = native(rec); n && n->alive) gtk_widget_grab_focus(n->area);
}

void GtkPlatform::nativeActivate(WindowRec& rec) {
    Native* n = native(rec);
    if (n && n->alive && gtk_window_get_accept_focus(GTK_WINDOW(n->window)))
        gtk_window_present(GTK_WINDOW(n->window));
}

void GtkPlatform::nativeReturnFocus(WindowRec& owner, WindowRec& going) {
    if (Native* g = native(going)) g->keysTo = owner.hwnd;
    Native* n = native(owner);
    if (!n || !n->alive || !gtk_window_get_accept_focus(GTK_WINDOW(n->window))) return;
    GdkWindow* gw = gtk_widget_get_window(n->window);
    GdkDisplay* display = gdk_display_get_default();
    guint32 time = GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_user_time(display) : 0;
    if (gw && GDK_IS_X11_WINDOW(gw) && gdk_window_is_viewable(gw)) {
        // The server's focus moves before the closed window leaves the screen, so keys
        // typed in between reach the owner; asking the window manager alone left them
        // to the server's fallback focus until it had answered.
        gdk_x11_display_error_trap_push(display);
        XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gw), RevertToParent,
                       time ? time : CurrentTime);
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    gtk_window_present_with_time(GTK_WINDOW(n->window), time ? time : GDK_CURRENT_TIME);
}

void GtkPlatform::nativeSetCursor(WindowRec* rec, HCURSOR cursor) {
    Native* n = rec ? native(*rec) : nullptr;
    GdkWindow* gw = n && n->alive ? gtk_widget_get_window(n->area) : nullptr;
    if (!gw) return;
    int id = cursorId(cursor);
    auto it = cursors_.find(id);
    if (it == cursors_.end())
        it = cursors_.emplace(id, gdk_cursor_new_from_name(gdk_display_get_default(), cursorName(id))).first;
    gdk_window_set_cursor(gw, it->second);
}

gboolean GtkPlatform::onTimeout(gpointer data) {
    auto* t = static_cast<TimerSource*>(data);
    t->platform->timerFired(t->hwnd, t->id);
    return G_SOURCE_CONTINUE;
}

void GtkPlatform::nativeStartTimer(HWND hwnd, UINT_PTR id, UINT intervalMs) {
    GSource* src = g_timeout_source_new(intervalMs);
    g_source_set_callback(src, onTimeout, new TimerSource{this, hwnd, id},
                          [](gpointer p) { delete static_cast<TimerSource*>(p); });
    g_source_attach(src, context_);
    sources_[{hwnd, id}] = src;
}

void GtkPlatform::nativeStopTimer(HWND hwnd, UINT_PTR id) {
    auto it = sources_.find({hwnd, id});
    if (it == sources_.end()) return;
    g_source_destroy(it->second);
    g_source_unref(it->second);
    sources_.erase(it);
}

void GtkPlatform::nativePump() {
    // Bounded, so a source that is always ready cannot keep posted messages waiting.
    for (int i = 0; i < 64 && g_main_context_pending(context_); ++i)
        g_main_context_iteration(context_, FALSE);
}

void GtkPlatform::nativeWait() { g_main_context_iteration(context_, TRUE); }

void GtkPlatform::nativeWake() { g_main_context_wakeup(context_); }

gboolean GtkPlatform::onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (!n->alive) return TRUE;
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    n->paintRect = {static_cast<int32_t>(std::floor(x1)), static_cast<int32_t>(std::floor(y1)),
                    static_cast<int32_t>(std::ceil(x2)), static_cast<int32_t>(std::ceil(y2))};
    n->paintCr = cr;
    HWND hwnd = n->hwnd;
    GtkPlatform* p = n->platform;
    p->sendMessage(hwnd, WM_PAINT, 0, 0);
    if (p->isWindow(hwnd)) n->paintCr = nullptr;
    return TRUE;
}

gboolean GtkPlatform::onButton(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* n = static_cast<Native*>(data);
    // Double-clicks are our own; GDK's extra 2- and 3-button events are dropped.
    if (!n->alive || (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE)) return TRUE;
    NativeButtonEvent b;
    b.kind = e->type == GDK_BUTTON_PRESS ? NativeButtonKind::Press : NativeButtonKind::Release;
    b.button = static_cast<int>(e->button);
    b.x = static_cast<int32_t>(std::floor(e->x));
    b.y = static_cast<int32_t>(std::floor(e->y));
    b.modifiers = e->state;
    b.timeMs = e->time;
    const POINT root{static_cast<int32_t>(std::floor(e->x_root)), static_cast<int32_t>(std::floor(e->y_root))};
    b.root = root;
    n->platform->syncModifiers(e->state);
    n->platform->deliverInput(n->hwnd, NativeMotionEvent{b.x, b.y, e->state, root});
    n->platform->deliverInput(n->hwnd, b);
    return TRUE;
}

gboolean GtkPlatform::onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (!n->alive) return TRUE;
    n->platform->deliverInput(
        n->hwnd, NativeMotionEvent{static_cast<int32_t>(std::floor(e->x)), static_cast<int32_t>(std::floor(e->y)),
                                   e->state,
                                   POINT{static_cast<int32_t>(std::floor(e->x_root)),
                                         static_cast<int32_t>(std::floor(e->y_root))}});
    return TRUE;
}

gboolean GtkPlatform::onScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (!n->alive) return TRUE;
    NativeScrollEvent s;
    s.rootX = static_cast<int32_t>(std::floor(e->x_root));
    s.rootY = static_cast<int32_t>(std::floor(e->y_root));
    s.modifiers = e->state;
    if (e->direction == GDK_SCROLL_UP) s.notches = 1;
    else if (e->direction == GDK_SCROLL_DOWN) s.notches = -1;
    else if (e->direction == GDK_SCROLL_SMOOTH) s.smooth = true, s.smoothDeltaY = e->delta_y;
    else return TRUE;
    n->platform->deliverInput(n->hwnd, s);
    return TRUE;
}

gboolean GtkPlatform::onCrossing(GtkWidget*, GdkEventCrossing* e, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (n->alive && e->mode == GDK_CROSSING_NORMAL)
        n->platform->deliverInput(n->hwnd, NativeLeaveEvent{});
    return FALSE;
}

gboolean GtkPlatform::onKey(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (!n->alive) return TRUE;
    NativeKeyEvent k;
    k.press = e->type == GDK_KEY_PRESS;
    k.keyval = e->keyval;
    k.keycode = e->hardware_keycode;
    k.modifiers = e->state;
    k.unicode = gdk_keyval_to_unicode(e->keyval);
    // The input method sees the event itself (nativeImeFilter) while it is delivered.
    GdkEventKey* outer = n->platform->currentKey_;
    n->platform->currentKey_ = e;
    n->platform->deliverInput(n->hwnd, k);
    n->platform->currentKey_ = outer;
    return TRUE;  // the toolkit handles every key itself
}

void GtkPlatform::onRealize(GtkWidget* area, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (n->alive && n->im) gtk_im_context_set_client_window(n->im, gtk_widget_get_window(area));
}

void GtkPlatform::onImCommit(GtkIMContext*, const gchar* text, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (!n->alive) return;
    if (n->filtering) n->filtered += fromUtf8(text);
    else n->platform->deliverCommit(n->hwnd, fromUtf8(text));
}

UIPlatform::ImeFilter GtkPlatform::nativeImeFilter(WindowRec& rec, const NativeKeyEvent&) {
    ImeFilter out;
    Native* n = native(rec);
    if (!n || !n->alive || !n->im || !currentKey_) return out;
    n->filtering = true;
    n->filtered.clear();
    out.consumed = gtk_im_context_filter_keypress(n->im, currentKey_) != FALSE;
    n->filtering = false;
    out.committed = std::move(n->filtered);
    return out;
}

void GtkPlatform::nativeImeUpdate(WindowRec& rec) {
    Native* n = native(rec);
    if (!n || !n->alive || !n->im) return;
    if (!rec.imeEnabled) {
        // Bypassed: a composition in progress is dropped, the method closes.
        gtk_im_context_reset(n->im);
        gtk_im_context_focus_out(n->im);
        return;
    }
    GdkRectangle r{rec.imeCaret.left, rec.imeCaret.top, std::max(rectWidth(rec.imeCaret), 1),
                   std::max(rectHeight(rec.imeCaret), 1)};
    gtk_im_context_set_cursor_location(n->im, &r);
}

std::optional<RECT> GtkPlatform::imeCursorRect(HWND hwnd) const {
    const WindowRec* rec = find(hwnd);
    const Native* n = rec ? native(*rec) : nullptr;
    if (!n || !n->im || !rec->imeEnabled) return std::nullopt;
    return rec->imeCaret;
}

gboolean GtkPlatform::onActivationCheck(gpointer data) {
    auto* p = static_cast<GtkPlatform*>(data);
    p->activationCheck_ = 0;
    bool active = false;
    for (HWND h : p->allWindows()) {
        WindowRec* rec = p->find(h);
        if (rec && native(*rec) && gtk_window_is_active(GTK_WINDOW(native(*rec)->window))) active = true;
    }
    if (p->appActive_ && !active) {
        p->appActive_ = false;
        p->notifyAppActivation(false);
    }
    return G_SOURCE_REMOVE;
}

gboolean GtkPlatform::onFocus(GtkWidget*, GdkEventFocus* e, gpointer data) {
    auto* n = static_cast<Native*>(data);
    if (!n->alive) return FALSE;
    GtkPlatform* p = n->platform;
    if (e->in) {
        if (!p->appActive_) {
            p->appActive_ = true;
            p->notifyAppActivation(true);
        }
        if (WindowRec* rec = p->find(n->hwnd); rec && rec->imeEnabled && n->im) gtk_im_context_focus_in(n->im);
        p->nativeFocusChanged(n->hwnd, true);
    } else {
        if (n->im) gtk_im_context_focus_out(n->im);
        p->nativeFocusChanged(n->hwnd, false);
        // Focus moving to another of our windows arrives next; decide once it has.
        if (!p->activationCheck_) p->activationCheck_ = g_idle_add(onActivationCheck, p);
    }
    return FALSE;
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
            return;
        }
    }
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

gboolean GtkPlatform::onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* n = static_cast<Native*>(data);
    // The close box asks the window; WM_CLOSE's default destroys it.
    if (n->alive) n->platform->sendMessage(n->hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Layered windows and the stacking order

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
