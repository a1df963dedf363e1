#include "VXCtrl/Controls/ButtonTextKinds.h"

#include "VXCtrl/Render/VXDC.h"

namespace {
constexpr int kCorner = 9;  // corner ellipse of rounded buttons, not scaled
}

void ButtonBorderRadiusView::drawBk(VXDC& dc, VXColor background, RECT&) {
    const RECT r = getRect();
    if (background.a != 0) dc.drawRoundRect(r, kCorner, kCorner, VXBrush{background});
    if (!m_btnStyle) return;
    VXColor frame = getFrameColor(*m_btnStyle);
    // This look is the framed one: a style without frame colours (the theme's plain
    // button, which most buttons keep) takes the theme's stroke, else the button
    // would show as bare text on its panel.
    if (frame.isNone()) frame = isDisabled() && !m_btnStyle->disabledBorder.isNone() ? m_btnStyle->disabledBorder
                                                                                     : m_btnStyle->border;
    dc.drawRoundFrame(r, kCorner, kCorner, VXPen{frame, 1.0f});
}

void ButtonRadiusView::drawBk(VXDC& dc, VXColor background, RECT&) {
    const RECT r = getRect();
    const int radius = m_btnStyle && m_btnStyle->radius > 0 ? static_cast<int>(m_btnStyle->radius * scaleX())
                                                             : rectHeight(r);
    dc.drawRoundRect(r, radius, radius, VXBrush{background});
    const VXColor frame = m_btnStyle ? getFrameColor(*m_btnStyle) : VXColor();
    if (!frame.isNone()) dc.drawRoundFrame(r, radius, radius, VXPen{frame, 1.0f});
}

void ButtonBorderRadiusVertView::drawText(VXDC& dc, const wchar_t* text, const RECT& rect) {
    constexpr UINT kFormat = DT_CENTER | DT_WORDBREAK;
    const RECT measured = dc.textRect(text, rect, kFormat);
    const int h = rectHeight(measured);
    RECT band = rect;
    band.top = rect.top + (rectHeight(rect) - h) / 2;
    band.bottom = band.top + h;
    dc.drawTextW(text, -1, &band, kFormat);
}

void VXButtonLink::drawText(VXDC& dc, const wchar_t* text, const RECT& rect) {
    VXButtonTextView::drawText(dc, text, rect);
    RECT t = dc.textRect(text, rect, getTextFormat());
    if (m_btnStyle) dc.drawLine(t.left, t.bottom - 1, t.right, t.bottom - 1, getTextColor(*m_btnStyle));
}
