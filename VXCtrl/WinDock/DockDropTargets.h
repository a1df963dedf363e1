#pragma once
// Where a floating dock window can be dropped: the geometry of the cross of buttons
// (one ring of four bars per dock level, the centre button inside), which dock a ring
// stands for, the preview of the area a drop fills, and the drop itself on the tree.
// Shared by the drop-target windows and the headless tests.

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/WinDock/VXDockLayout.h"

namespace vxdock {

// Drop kinds: none, centre (as a tab), left, right, top, bottom.
enum DropKind { kDropNone = 0, kDropCenter = 1, kDropLeft = 2, kDropRight = 3, kDropTop = 4, kDropBottom = 5 };

// Button size and gap in units.
constexpr int32_t kButton = 28;
constexpr int32_t kGap = 8;

struct DropHit {
    DropKind kind = kDropNone;
    int ring = 0;  // 0 is the outermost ring
    bool operator==(const DropHit&) const = default;
};

// The centre window's rect: a button square centred on the target, grown by one button
// and gap per ring.
RECT centerWndRect(const RECT& target, int rings, double scale);

// The centre button exists only to drop one panel onto a one-panel or a tab dock.
bool hasCenterButton(VXDockKind dragged, VXDockKind target);

// The buttons of the cross ring by ring from the outermost (left, right, top, bottom
// bars), then the centre button when it exists: what the window draws and shows.
struct CrossButton {
    RECT rect;
    DropHit hit;
};
std::vector<CrossButton> crossButtons(const RECT& wnd, int rings, double scale, bool centerButton);

// Bars ring by ring (left, right, top, bottom), then the centre button; a point outside
// the window hits nothing.
DropHit hitTest(const RECT& wnd, int rings, double scale, bool centerButton, POINT pt);

// The dock a drop changes: the target for the centre and the innermost ring, else the
// ancestor split that ring stands for (`chain` nearest first). Null when the ring lies
// past the chain.
VXDockLayout* markedDock(VXDockLayout* target, std::span<VXDockLayout* const> chain, DropHit hit, int rings);

// The part of the marked dock's rect the drop fills.
RECT previewRect(const RECT& dock, DropKind kind);

// Hands the dragged window's root dock to the marked dock (`dragged` is emptied). False
// for no kind or an unknown one: the floating window keeps its dock and stays.
bool drop(VXDockLayout& marked, VXDockLayout::Ptr& dragged, DropKind kind);

// The target's ancestor docks, nearest first (one ring each around the innermost).
std::vector<VXDockLayout*> ancestorChain(const VXDockLayout& target);

// Show state of a restored floating window: "isMin" wins over "isMax".
enum class RestoreState { Normal, Maximized, Minimized };
inline RestoreState restoreState(bool isMin, bool isMax) {
    return isMin ? RestoreState::Minimized : isMax ? RestoreState::Maximized : RestoreState::Normal;
}

}  // namespace vxdock
