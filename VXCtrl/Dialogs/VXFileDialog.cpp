/*
 * Turns an open or save call into one chosen path. Both entry points fill a request and pass it to
 * run, which splits the initial path, parses the filter string and asks the installed runner or,
 * when none is set, the platform's chooser. A cancelled dialog and an overlong answer both come
 * back as an empty string. The runner is shared by the whole process, so it has to be installed
 * before the dialog call that should use it.
 */
#include "VXCtrl/Dialogs/VXFileDialog.h"

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"

namespace {

// Built on first use, so a runner can be installed even during another file's static
// initialisation. An empty function tests false, which sends run to the platform's chooser.
FileDialogRunner& runner() {
    static FileDialogRunner r;
    return r;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The platform's chooser, modal by the toolkit's rules: the owner chain takes no input
// and our loop keeps running messages and events until the chooser answers.
std::optional<std::wstring> runSystemChooser(const FileDialogRequest& r) {
    UIPlatform& p = UIPlatform::get();
    UIPlatform::FileChooserRequest native;
    native.save = r.save;
    native.owner = r.owner ? r.owner->getHWND() : nullptr;
    native.title = r.title;
    native.folder = r.folder;
    native.name = r.name;
    native.filters = r.filters;
    native.filterIndex = r.filterIndex;
    native.confirmOverwrite = (r.flags & OFN_OVERWRITEPROMPT) != 0;
    std::vector<HWND> disabled;
    // Only windows that were enabled are recorded, so an owner already disabled by an outer modal
    // dialog stays disabled when this one ends.
    for (HWND h = native.owner; h; h = p.getParent(h))
        if (p.isWindowEnabled(h)) {
            p.enableWindow(h, false);
            disabled.push_back(h);
        }
    UIThread* thread = VXAppBase::getApp() ? &VXAppBase::getApp()->uiThread() : nullptr;
    const auto pump = [&p, thread] {
        // Pending events run only while no message is waiting; then getMessage takes the next
        // message. Without an application object the event step is skipped.
        MSG msg;
        while (thread && thread->hasPendingEvents() && !p.peekMessage(&msg, false)) thread->processEvents();
        if (!p.getMessage(&msg)) {
            // The quit belongs to the outer loop: post it again and give up the choice.
            p.postQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        p.dispatchMessage(msg);
        return true;
    };
    std::optional<std::wstring> chosen = p.runFileChooser(native, pump);
    for (HWND h : disabled) p.enableWindow(h, true);
    return chosen;
}

std::wstring run(FileDialogRequest request, std::wstring_view initialPath, std::wstring_view filter) {
    auto [folder, name] = vxfiledlg::splitInitialPath(initialPath);
    request.folder = std::move(folder);
    request.name = std::move(name);
    request.filters = vxfiledlg::parseFilter(filter);
    std::optional<std::wstring> chosen;
    if (runner()) {
        chosen = runner()(request);
    } else {
        chosen = runSystemChooser(request);
    }
    if (!chosen) return {};
    // A path of 259 characters passes and one of 260 is refused; the caller sees the same empty
    // answer as for a cancel, and only the log tells them apart.
    if (chosen->size() > vxfiledlg::kMaxPath) {
        VXLOG_ERR("chosen path of {} characters does not fit", chosen->size());
        return {};
    }
    return *chosen;
}

}  // namespace

// Passing an empty function brings the platform's chooser back.
void setFileDialogRunner(FileDialogRunner r) { runner() = std::move(r); }

std::wstring showOpenFileDialog(VXWnd* owner, std::wstring_view title, std::wstring_view initialPath,
                                std::wstring_view filter, int filterIndex) {
    FileDialogRequest request;
    request.owner = owner;
    request.title = title;
    request.filterIndex = filterIndex;
    request.flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    return run(std::move(request), initialPath, filter);
}

std::wstring showSaveFileDialog(VXWnd* owner, std::wstring_view title, std::wstring_view initialPath,
                                std::wstring_view filter, int filterIndex) {
    FileDialogRequest request;
    request.save = true;
    request.owner = owner;
    request.title = title;
    request.filterIndex = filterIndex;
    // runSystemChooser turns the overwrite flag into confirmOverwrite.
    request.flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    return run(std::move(request), initialPath, filter);
}

namespace vxfiledlg {

std::pair<std::wstring, std::wstring> splitInitialPath(std::wstring_view path) {
    // For "/tmp/a.csv" cut stops at 5: the name is "a.csv" and the folder "/tmp/" loses its last
    // separator. Without a separator cut reaches 0, so the whole text is the name and the folder
    // is empty.
    size_t cut = path.size();
    while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
    std::wstring_view name = path.substr(cut);
    if (name.empty()) return {std::wstring(path), std::wstring()};
    std::wstring_view folder = path.substr(0, cut);
    // Keep a lone root separator: "/data.csv" opens in "/".
    while (folder.size() > 1 && isSeparator(folder.back())) folder.remove_suffix(1);
    return {std::wstring(folder), std::wstring(name.substr(0, kMaxPath))};
}

std::vector<std::pair<std::wstring, std::wstring>> parseFilter(std::wstring_view filter) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    // Each call consumes one part from the captured view, so calls must alternate description and
    // pattern. An empty part counts as the end of the list.
    auto next = [&filter]() -> std::optional<std::wstring> {
        if (filter.empty() || filter.front() == L'\0') return std::nullopt;
        size_t end = filter.find(L'\0');
        std::wstring part(filter.substr(0, end));
        // A last part without its closing zero takes the rest of the view.
        filter.remove_prefix(end == std::wstring_view::npos ? filter.size() : end + 1);
        return part;
    };
    // "CSV\0*.csv\0\0" gives one pair, then the second zero ends the loop. A description with no
    // pattern after it is dropped.
    while (auto description = next()) {
        std::optional<std::wstring> pattern = next();
        if (!pattern) break;
        out.emplace_back(std::move(*description), std::move(*pattern));
    }
    return out;
}

}  // namespace vxfiledlg
