#include "VXCtrl/Controls/ButtonTextKinds.h"

#include "VXCtrl/Render/VXDC.h"

namespace {
constexpr int kCorner = 9;  // corner ellipse of rounded buttons, not scaled
}

void ButtonBorderRadiusView::drawBk(VXDC& dc, VXColor background, RECT&) {
    const RECT r = getRect();
    if (background.a != 0) dc.drawRoundRect(r, kCorner, kCorner, VXBrush{background});
    VXColor frame = m_btnStyle ? getFrameColor(*m_btnStyle) : VXColor();
    dc.drawRoundFrame(r, kCorner, kCorner, VXPen{frame, 1.0f});
}

void VXButtonLink::drawText(VXDC& dc, const wchar_t* text, const RECT& rect) {
    VXButtonTextView::drawText(dc, text, rect);
    RECT t = dc.textRect(text, rect, getTextFormat());
    if (m_btnStyle) dc.drawLine(t.left, t.bottom - 1, t.right, t.bottom - 1, getTextColor(*m_btnStyle));
}
