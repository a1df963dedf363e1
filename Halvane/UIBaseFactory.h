#pragma once
// The panel factory: every dockable panel is made here from its type id, through a
// table of creators that each panel library registers at start. The docking areas
// reach it through createUIBaseFromLayout (declared beside VXUIDock, installed with
// VXUIDock::setPanelFactory), the function-window menu through createUIBase.
//
// The factory writes no record for an id it does not know: its callers do (a docking
// area leaves the node empty with one "assert" record). UI thread only: panels
// register with the message hub as they are built.

#include <cstdint>
#include <span>
#include <string>

class JObj;
class VXUIBase;

struct UIBaseCreator {
    int32_t id;
    // The default title; a panel whose title depends on its saved state reads it from
    // the layout object (empty when made by id alone).
    std::wstring (*title)(const JObj& layout);
    // A new panel in its default state, made through __NewLife.
    VXUIBase* (*create)();
};

// Adds a panel library's creators. An id that already has a creator keeps it: one
// record, and the later creator is ignored.
void registerUIBases(std::span<const UIBaseCreator> creators);
// Forgets every creator (tests start from an empty table).
void clearUIBases();

// A new panel of that type and its title; null (and no title) for an id outside the table.
VXUIBase* createUIBase(int32_t id, std::wstring& title);

// The program's table: the stand-in panel until real panels register their own, then
// installed as the docking areas' factory.
void installUIBaseFactory();
