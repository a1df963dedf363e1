#pragma once
// What the GTK backend's files share: the native side of one of our windows (its GTK
// widgets and what was last handed to GTK) and the text conversions at the GTK boundary.
// Private to the backend.

#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "Platform/UI/GtkPlatform.h"

namespace gtkui {

inline std::string toUtf8(const std::wstring& w) {
    gchar* s = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(w.data()),
                              static_cast<glong>(w.size()), nullptr, nullptr, nullptr);
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

inline std::wstring fromUtf8(const char* s) {
    if (!s) return {};
    glong n = 0;
    gunichar* u = g_utf8_to_ucs4(s, -1, nullptr, &n, nullptr);
    std::wstring out;
    if (u) out.assign(reinterpret_cast<const wchar_t*>(u), static_cast<size_t>(n));
    g_free(u);
    return out;
}

}  // namespace gtkui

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
    // Placed again on the measured frame (this window rect) and no configure of that
    // size seen yet: the geometry arriving meanwhile is the first placement's.
    std::optional<RECT> replacing;
    bool decorated = false;
    // The window's input-method context (none for pop-ups: they never get the keyboard);
    // while a key is filtered its commits are collected in `filtered`.
    GtkIMContext* im = nullptr;
    bool filtering = false;
    std::wstring filtered;
    bool shown = false, appliedMax = false, appliedMin = false, appliedTop = false;
    bool grabOnMap = false;  // the capture waits for the window to be mapped
    guint hideIdle = 0;      // a hide waiting for the loop; a show before it cancels it
    HWND keysTo = nullptr;   // gone with the keyboard: the owner its late key events go to
    guint retireTimer = 0;
    std::wstring appliedTitle;
};
