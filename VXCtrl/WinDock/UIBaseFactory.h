#pragma once
// The panel factory: every dockable panel is made here from its type id, through a
// table of creators that each panel library registers at start (the application calls
// the libraries' registration functions before it loads a layout). The docking areas
// reach it through createUIBaseFromLayout (declared beside VXUIDock, installed with
// VXUIDock::setPanelFactory), the function-window menu through createUIBase.
//
// The panel kinds are fixed: 2001 to 2021 and the two diagnostic panels 3001 and 3002,
// each with its title; no other id ever gives a panel (the stand-in note panel and the
// program's own pages aside: the shipped layouts name the stand-in until the real
// panels land). A kind whose panel library has not registered its creator gives no
// panel and one record.
//
// The factory writes no record for an id outside the table: its callers do (a docking
// area leaves the node empty with one "assert" record). UI thread only: panels
// register with the message hub as they are built.

#include <cstdint>
#include <span>
#include <string>

class JObj;
class VXUIBase;

struct UIBaseCreator {
    int32_t id;
    // The title when it is not the table's (the stand-in names itself from the layout
    // object, empty when made by id alone); null for the table's title.
    std::wstring (*title)(const JObj& layout);
    // A new panel in its default state, made through __NewLife.
    VXUIBase* (*create)();
};

// Adds a panel library's creators. An id that already has a creator keeps it, and an id
// that is no panel kind gets none: one record each, and that creator is ignored.
void registerUIBases(std::span<const UIBaseCreator> creators);
// Adds the program's own pages that are no panel kind (the accounts test page): their
// ids make panels from then on. A panel kind's id is refused as above.
void registerOwnPages(std::span<const UIBaseCreator> creators);
// Forgets every creator and own page (tests start from an empty table).
void clearUIBases();

// An edition's own title for a panel kind, empty for the table's. The application sets
// it at start; it is asked at every title, since the edition profile may load after
// the table is filled.
using UIBaseTitleHook = std::wstring (*)(int32_t id);
void setUIBaseTitleHook(UIBaseTitleHook hook);

// The title of a panel kind (the table's, unless the edition's hook gives one: the
// simulated-trading edition's "模拟持仓" for 2002); empty for an id outside the table.
std::wstring getUIBaseTitle(int32_t id);

// A new panel of that type and its title; null (and the title untouched) for an id
// outside the table or one whose creator is not registered.
VXUIBase* createUIBase(int32_t id, std::wstring& title);

// The program's table: the stand-in panel until real panels register their own, then
// installed as the docking areas' factory.
void installUIBaseFactory();
