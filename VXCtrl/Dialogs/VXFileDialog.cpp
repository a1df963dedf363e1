#include "VXCtrl/Dialogs/VXFileDialog.h"

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Dialogs/VXFileChooserGtk.h"

namespace {

FileDialogRunner& runner() {
    static FileDialogRunner r;
    return r;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring run(FileDialogRequest request, std::wstring_view initialPath, std::wstring_view filter) {
    auto [folder, name] = vxfiledlg::splitInitialPath(initialPath);
    request.folder = std::move(folder);
    request.name = std::move(name);
    request.filters = vxfiledlg::parseFilter(filter);
    std::optional<std::wstring> chosen;
    if (runner()) {
        chosen = runner()(request);
    } else if (!UIPlatform::get().isHeadless()) {
        chosen = runGtkFileChooser(request);
    } else {
        VXLOG_ERR("no file chooser for \"{}\"", to_utf8String(request.title));
        return {};
    }
    if (!chosen) return {};
    if (chosen->size() > vxfiledlg::kMaxPath) {
        VXLOG_ERR("chosen path of {} characters does not fit", chosen->size());
        return {};
    }
    return *chosen;
}

}  // namespace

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
    request.flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    return run(std::move(request), initialPath, filter);
}

namespace vxfiledlg {

std::pair<std::wstring, std::wstring> splitInitialPath(std::wstring_view path) {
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
    auto next = [&filter]() -> std::optional<std::wstring> {
        if (filter.empty() || filter.front() == L'\0') return std::nullopt;
        size_t end = filter.find(L'\0');
        std::wstring part(filter.substr(0, end));
        filter.remove_prefix(end == std::wstring_view::npos ? filter.size() : end + 1);
        return part;
    };
    while (auto description = next()) {
        std::optional<std::wstring> pattern = next();
        if (!pattern) break;
        out.emplace_back(std::move(*description), std::move(*pattern));
    }
    return out;
}

}  // namespace vxfiledlg
