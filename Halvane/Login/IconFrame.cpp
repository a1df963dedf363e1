/*
 * Lays out and paints a login form field from its own height: setControl stores the control and
 * runs onSize, which puts it between the icon square and whatever rightSquare() leaves free, so
 * setting and resizing share one layout path.
 */
#include "Halvane/Login/IconFrame.h"

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"

IconFrame::IconFrame(const wchar_t* iconFile, bool rightSquare)
    : m_icon(VXBitmap::create(iconFile)), m_rightSquare(rightSquare) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
}

void IconFrame::setControl(VXUIBase* control) {
    m_control = control;
    if (control && control->getParent() != this) addChild(control);
    onSize();
}

RECT IconFrame::rightSquare() const {
    const RECT r = getRect();
    const int side = r.bottom - r.top;
    // Zero width at the right edge keeps right.left usable in onSize, so the control then reaches
    // r.right.
    if (!m_rightSquare) return RECT{r.right, r.top, r.right, r.bottom};
    return RECT{r.right - side, r.top, r.right, r.bottom};
}

void IconFrame::onSize() {
    if (!m_control) return;
    const RECT r = getRect();
    const int side = r.bottom - r.top;
    const RECT right = rightSquare();
    m_control->setRect(RECT{r.left + side, r.top + 1, right.left, r.bottom - 1});
}

void IconFrame::onPaint(VXDC& dc, const RECT& clip) {
    VXUIBase::onPaint(dc, clip);
    if (!m_icon) return;
    const RECT r = getRect();
    const int side = r.bottom - r.top;
    // Integer maths rounds down: a height of 40 gives an icon of 24, set in by 8.
    const int icon = side * 618 / 1000;
    const int x = r.left + (side - icon) / 2, y = r.top + (side - icon) / 2;
    dc.drawBitmap(m_icon.get(), RECT{x, y, x + icon, y + icon});
}

void IconFrame::draw(VXDC& dc, const RECT& clip) {
    VXUIBase::draw(dc, clip);
    if (const ViewStyle* s = getStyle()) dc.frameRect(getRect(), isDisabled() ? s->disabledBorder : s->border);
}
