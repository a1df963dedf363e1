/*
 * Paints a combo's face from a text style and turns a left press into onFaceClick. onPaint fills
 * the background, lets drawDropArrow paint the arrow and return the rect left of it, and hands
 * that rect to drawSelItem. Without a style nothing is painted.
 */
#include "VXCtrl/List/VXComboBoxView.h"

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

VXComboBoxView::VXComboBoxView(VXUIBase* parent) : VXUIBase(parent) {
    if (VXUITheme* theme = getCurrentTheme()) setComboStyle(&theme->combo);
}

// The pointer is kept, not a copy, so the style must outlive its use here.
void VXComboBoxView::setComboStyle(const TextStyle* style) {
    m_comboStyle = style;
    setStyle(style);
}

float VXComboBoxView::scale() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }

void VXComboBoxView::selectRow(int32_t row) {
    // The face repaints even when canSelectRow refuses the row.
    repaint();
    if (canSelectRow(row)) setSelRow(row);
}

RECT VXComboBoxView::drawDropArrow(VXDC& dc) {
    const RECT c = getContentRect();
    const int32_t pad = static_cast<int32_t>(4 * scale());
    const RECT wide{c.left, c.top, c.right + pad, c.bottom};
    // A face 30 high gives an arrow square of 18, placed 6 below the top and ending at the
    // content's right edge.
    const int32_t side = static_cast<int32_t>(0.618 * rectHeight(c));
    const int32_t right = wide.right - pad;
    const int32_t top = c.top + (rectHeight(c) - side) / 2;
    const RECT arrow{right - side, top, right, top + side};
    VXColor colour(0, 0, 0);
    if (isDisabled() && m_comboStyle) colour = m_comboStyle->disabledBorder;
    dc.drawArrowB(arrow, colour);
    return {wide.left, wide.top, arrow.left, wide.bottom};
}

void VXComboBoxView::onPaint(VXDC& dc, const RECT&) {
    const TextStyle* s = m_comboStyle;
    if (!s) return;
    const VXColor bk = isDisabled() ? s->bkDisabled : s->background;
    if (!bk.isNone()) dc.fillRectA(getRect(), bk);
    VXColor text = s->text;
    const RECT textRect = drawDropArrow(dc);
    if (isDisabled()) text = s->textDisabled;
    // drawSelItem relies on the colour and font set here; both are put back afterwards for
    // whatever paints next on the same dc.
    const VXColor oldText = dc.setTextColor(text);
    const VXFontRes* oldFont = dc.selectFont(s->font.getFont(getWnd() ? getWnd()->getDpiX() : 96));
    drawSelItem(dc, textRect);
    dc.selectFont(oldFont);
    dc.setTextColor(oldText);
}

void VXComboBoxView::onMouse(uint32_t code, POINT, MouseInfo*) {
    if (code == WndMsg::LButtonDown) onFaceClick();
}
