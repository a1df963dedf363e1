/*
 * Paints and measures a text that the derived class supplies through text, textLength and format,
 * using the font and colours of a label style.
 */
#include "VXCtrl/Controls/VXLabelView.h"

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

VXLabelView::VXLabelView(VXUIBase* parent) : VXUIBase(parent) {
    if (VXUITheme* theme = getCurrentTheme()) setLabelStyle(&theme->label);
}

// The typed pointer serves onPaint and getSize, the base class gets the same style, so change both
// through here.
void VXLabelView::setLabelStyle(const LabelStyle* style) {
    m_labelStyle = style;
    setStyle(style);
}

void VXLabelView::onPaint(VXDC& dc, const RECT&) {
    if (!m_labelStyle) return;
    if (!m_labelStyle->background.isNone()) dc.clear(m_labelStyle->background);
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* old = dc.selectFont(m_labelStyle->font.getFont(dpi));
    const VXColor oldColour =
        dc.setTextColor(isDisabled() ? m_labelStyle->textDisabled : m_labelStyle->text);
    RECT r = getRect();
    dc.drawTextW(text(), textLength(), &r, format());
    dc.setTextColor(oldColour);
    dc.selectFont(old);
}

SIZE VXLabelView::getSize(int32_t width, int32_t height) {
    SIZE s{0, 0};
    if (m_labelStyle) {
        const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
        s = m_labelStyle->font.getFont(dpi)->getTextSize(text(), textLength());
    }
    // A non-zero argument replaces the measured extent in that direction only; without a style the
    // measured extent is 0.
    if (width) s.cx = width;
    if (height) s.cy = height;
    return s;
}
