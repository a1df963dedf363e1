#pragma once
// Gallery pages of the tab strips, the dock area (its tabs tear off into floating
// windows and drop back onto the drop targets; buttons open the file dialogs) and a web
// view on a local page.

#include <string>

class JObj;
class VXUIBase;

namespace gallery {

// The gallery's panel set for docks: a note panel from a layout item with a name
// ("n"), titled by it; else none.
VXUIBase* makeNotePanel(const JObj& layout, std::wstring& title);

// Every tab stack in its states: the moving strip with and without arrows, tabs hanging
// from the bottom edge with one hovered.
VXUIBase* makeTabsPage();
// Panels in tabs in splits, from a layout of the gallery's own panel set.
VXUIBase* makeDockPage();
// A web view on a page written beside the program; blank until its browser exists.
VXUIBase* makeWebPage();

}  // namespace gallery
