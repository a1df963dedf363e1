/*
 * Computes, hit-tests and paints the box from one rectangle, so a click matches the drawing as
 * long as the caller uses the same cell and scale for both.
 */
#include "TradeUI/DlgReport/ExpanderBox.h"

#include "VXCtrl/Render/VXDC.h"

namespace expander {

namespace {
constexpr VXColor kGrey = VXColor(151, 151, 151);
constexpr VXColor kFill = VXColor(255, 255, 255);
}  // namespace

RECT boxRect(const RECT& cell, float scale) {
    // Sizes are cut, not rounded: at scale 1.5 the side is 22 (from 22.5) and the left gap 12, so
    // a cell from 0 to 40 puts the top at 9.
    const auto size = static_cast<int32_t>(kBoxSize * scale);
    const int32_t left = cell.left + static_cast<int32_t>(kBoxLeft * scale);
    const int32_t top = (cell.top + cell.bottom - size) / 2;
    return RECT{left, top, left + size, top + size};
}

bool contains(const RECT& box, POINT pt) {
    return pt.x >= box.left && pt.x < box.right && pt.y >= box.top && pt.y < box.bottom;
}

void draw(VXDC& dc, const RECT& box, bool expanded) {
    dc.fillRectA(box, kFill);
    dc.frameRect(box, kGrey);
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    const auto inset = static_cast<int32_t>(w * 0.191), insetY = static_cast<int32_t>(h * 0.191);
    const int32_t cy = box.top + h / 2, cx = box.left + w / 2;
    dc.drawLine(box.left + inset, cy, box.right - inset, cy, kGrey);
    if (!expanded) dc.drawLine(cx, box.top + insetY, cx, box.bottom - insetY, kGrey);
}

}  // namespace expander
