// The GTK backend's clipboard, native child widgets (web views over a window's client
// area) and the system's own dialogs: the message box and the file chooser.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Include/VXLog.h"
#include "Platform/UI/GtkNative.h"

using gtkui::fromUtf8;
using gtkui::toUtf8;

namespace {

constexpr const char* kChildRect = "vx-child-rect";

// Overlay children lie exactly at the client rect they were given.
gboolean childPosition(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer) {
    const auto* r = static_cast<const GdkRectangle*>(g_object_get_data(G_OBJECT(child), kChildRect));
    if (!r) return FALSE;
    *allocation = *r;
    return TRUE;
}

// "*.csv;*.txt" → one pattern each.
void addPatterns(GtkFileFilter* filter, const std::wstring& patterns) {
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(L';', start);
        if (end == std::wstring::npos) end = patterns.size();
        std::wstring one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == L' ') one.erase(one.begin());
        while (!one.empty() && one.back() == L' ') one.pop_back();
        if (!one.empty()) gtk_file_filter_add_pattern(filter, toUtf8(one).c_str());
        start = end + 1;
    }
}

struct ChooserState {
    UIPlatform* platform;
    uint32_t thread;  // the one whose loop waits for the answer
    bool done = false;
    int response = GTK_RESPONSE_CANCEL;
};

void onChooserResponse(GtkDialog*, gint response, gpointer data) {
    auto* c = static_cast<ChooserState*>(data);
    c->done = true;
    c->response = response;
    // The answer comes from GTK's sources, which the caller's loop runs while it waits
    // for a message: a thread message ends that wait.
    c->platform->postThreadMessage(c->thread, WM_NULL, 0, 0);
}

}  // namespace

bool GtkPlatform::addChildWidget(HWND hwnd, NativeWidget widget, const RECT& client) {
    const WindowRec* rec = find(hwnd);
    Native* n = rec ? native(*rec) : nullptr;
    if (!n || !n->alive || !widget || !GTK_IS_WIDGET(widget)) return false;
    GtkWidget* child = GTK_WIDGET(widget);
    if (!n->childPositions) {
        g_signal_connect(n->overlay, "get-child-position", G_CALLBACK(childPosition), nullptr);
        n->childPositions = true;
    }
    placeChildWidget(child, client);
    gtk_overlay_add_overlay(GTK_OVERLAY(n->overlay), child);
    gtk_widget_show(child);
    return true;
}

void GtkPlatform::placeChildWidget(NativeWidget widget, const RECT& client) {
    if (!widget || !GTK_IS_WIDGET(widget)) return;
    GtkWidget* child = GTK_WIDGET(widget);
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

std::optional<std::wstring> GtkPlatform::runFileChooser(const FileChooserRequest& r, const LoopPump& pump) {
    if (!ready_) {
        VXLOG_ERR("no display for the file chooser \"{}\"", toUtf8(r.title));
        return std::nullopt;
    }
    // Other programs' recent files have no place in a trading terminal's chooser: no
    // "Recent" place, and the chooser opens in a folder.
    g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
    // The buttons in GTK's own words, translated by its catalogue as its places are.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        toUtf8(r.title).c_str(), r.owner ? gtkWindow(r.owner) : nullptr,
        r.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, g_dgettext("gtk30", "_Cancel"),
        GTK_RESPONSE_CANCEL, g_dgettext("gtk30", r.save ? "_Save" : "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
    useScreenVisual(dialog);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (r.confirmOverwrite) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!r.folder.empty()) gtk_file_chooser_set_current_folder(chooser, toUtf8(r.folder).c_str());
    if (!r.name.empty()) {
        if (r.save) {
            gtk_file_chooser_set_current_name(chooser, toUtf8(r.name).c_str());
        } else {
            const std::wstring path = r.folder.empty() ? r.name : r.folder + L"/" + r.name;
            gtk_file_chooser_set_filename(chooser, toUtf8(path).c_str());
        }
    }
    for (size_t i = 0; i < r.filters.size(); ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, toUtf8(r.filters[i].first).c_str());
        addPatterns(filter, r.filters[i].second);
        gtk_file_chooser_add_filter(chooser, filter);
        if (static_cast<int>(i) + 1 == r.filterIndex) gtk_file_chooser_set_filter(chooser, filter);
    }

    ChooserState state{this, currentThreadId()};
    const gulong handler = g_signal_connect(dialog, "response", G_CALLBACK(onChooserResponse), &state);
    // Escape or the frame's close button answer "deleted" and then let GTK destroy the
    // window: kept, so that the name is read and the dialog destroyed here, once.
    g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    while (!state.done && pump()) {
    }
    g_signal_handler_disconnect(dialog, handler);
    std::optional<std::wstring> chosen;
    if (state.done && state.response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            chosen = fromUtf8(name);
            g_free(name);
        }
    }
    gtk_widget_destroy(dialog);
    return chosen;
}
