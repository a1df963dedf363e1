/*
 * Checks and changes keyboard state on the X server for the GUI tests, partly through xdotool
 * processes and partly through Xlib calls on GDK's own display connection. giveKeyboard pumps
 * until keyboardIsOn holds, so focus changes are handled while xdotool runs. Key bindings live in
 * the server, not in the fixture, so the codes bindKeysyms returns must go to unbindKeycodes to be
 * undone.
 */
#include "tests/VXCtrl/gui/GuiFixture.h"

#include <algorithm>
#include <iterator>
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
    // The lookup finds only windows that GDK in this process knows, so a focus held by another
    // client gives null.
    return read && gdk_x11_window_lookup_for_display(gdk_display_get_default(), id) != nullptr;
}

bool GuiFixture::giveKeyboard(HWND h, POINT at, const std::string& title) {
    using std::chrono::seconds;
    auto on = [h] { return keyboardIsOn(h); };
    // From elsewhere: a pointer already at the target would never report the move.
    const std::string click = "xdotool mousemove 0 0 mousemove --sync " + std::to_string(at.x) + " " +
                              std::to_string(at.y) + " click 1";
    // Exit code 0 says only that xdotool succeeded; the pump may have timed out, so the focus is
    // asked again.
    if (runWhilePumping(click, on, seconds(5)) == 0 && on()) return true;
    const std::string activate = "xdotool search --name '^" + title + "$' windowactivate --sync %1";
    for (int attempt = 0; attempt < 3; ++attempt)
        if (runWhilePumping(activate, on, seconds(5)) == 0 && on()) return true;
    return on();
}

std::vector<int> GuiFixture::bindKeysyms(const std::vector<unsigned long>& keysyms) {
    std::vector<int> bound;
    Display* x11 = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    auto known = [keymap](unsigned long sym) {
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        const bool found = gdk_keymap_get_entries_for_keyval(keymap, static_cast<guint>(sym), &keys, &n) && n > 0;
        g_free(keys);
        return found;
    };
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(x11, &first, &last);
    KeySym* map = XGetKeyboardMapping(x11, static_cast<KeyCode>(first), last - first + 1, &perCode);
    if (!map) return bound;
    std::vector<unsigned long> missing;
    std::copy_if(keysyms.begin(), keysyms.end(), std::back_inserter(missing), [&](unsigned long s) { return !known(s); });
    size_t next = 0;
    for (int code = first; code <= last && next < missing.size(); ++code) {
        // The map is one flat array with perCode symbols per keycode: with first 8 and perCode 7,
        // code 10 starts at index 14.
        const KeySym* syms = map + static_cast<ptrdiff_t>(code - first) * perCode;
        // A keycode with a symbol in any column is in use and stays untouched. If spare codes run
        // out, the remaining keysyms stay unbound and the wait below runs its full five seconds.
        if (std::any_of(syms, syms + perCode, [](KeySym s) { return s != NoSymbol; })) continue;
        KeySym sym = missing[next++];
        XChangeKeyboardMapping(x11, code, 1, &sym, 1);
        bound.push_back(code);
    }
    XFree(map);
    XSync(x11, False);
    // XSync covers only the server's side; GDK's keymap follows once the pump has read the mapping
    // change.
    pumpUntil([&] { return std::all_of(keysyms.begin(), keysyms.end(), known); }, std::chrono::seconds(5));
    return bound;
}

void GuiFixture::unbindKeycodes(const std::vector<int>& codes) {
    Display* x11 = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    for (int code : codes) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(x11, code, 1, &none, 1);
    }
    XSync(x11, False);
}

bool GuiFixture::hasRootVisual(GtkWindow* window) {
    GdkWindow* gw = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!gw || !GDK_IS_X11_WINDOW(gw)) return false;
    Display* x11 = GDK_WINDOW_XDISPLAY(gw);
    XWindowAttributes mine, root;
    // The && order matters: the attributes are uninitialised until both queries succeed.
    return XGetWindowAttributes(x11, GDK_WINDOW_XID(gw), &mine) &&
           XGetWindowAttributes(x11, DefaultRootWindow(x11), &root) &&
           XVisualIDFromVisual(mine.visual) == XVisualIDFromVisual(root.visual);
}

}  // namespace vxgui
