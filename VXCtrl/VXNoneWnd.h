#pragma once
// Frameless top-level windows that float above the window that opened them and never
// take the activation from it: drop-down lists, menus, tips. They place themselves next
// to an anchor rect (screen coordinates) inside the work area of its monitor.

#include "VXCtrl/VXWnd.h"

// Where a floating window goes; pure functions of the anchor, the size and the area.
// Halves are integer divisions.
namespace PopPlacement {
// Below the anchor, else above it; left-aligned, else right-aligned; when neither fits,
// against the area's far edge on the anchor's side of the centre. Then pushed into the
// area from the left and top.
RECT roundTopBottom(const RECT& anchor, SIZE size, const RECT& area);
// A child pop-up beside its item: to the right, else ending at the item's left; from the
// item's top down, else ending at its bottom.
RECT beside(const RECT& anchor, SIZE size, const RECT& area);
// A pop-up opening at a point (a context menu): flipped to end at the point, or above
// the anchor, only in the far half of the area.
RECT atPoint(POINT pt, const RECT& anchor, SIZE size, const RECT& area);
}  // namespace PopPlacement

class VXNoneWnd : public VXWnd {
public:
    using VXWnd::VXWnd;
    int getWndType() const override { return 3; }
    // The DPI comes from whoever shows the window, not from the new native window.
    void onCreate() override {}

    using VXWnd::show;
    // Shows the window topmost at the rect without activating it, creating it first
    // when needed (an empty rect lets the system choose).
    void show(const RECT& rect);
    // Below or above the anchor. Flag 1: as wide as the anchor; flag 2: inside the
    // parent window's rect instead of the monitor's work area. The parent's DPI is taken.
    void showRoundTopBottom(const RECT& anchor, VXWnd* parent, uint32_t flags);
    // Moves an open window next to a new anchor, in the work area of the anchor's monitor.
    void moveRoundTopBottom(const RECT& anchor, bool anchorWidth);

protected:
    void takeDpiOf(const VXWnd* other) {
        if (other) setDpi(other->getDpiX());
    }
};
