// The layout list "Layouts.json" as arbitrary bytes in the account's layout
// folder. Whatever it holds, every registered layout has a file name inside
// the folder, the current layout is registered, the shown list is the shown
// layouts in list order with the system ones first, a new layout gets a file
// name no layout uses, and what the registry writes reads back the same.

#include <filesystem>
#include <string>
#include <vector>

#include "Halvane/Frame/LayoutManager.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

struct Seen {
    std::vector<std::wstring> names;
    std::vector<std::string> files;
    std::wstring last;
    bool operator==(const Seen&) const = default;
};

Seen seen(const LayoutManager& m) {
    Seen s;
    for (uint32_t i = 0; i < m.getLayoutCount(); ++i) {
        const LayoutInfoPtr l = m.getLayoutByIndex(i);
        s.names.push_back(l->getName());
        s.files.push_back(l->getFileName());
    }
    s.last = m.getLastLayout();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = vxfuzz::tempFolder() + "/Layout";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    vxfuzz::writeTempFile("Layout/Layouts.json", data, size);
    const LayoutFolders where{folder, vxfuzz::tempFolder() + "/nofactory", 1920};
    LayoutManager m(where);
    const LayoutInfoPtr current = m.load();
    if (!current) return 0;
    vxfuzz::require(m.getLayoutByName(current->getName()) != nullptr, "the current layout is registered");
    vxfuzz::require(m.getLastLayout() == current->getName(), "the last layout names the current one");

    uint32_t shown = 0, shownSystem = 0;
    for (uint32_t i = 0; i < m.getLayoutCount(); ++i) {
        const LayoutInfoPtr l = m.getLayoutByIndex(i);
        vxfuzz::require(LayoutManager::isSafeFileName(l->getFileName()), "file names stay inside the folder");
        vxfuzz::require(l->getFileName().size() <= LayoutInfo::kMaxFileName, "file names are cut");
        if (!l->isShow()) continue;
        vxfuzz::require(m.getShowLayoutByIndex(shown) == l, "the shown list follows the list");
        ++shown;
        shownSystem += l->isSystem() ? 1 : 0;
    }
    vxfuzz::require(m.getShowCount() == shown && m.getShowSysCount() == shownSystem, "shown counts agree");

    const LayoutInfoPtr added = m.newLayout(L"新布局");
    if (added) {
        vxfuzz::require(LayoutManager::isSafeFileName(added->getFileName()), "a new file name stays inside the folder");
        for (uint32_t i = 0; i + 1 < m.getLayoutCount(); ++i)
            vxfuzz::require(m.getLayoutByIndex(i)->getFileName() != added->getFileName(), "a new file name is free");
    }
    vxfuzz::require(m.save(), "the list is written");
    LayoutManager again(where);
    vxfuzz::require(again.load() != nullptr, "the written list loads");
    vxfuzz::require(seen(again) == seen(m), "the written list reads back the same");
    return 0;
}
