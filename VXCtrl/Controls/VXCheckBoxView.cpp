/*
 * Draws the box at the left of the button, moves the text's left edge past it and widens the
 * measured size to make room.
 */
#include "VXCtrl/Controls/VXCheckBoxView.h"

#include "VXCtrl/Render/VXDC.h"

void VXCheckBoxView::drawBk(VXDC& dc, VXColor background, RECT& textRect) {
    drawPlainBk(dc, background);
    const RECT r = getRect();
    // A height of 20 gives a 12-pixel box starting 4 below the top; at scale 1 the text begins 16
    // from the left.
    const int b = static_cast<int>(rectHeight(r) * 0.618);
    const int top = r.top + (rectHeight(r) - b) / 2;
    const RECT box{r.left, top, r.left + b, top + b};
    VXColor indicator;
    if (m_btnStyle) {
        indicator = isDisabled()     ? m_btnStyle->indicatorDisabled
                    : isUnderMouse() ? m_btnStyle->indicatorHot
                                     : m_btnStyle->indicator;
    }
    dc.drawCheckBox(box, m_checked, indicator);
    textRect.left = box.right + static_cast<int>(4 * scaleX());
}

SIZE VXCheckBoxView::getSize(int32_t width, int32_t height) {
    SIZE s = VXButtonTextView::getSize(width, height);
    s.cx += s.cy;
    return s;
}
