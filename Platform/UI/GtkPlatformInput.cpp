// The GTK backend's input: pointer and key events into the shared translator, the
// window's input-method context, focus and the application's activation, pointer grabs
// and cursors, and key events of windows that went while they had the keyboard.

#include <algorithm>
#include <cmath>

#include "Include/VXLog.h"
#include "Platform/UI/GtkNative.h"

// Last: the X headers' macros (Button1, None, Bool) meet names of the others.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

using gtkui::fromUtf8;

namespace {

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

}  // namespace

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

namespace {

// Moves the X server's keyboard focus to the window now, without the window manager.
void setServerFocus(GtkWidget* window, guint32 time) {
    GdkWindow* gw = gtk_widget_get_window(window);
    GdkDisplay* display = gdk_display_get_default();
    if (!gw || !GDK_IS_X11_WINDOW(gw) || !gdk_window_is_viewable(gw)) return;
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(gw), RevertToParent, time ? time : CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace

void GtkPlatform::nativeReturnFocus(WindowRec& owner, WindowRec& going) {
    if (Native* g = native(going)) g->keysTo = owner.hwnd;
    Native* n = native(owner);
    if (!n || !n->alive || !gtk_window_get_accept_focus(GTK_WINDOW(n->window))) return;
    GdkDisplay* display = gdk_display_get_default();
    guint32 time = GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_user_time(display) : 0;
    // The server's focus moves before the closed window leaves the screen, so keys
    // typed in between reach the owner; asking the window manager alone left them
    // to the server's fallback focus until it had answered.
    setServerFocus(n->window, time);
    gtk_window_present_with_time(GTK_WINDOW(n->window), time ? time : GDK_CURRENT_TIME);
}

void GtkPlatform::nativeTakeKeyboard(WindowRec& rec) {
    Native* n = native(rec);
    if (!n || !n->alive || !GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
    // No window manager hands the focus to a window that refuses activation, and a
    // take-back follows another program's click, after the last user time: now.
    setServerFocus(n->window, 0);
    gtk_widget_grab_focus(n->area);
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

