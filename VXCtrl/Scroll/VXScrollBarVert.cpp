/*
 * Places and draws the end arrows of the upright and the lying scroll bar; each draw call takes
 * its rectangle from getArrowRect, so the two stay in step.
 */
#include "VXCtrl/Scroll/VXScrollBarVert.h"

#include "VXCtrl/Render/VXDC.h"

RECT VXScrollBarVert::getArrowRect(bool forward) {
    const RECT r = getRect();
    // The breadth sets the arrow's length: a bar 16 wide and 200 high, starting at 0, has arrows
    // at 0 to 16 and 184 to 200.
    const int32_t b = rectWidth(r);
    return forward ? RECT{r.left, r.bottom - b, r.right, r.bottom} : RECT{r.left, r.top, r.right, r.top + b};
}

void VXScrollBarVert::drawArrow(VXDC& dc, bool forward) {
    const VXColor c = partColour(hover() == (forward ? Forward : Backward));
    if (forward)
        dc.fillGlyphB(getArrowRect(true), c);
    else
        dc.fillGlyphA(getArrowRect(false), c);
}

RECT VXScrollBarHorz::getArrowRect(bool forward) {
    const RECT r = getRect();
    const int32_t b = rectHeight(r);
    return forward ? RECT{r.right - b, r.top, r.right, r.bottom} : RECT{r.left, r.top, r.left + b, r.bottom};
}

void VXScrollBarHorz::drawArrow(VXDC& dc, bool forward) {
    const VXColor c = partColour(hover() == (forward ? Forward : Backward));
    if (forward)
        dc.fillGlyphRight(getArrowRect(true), c);
    else
        dc.fillGlyphLeft(getArrowRect(false), c);
}
