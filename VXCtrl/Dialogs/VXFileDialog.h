#pragma once
// The open and save file dialogs of the import and export commands. Each call describes
// its dialog in a request (title, initial folder and name, filters, flags) and hands it
// to the installed runner, which answers the chosen path or nothing when cancelled.
// Tests install a runner that answers by script and keeps the requests.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VXWnd;

// Common-dialog flags, with the numbers the callers know.
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;

struct FileDialogRequest {
    bool save = false;
    VXWnd* owner = nullptr;
    std::wstring title;
    std::wstring folder;  // initial folder, empty for the chooser's own choice
    std::wstring name;    // proposed file name, at most 259 characters
    std::vector<std::pair<std::wstring, std::wstring>> filters;  // description, pattern
    int filterIndex = 1;                                          // 1-based
    uint32_t flags = 0;
};

using FileDialogRunner = std::function<std::optional<std::wstring>(const FileDialogRequest&)>;

// Installs the runner. None: the platform's file chooser (none on the headless
// platform, where every dialog answers empty with a record).
void setFileDialogRunner(FileDialogRunner runner);

// The chosen full path, or empty when cancelled.
std::wstring showOpenFileDialog(VXWnd* owner, std::wstring_view title, std::wstring_view initialPath,
                                std::wstring_view filter, int filterIndex);
std::wstring showSaveFileDialog(VXWnd* owner, std::wstring_view title, std::wstring_view initialPath,
                                std::wstring_view filter, int filterIndex);

namespace vxfiledlg {

// A path longer than the file-name buffer (260 units with the terminator) is refused.
constexpr size_t kMaxPath = 259;

// Splits an initial path at its last '\\' or '/': the name after it is proposed and the
// folder before it (trailing separators removed) opened; a path ending with a separator
// proposes no name and opens itself.
std::pair<std::wstring, std::wstring> splitInitialPath(std::wstring_view path);

// The common-dialog filter form: description and pattern, each ended by a zero, the
// list by a second zero. Reading stops at the end of the view in any case.
std::vector<std::pair<std::wstring, std::wstring>> parseFilter(std::wstring_view filter);

}  // namespace vxfiledlg
