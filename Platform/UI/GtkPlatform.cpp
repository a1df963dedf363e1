// The GTK backend's windows: creating and updating them, paint, timers, the loop,
// and windows kept a moment after they went with the keyboard.

#include "Platform/UI/GtkPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Include/VXLog.h"
#include "Platform/UI/GtkNative.h"
#include "Platform/UI/PlatformStart.h"

using gtkui::toUtf8;

std::unique_ptr<UIPlatform> createGtkPlatform() { return std::make_unique<GtkPlatform>(); }

namespace {

// How long a window gone with the keyboard is kept, hidden, for the key events already
// on their way to it.
constexpr guint kRetiredMs = 500;

}  // namespace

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
    if (ready_) {
        monitorsSignal_ = g_signal_connect(gdk_screen_get_default(), "monitors-changed",
                                           G_CALLBACK(onMonitorsChanged), this);
        dpiSignal_ = g_signal_connect(gtk_settings_get_default(), "notify::gtk-xft-dpi",
                                      G_CALLBACK(onXftDpiChanged), this);
    }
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
    if (dpiSignal_) g_signal_handler_disconnect(gtk_settings_get_default(), dpiSignal_);
}

uint64_t GtkPlatform::tickCount() const {
    return static_cast<uint64_t>(g_get_monotonic_time() / 1000);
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
    if (caption) {
        // The manager's frame offers only what the window's style has: a fixed dialog
        // gets no maximise button and no sizing border, a window without a minimise box
        // no minimise button.
        int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
        if (rec.style & WS_THICKFRAME) functions |= GDK_FUNC_RESIZE;
        if (rec.style & WS_MAXIMIZEBOX) functions |= GDK_FUNC_MAXIMIZE;
        if (rec.style & WS_MINIMIZEBOX) functions |= GDK_FUNC_MINIMIZE;
        g_signal_connect(n->window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                             if (GdkWindow* gw = gtk_widget_get_window(w))
                                 gdk_window_set_functions(gw, static_cast<GdkWMFunction>(GPOINTER_TO_INT(data)));
                         }),
                         GINT_TO_POINTER(functions));
    }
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
    if (n->hideIdle) {
        g_source_remove(n->hideIdle);
        n->hideIdle = 0;
    }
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
        // The hide waits for the loop: a window hidden and shown again in one handler (a
        // tip stepping aside around an action) never leaves the screen. Unmapped, it lost
        // the server's focus, whose focus-out was read after the show had taken the
        // keyboard back, and the window manager moved the focus elsewhere meanwhile.
        if (rec.visible && n->hideIdle) {
            g_source_remove(n->hideIdle);
            n->hideIdle = 0;
        } else if (rec.visible) {
            gtk_widget_show_all(n->window);
        } else {
            n->hideIdle = g_idle_add_full(G_PRIORITY_HIGH, onHideIdle, n, nullptr);
        }
        n->shown = rec.visible;
    }
}

gboolean GtkPlatform::onHideIdle(gpointer data) {
    auto* n = static_cast<Native*>(data);
    n->hideIdle = 0;
    gtk_widget_hide(n->window);
    return G_SOURCE_REMOVE;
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

gboolean GtkPlatform::onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* n = static_cast<Native*>(data);
    // The close box asks the window; WM_CLOSE's default destroys it.
    if (n->alive) n->platform->sendMessage(n->hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}
