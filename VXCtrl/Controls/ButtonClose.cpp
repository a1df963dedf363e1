/*
 * Draws the close cross as two diagonals over the base button's painting, and paints a complete
 * key cap in a free function that gets its state as a number.
 */
#include "VXCtrl/Controls/ButtonClose.h"

#include <algorithm>

#include "VXCtrl/Render/VXFont.h"

void ButtonClose::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    if (!m_btnStyle) return;
    const RECT r = getRect();
    const int l = static_cast<int>(std::min(rectWidth(r), rectHeight(r)) * 0.382);
    // Centres the square: a 30 by 20 view gives l = 7 (7.64 cut off), so the strokes run
    // (11,6)-(18,13) and (11,12)-(18,5).
    const int left = r.left + (rectWidth(r) - l) / 2, top = r.top + (rectHeight(r) - l) / 2;
    const int right = left + l, bottom = top + l;
    const VXColor c = isUnderMouse() || m_pressed ? m_btnStyle->indicatorPressed : m_btnStyle->indicator;
    dc.drawLine(left, top, right, bottom, c);
    dc.drawLine(left, bottom - 1, right, top - 1, c);
}

void drawKeyCap(VXDC& dc, const RECT& rect, const ButtonStyle& s, const VXPen& pen, int state,
                const wchar_t* text, int dpi) {
    const VXColor bk = state == 1 ? s.bkDisabled : state == 2 ? s.bkPressed : state == 3 ? s.bkHot : s.background;
    const VXColor fg = state == 1 ? s.textDisabled : state == 2 ? s.textPressed : s.text;
    if (bk.a != 0) dc.drawRoundRect(rect, 9, 9, VXBrush{bk});
    dc.drawRoundFrame(rect, 9, 9, pen);
    if (!text || !*text) return;
    // Colour and font are selected for the label and put back after it; a cap without text returns
    // before touching either.
    const VXColor oldColour = dc.setTextColor(fg);
    const VXFontRes* old = dc.selectFont(s.font.getFont(dpi));
    RECT r = rect;
    dc.drawTextW(text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.selectFont(old);
    dc.setTextColor(oldColour);
}
