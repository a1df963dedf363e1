/*
 * Paints the button's background from its state, with disabled winning over pressed and pressed
 * over hover.
 */
#include "Halvane/Controls/ButtonLogin.h"

#include "VXCtrl/Render/VXDC.h"

void ButtonLogin::drawBk(VXDC& dc, VXColor, RECT&) {
    const RECT r = getRect();
    const int corner = rectHeight(r);
    VXColor left, right;
    if (isDisabled()) {
        // Equal ends make the fill flat; without a style the default colour is used.
        left = right = m_btnStyle ? m_btnStyle->bkDisabled : VXColor();
    } else if (isPressed()) {
        left = VXColor(230, 127, 23), right = VXColor(212, 87, 48);
    } else if (isUnderMouse()) {
        left = VXColor(255, 163, 71), right = VXColor(240, 129, 93);
    } else {
        left = VXColor(255, 141, 26), right = VXColor(235, 96, 54);
    }
    dc.drawRoundRect(r, corner, corner, left, right);
}
