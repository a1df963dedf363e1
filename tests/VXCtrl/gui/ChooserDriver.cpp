#include "tests/VXCtrl/gui/ChooserDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include <gtk/gtk.h>
// Apart from the header: X11's macros (None, Status) collide with names elsewhere.
#include <gdk/gdkx.h>

namespace vxgui {
namespace {

using namespace std::chrono_literals;

// A mapped file chooser titled `title` (any when empty), or null. On the GTK main context.
GtkWidget* findChooser(const std::string& title) {
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w && !found; w = w->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data) || !gtk_widget_get_mapped(GTK_WIDGET(w->data))) continue;
        const gchar* t = gtk_window_get_title(GTK_WINDOW(w->data));
        if (title.empty() || (t && title == t)) found = GTK_WIDGET(w->data);
    }
    g_list_free(all);
    return found;
}

// Runs `job` once on the GTK main context. It owns what it captures: a job still
// queued when the asking test has ended touches nothing of that test. At the
// events' priority: at the idle one, below GTK's redraws, a loaded chooser left
// it waiting longer than ten seconds.
void onGtkContext(std::function<void()> job) {
    using Job = std::function<void()>;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Job*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Job(std::move(job)), [](gpointer data) { delete static_cast<Job*>(data); });
}

// The window the X server's input focus is on, as its client window; 0 when unknown.
unsigned long focusedWindow() {
    FILE* out = ::popen("xdotool getwindowfocus 2>/dev/null", "r");
    if (!out) return 0;
    unsigned long id = 0;
    if (std::fscanf(out, "%lu", &id) != 1) id = 0;
    ::pclose(out);
    return id;
}

}  // namespace

ChooserDriver::ChooserDriver(std::string title, const std::atomic<bool>* stop)
    : m_title(std::move(title)), m_stop(stop) {}

ChooserDriver::Look ChooserDriver::look() const {
    auto asked = std::make_shared<std::promise<Look>>();
    std::future<Look> answer = asked->get_future();
    onGtkContext([asked, title = m_title] {
        Look seen;
        if (GtkWidget* dialog = findChooser(title)) {
            seen.window = gdk_x11_window_get_xid(gtk_widget_get_window(dialog));
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
            if (focus && GTK_IS_ENTRY(focus)) seen.text = gtk_entry_get_text(GTK_ENTRY(focus));
            GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
            seen.acceptEnabled = accept && gtk_widget_is_sensitive(accept);
        }
        asked->set_value(std::move(seen));
    });
    // A loop busy elsewhere answers later; this look counts as "not yet".
    if (answer.wait_for(5s) != std::future_status::ready) return {};
    Look seen = answer.get();
    std::lock_guard lock(m_lastLock);
    m_last = seen;
    return seen;
}

bool ChooserDriver::takeKeyboard(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    const auto holds = [](unsigned long window) { return focusedWindow() == window; };
    while (!stopped() && std::chrono::steady_clock::now() < end) {
        const unsigned long window = look().window;
        if (!window) {
            std::this_thread::sleep_for(50ms);
            continue;
        }
        if (holds(window)) return true;
        // A chooser just shown may not be framed yet, and a loaded window manager
        // may drop an activation: asked again when the focus has not come.
        (void)std::system(("timeout 10 xdotool windowactivate " + std::to_string(window) + " >/dev/null 2>&1").c_str());
        const auto again = std::min(end, std::chrono::steady_clock::now() + 2s);
        while (!stopped() && std::chrono::steady_clock::now() < again) {
            if (holds(window)) return true;
            std::this_thread::sleep_for(50ms);
        }
    }
    return false;
}

bool ChooserDriver::send(const std::string& keys) {
    return std::system(("timeout 30 xdotool " + keys).c_str()) == 0;
}

bool ChooserDriver::confirm(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!stopped() && std::chrono::steady_clock::now() < end) {
        const Look seen = look();
        if (seen.window && seen.text == text && seen.acceptEnabled) return send("key Return");
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void ChooserDriver::cancel() const {
    onGtkContext([title = m_title] {
        if (GtkWidget* dialog = findChooser(title)) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
}

ChooserDriver::Look ChooserDriver::last() const {
    std::lock_guard lock(m_lastLock);
    return m_last;
}

}  // namespace vxgui
