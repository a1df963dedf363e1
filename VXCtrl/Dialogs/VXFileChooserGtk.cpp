/*
 * Shows a GTK open or save dialog and waits for the answer in a nested message loop, returning the
 * chosen path or nullopt. The response handler and the loop share a Chooser on the stack: the
 * handler stores the answer and posts a message, and the loop wakes and finds done set. The owner
 * windows are disabled before the loop and enabled again after the dialog is destroyed.
 * Cancelling, a quit during the loop and a missing display all give nullopt.
 */
#include "VXCtrl/Dialogs/VXFileChooserGtk.h"

#include <gtk/gtk.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/UI/GtkPlatform.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"

namespace {

struct Chooser {
    bool done = false;
    // Starts as a cancel, so a loop ended by a quit before an answer chooses nothing.
    int response = GTK_RESPONSE_CANCEL;
};

void onResponse(GtkDialog*, gint response, gpointer data) {
    auto* c = static_cast<Chooser*>(data);
    c->done = true;
    c->response = response;
    // Wake the loop below, which waits for a message of ours.
    UIPlatform::get().postThreadMessage(UIPlatform::currentThreadId(), WM_NULL, 0, 0);
}

// "*.csv;*.txt" → one pattern each.
void addPatterns(GtkFileFilter* filter, const std::wstring& patterns) {
    size_t start = 0;
    // A start equal to the size is still valid for substr and gives an empty piece, which is
    // skipped. So "*.csv;" adds one pattern, and the second pass moves start to 7 and ends the
    // loop.
    while (start <= patterns.size()) {
        size_t end = patterns.find(L';', start);
        if (end == std::wstring::npos) end = patterns.size();
        std::wstring one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == L' ') one.erase(one.begin());
        while (!one.empty() && one.back() == L' ') one.pop_back();
        if (!one.empty()) gtk_file_filter_add_pattern(filter, to_utf8String(one).c_str());
        start = end + 1;
    }
}

}  // namespace

std::optional<std::wstring> runGtkFileChooser(const FileDialogRequest& r) {
    auto* gtk = dynamic_cast<GtkPlatform*>(&UIPlatform::get());
    if (!gtk || !gtk->ready()) {
        VXLOG_ERR("no display for the file chooser \"{}\"", to_utf8String(r.title));
        return std::nullopt;
    }
    HWND ownerHwnd = r.owner ? r.owner->getHWND() : nullptr;
    GtkWindow* parent = ownerHwnd ? gtk->gtkWindow(ownerHwnd) : nullptr;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        to_utf8String(r.title).c_str(), parent, r.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, r.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkPlatform::useScreenVisual(dialog);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // The result is read as a file name, which exists for local files and not for remote
    // locations.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (r.flags & OFN_OVERWRITEPROMPT) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!r.folder.empty()) gtk_file_chooser_set_current_folder(chooser, to_utf8String(r.folder).c_str());
    if (!r.name.empty()) {
        if (r.save) {
            // A suggested name for saving need not exist yet, while opening selects a file by its
            // full path.
            gtk_file_chooser_set_current_name(chooser, to_utf8String(r.name).c_str());
        } else {
            std::wstring path = r.folder.empty() ? r.name : r.folder + L"/" + r.name;
            gtk_file_chooser_set_filename(chooser, to_utf8String(path).c_str());
        }
    }
    for (size_t i = 0; i < r.filters.size(); ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, to_utf8String(r.filters[i].first).c_str());
        addPatterns(filter, r.filters[i].second);
        // The chooser takes over the new filter's floating reference, so there is nothing to
        // release here.
        gtk_file_chooser_add_filter(chooser, filter);
        // filterIndex counts from 1; with 0 no filter is preselected here.
        if (static_cast<int>(i) + 1 == r.filterIndex) gtk_file_chooser_set_filter(chooser, filter);
    }

    // Modal by the toolkit's rules: the owner chain takes no input, our loop keeps
    // running messages and events until the chooser answers.
    UIPlatform& p = UIPlatform::get();
    // Holds just the windows this call disabled. One that an outer modal dialog had already
    // disabled is left out, so it stays disabled afterwards.
    std::vector<HWND> disabled;
    for (HWND h = ownerHwnd; h; h = p.getParent(h))
        if (p.isWindowEnabled(h)) {
            p.enableWindow(h, false);
            disabled.push_back(h);
        }
    Chooser state;
    const gulong handler = g_signal_connect(dialog, "response", G_CALLBACK(onResponse), &state);
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    UIThread* thread = VXAppBase::getApp() ? &VXAppBase::getApp()->uiThread() : nullptr;
    MSG msg;
    while (!state.done) {
        while (thread && thread->hasPendingEvents() && !p.peekMessage(&msg, false)) thread->processEvents();
        // The events just run may have brought the answer, and then there is no need to wait for
        // another message.
        if (state.done) break;
        if (!p.getMessage(&msg)) {
            // The quit belongs to the outer loop: post it again and give up the choice.
            p.postQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        p.dispatchMessage(msg);
    }
    // The handler writes to state on this stack frame, so it is detached before the dialog is
    // destroyed.
    g_signal_handler_disconnect(dialog, handler);
    std::optional<std::wstring> chosen;
    // Closing the dialog from its title bar also sends a response, but not the accept one, so
    // chosen stays empty.
    if (state.response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            chosen = to_wideFromUtf8(name);
            g_free(name);
        }
    }
    gtk_widget_destroy(dialog);
    for (HWND h : disabled) p.enableWindow(h, true);
    return chosen;
}
