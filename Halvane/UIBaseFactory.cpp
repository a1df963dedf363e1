#include "Halvane/UIBaseFactory.h"

#include <map>

#include "Include/VXLog.h"
#include "VXCtrl/WinDock/VXNotePanel.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/JValue.h"

namespace {

std::map<int32_t, UIBaseCreator>& table() {
    static std::map<int32_t, UIBaseCreator> creators;
    return creators;
}

// The stand-in for panel kinds that have no class yet: shipped layouts name their
// panels through it, titled by the name they give it.
const UIBaseCreator kStandIns[] = {
    {VXNotePanel::kTypeID, [](const JObj& layout) { return VXNotePanel::nameIn(layout); },
     []() -> VXUIBase* { return new __NewLife<VXNotePanel>(); }},
};

VXUIBase* create(int32_t id, const JObj& layout, std::wstring& title) {
    auto it = table().find(id);
    if (it == table().end() || !it->second.create) return nullptr;
    VXUIBase* panel = it->second.create();
    if (!panel) return nullptr;
    if (layout.isValid()) panel->loadLayout(layout);
    title = it->second.title ? it->second.title(layout) : std::wstring();
    return panel;
}

}  // namespace

void registerUIBases(std::span<const UIBaseCreator> creators) {
    for (const UIBaseCreator& c : creators) {
        if (!table().emplace(c.id, c).second) {
            VX_ASSERT_FAIL();
            VXLOG_WARN("panel type {} registered twice; the first creator stays", c.id);
        }
    }
}

void clearUIBases() { table().clear(); }

VXUIBase* createUIBase(int32_t id, std::wstring& title) { return create(id, JObj(), title); }

VXUIBase* createUIBaseFromLayout(const JObj& layout, std::wstring& title) {
    if (!layout.isObj()) return nullptr;
    // A real number or any other type is no id.
    JValue i = layout.get("i");
    if (!i.isInt()) return nullptr;
    return create(static_cast<int32_t>(i.toInt64()), layout, title);
}

void installUIBaseFactory() {
    if (table().find(VXNotePanel::kTypeID) == table().end()) registerUIBases(kStandIns);
    VXUIDock::setPanelFactory(createUIBaseFromLayout);
}
