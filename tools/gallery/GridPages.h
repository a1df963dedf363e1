#pragma once
// Gallery pages of the grid, the menus and the number edits.

class VXUIBase;

namespace gallery {

// A 40 × 20 quote board moved ten times a second while the page is shown in a window
// whose clock runs; columns move and resize by their captions.
VXUIBase* makeGridPage();
// A menu bar, a context menu (right click) with checks and a sub-menu, and a grid menu.
VXUIBase* makeMenusPage();
// For the picture: the menu bar's first drop-down open.
void openMenusForPicture(VXUIBase* page);
// Numeric, price, time and date edits.
VXUIBase* makeNumbersPage();

}  // namespace gallery
