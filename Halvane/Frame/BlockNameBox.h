#pragma once
// The name box of the list editors, run over the editor's own registry: a
// new or changed name is looked up among that registry's lists, not the
// process's. UI thread only (one box at a time).

#include <optional>
#include <string>
#include <string_view>

#include "Halvane/Frame/DlgConfirmEdit2.h"

template <class Names>
struct RegistryNames {
    static inline const Blocks* registry = nullptr;
    static bool isUsed(std::wstring_view name) {
        return registry ? Names::isUsed(*registry, name) : Names::isUsed(name);
    }
};

// The name the user confirmed; none when the box was cancelled.
template <class Names, int Mode>
std::optional<std::wstring> askBlockName(VXUIBase* owner, const Blocks& blocks) {
    const Blocks* outer = RegistryNames<Names>::registry;
    RegistryNames<Names>::registry = &blocks;
    DlgBlockName<RegistryNames<Names>, Mode> box(owner);
    const int result = box.run();
    RegistryNames<Names>::registry = outer;
    if (result != DlgResult::Yes) return std::nullopt;
    return box.getName();
}
