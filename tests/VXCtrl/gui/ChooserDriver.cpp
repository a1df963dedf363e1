#include "tests/VXCtrl/gui/ChooserDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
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

// Runs `job` on the GTK main context and waits, bounded, for its answer; none
// when that loop is busy elsewhere for longer.
template <class T>
std::optional<T> ask(std::function<T()> job) {
    auto asked = std::make_shared<std::promise<T>>();
    std::future<T> answer = asked->get_future();
    onGtkContext([asked, job = std::move(job)] { asked->set_value(job()); });
    if (answer.wait_for(5s) != std::future_status::ready) return std::nullopt;
    return answer.get();
}

// The chooser's own entry for a name or a path (GTK's class for it is private).
bool isNameEntry(GtkWidget* widget) {
    const GType type = g_type_from_name("GtkFileChooserEntry");
    return type && G_TYPE_CHECK_INSTANCE_TYPE(widget, type);
}

// The texts of the mapped labels under the widget, internal children included.
void collectLabels(GtkWidget* widget, std::vector<std::string>& out) {
    if (!gtk_widget_get_mapped(widget)) return;
    if (GTK_IS_LABEL(widget)) out.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer list) { collectLabels(child, *static_cast<std::vector<std::string>*>(list)); },
            &out);
}

// A completion list is a pop-up window kept above the dialog of its entry.
bool completionShown(GtkWidget* dialog) {
    bool shown = false;
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w && !shown; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        shown = gtk_window_get_window_type(window) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(window)) &&
                gtk_window_get_transient_for(window) == GTK_WINDOW(dialog);
    }
    g_list_free(all);
    return shown;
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
    std::optional<Look> seen = ask<Look>([title = m_title] {
        Look seen;
        GtkWidget* dialog = findChooser(title);
        if (!dialog) return seen;
        seen.window = gdk_x11_window_get_xid(gtk_widget_get_window(dialog));
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
        if (focus && GTK_IS_ENTRY(focus)) seen.text = gtk_entry_get_text(GTK_ENTRY(focus));
        seen.inNameEntry = focus && isNameEntry(focus);
        seen.completing = completionShown(dialog);
        GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        seen.acceptEnabled = accept && gtk_widget_is_sensitive(accept);
        collectLabels(dialog, seen.labels);
        return seen;
    });
    // A loop busy elsewhere answers later; this look counts as "not yet".
    if (!seen) return {};
    std::lock_guard lock(m_lastLock);
    m_last = *seen;
    return *seen;
}

bool ChooserDriver::offer(const std::string& text) const {
    return ask<bool>([text] {
               gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), -1);
               return true;
           })
        .value_or(false);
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

bool ChooserDriver::enter(const std::string& text, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    // Keys still on their way must not be followed by more: the entry is asked
    // again only once its look has not changed for this long.
    constexpr auto kSettled = 3s;
    const auto end = Clock::now() + limit;
    const auto left = [end] {
        return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
    };
    bool askedForEntry = false, pasted = false;
    Look before;
    auto changed = Clock::now();
    while (!stopped() && Clock::now() < end) {
        const Look seen = look();
        if (seen.window && seen.inNameEntry && seen.text == text) return true;
        if (seen.window != before.window || seen.inNameEntry != before.inNameEntry || seen.text != before.text) {
            before = seen;
            changed = Clock::now();
        }
        const bool settled = Clock::now() - changed >= kSettled;
        if (seen.window && !seen.inNameEntry && (!askedForEntry || settled)) {
            // Open mode shows the list; ctrl+l shows the location entry. It hides
            // that entry again when it has the keyboard, so it is sent only while
            // the keyboard is elsewhere.
            if (!takeKeyboard(left()) || !send("key ctrl+l")) return false;
            askedForEntry = true;
            changed = Clock::now();
        } else if (seen.window && seen.inNameEntry && (!pasted || settled)) {
            // Whatever the entry holds, typed, proposed or guessed by its
            // completion, is selected and replaced.
            if (!takeKeyboard(left())) return false;
            // A loop too busy to take the text is asked again on the next turn.
            if (offer(text)) {
                if (!send("key ctrl+a ctrl+v")) return false;
                pasted = true;
                changed = Clock::now();
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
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
