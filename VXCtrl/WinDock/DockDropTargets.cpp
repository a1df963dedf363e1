/*
 * Computes the drop cross around a target dock and turns a point on it into a change of the dock
 * tree. The ring count and scale must be the same in centerWndRect, crossButtons and hitTest, or
 * the bars drawn and the bars hit drift apart. A hit then goes through markedDock to pick the
 * dock, previewRect to show the area and drop to change the tree.
 */
#include "VXCtrl/WinDock/DockDropTargets.h"

#include <algorithm>
#include <cmath>

#include "Include/VXLog.h"

namespace vxdock {

namespace {
int32_t scaled(int32_t units, double scale) { return static_cast<int32_t>(std::lround(units * scale)); }
}  // namespace

// At scale 1 with two rings, half is 14 + 2 * 36 = 86 and the side is 28 + 144 = 172. The side is
// not taken as 2 * half, which would lose a pixel when the button size is odd.
RECT centerWndRect(const RECT& t, int rings, double scale) {
    int32_t s = scaled(kButton, scale), step = s + scaled(kGap, scale);
    int32_t cx = (t.left + t.right) / 2, cy = (t.top + t.bottom) / 2;
    int32_t half = s / 2 + step * std::max(rings, 0);
    return {cx - half, cy - half, cx - half + s + 2 * step * std::max(rings, 0),
            cy - half + s + 2 * step * std::max(rings, 0)};
}

bool hasCenterButton(VXDockKind dragged, VXDockKind target) {
    return dragged == kDockPanel && (target == kDockPanel || target == kDockTabs);
}

std::vector<CrossButton> crossButtons(const RECT& wnd, int rings, double scale, bool centerButton) {
    std::vector<CrossButton> out;
    int32_t s = scaled(kButton, scale), step = s + scaled(kGap, scale);
    RECT r = wnd;
    for (int ring = 0; ring < rings; ++ring) {
        out.push_back({{r.left, r.top + step, r.left + s, r.bottom - step}, {kDropLeft, ring}});
        out.push_back({{r.right - s, r.top + step, r.right, r.bottom - step}, {kDropRight, ring}});
        out.push_back({{r.left + step, r.top, r.right - step, r.top + s}, {kDropTop, ring}});
        out.push_back({{r.left + step, r.bottom - s, r.right - step, r.bottom}, {kDropBottom, ring}});
        // Each ring shrinks the rect by one step per side, so a rect from centerWndRect ends as
        // exactly one button square: 172 - 4 * 36 = 28.
        r = {r.left + step, r.top + step, r.right - step, r.bottom - step};
    }
    if (centerButton) out.push_back({r, {kDropCenter, 0}});
    return out;
}

DropHit hitTest(const RECT& wnd, int rings, double scale, bool centerButton, POINT pt) {
    if (!ptInRect(wnd, pt)) return {};
    for (const CrossButton& b : crossButtons(wnd, rings, scale, centerButton))
        if (ptInRect(b.rect, pt)) return b.hit;
    // Points in the gaps between bars also hit nothing.
    return {};
}

VXDockLayout* markedDock(VXDockLayout* target, std::span<VXDockLayout* const> chain, DropHit hit, int rings) {
    if (hit.kind == kDropNone) return nullptr;
    // Rings count inwards but the chain counts outwards. With three rings, ring 2 gives level 0,
    // the target; ring 1 gives chain[0], its parent; ring 0 gives chain[1].
    int level = rings - hit.ring - 1;
    // The centre hit carries ring 0, so its kind must be tested before the level is used.
    if (hit.kind == kDropCenter || level <= 0) return target;
    if (!VX_ASSERT(level - 1 < static_cast<int>(chain.size()))) return nullptr;
    return chain[level - 1];
}

RECT previewRect(const RECT& d, DropKind kind) {
    // Both halves share this midpoint; an odd width of 101 splits into 50 and 51.
    int32_t mx = d.left + (d.right - d.left) / 2, my = d.top + (d.bottom - d.top) / 2;
    switch (kind) {
    case kDropLeft: return {d.left, d.top, mx, d.bottom};
    case kDropRight: return {mx, d.top, d.right, d.bottom};
    case kDropTop: return {d.left, d.top, d.right, my};
    case kDropBottom: return {d.left, my, d.right, d.bottom};
    default: return d;
    }
}

bool drop(VXDockLayout& marked, VXDockLayout::Ptr& dragged, DropKind kind) {
    if (!dragged) return false;
    switch (kind) {
    case kDropCenter: marked.addTabDock(std::move(dragged)); return true;
    case kDropLeft:
    case kDropRight: marked.addBesideDock(std::move(dragged), kDockHorz, kind == kDropLeft); return true;
    case kDropTop:
    case kDropBottom: marked.addBesideDock(std::move(dragged), kDockVert, kind == kDropTop); return true;
    case kDropNone: return false;
    }
    // Reached only by a value outside the enum.
    VX_ASSERT_FAIL();
    return false;
}

std::vector<VXDockLayout*> ancestorChain(const VXDockLayout& target) {
    std::vector<VXDockLayout*> chain;
    for (VXDockLayout* p = target.parent(); p; p = p->parent()) {
        // Targets never lie inside a tab dock.
        VX_ASSERT(p->kind() != kDockTabs);
        chain.push_back(p);
    }
    return chain;
}

}  // namespace vxdock
