/*
 * Derives a radio button's checked look from its group's selection, so selecting another button
 * there unchecks this one without a flag to reset.
 */
#include "VXCtrl/Controls/VXButtonRadioView.h"

#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/Render/VXDC.h"

VXButtonRadioView::VXButtonRadioView(VXUIBase* parent, INotify* notify, VXRadioGroup* group)
    : VXButtonTextView(parent, notify), m_group(group) {}

bool VXButtonRadioView::isChecked() const { return m_group && m_group->selected() == this; }

void VXButtonRadioView::onClicked() {
    // Selecting comes before the base click handling, which therefore runs with the group already
    // informed.
    if (m_group) m_group->select(this);
    VXButtonView::onClicked();
}

VXColor VXButtonRadioView::getTextColor(const ButtonStyle& s) {
    // The pressed colour marks the checked button only if the style sets one; otherwise it looks
    // like the others.
    if (isChecked() && !s.textPressed.isNone()) return s.textPressed;
    return VXButtonTextView::getTextColor(s);
}

VXColor VXButtonRadioView::getFrameColor(const ButtonStyle& s) {
    if (isChecked() && !s.framePressed.isNone()) return s.framePressed;
    return VXButtonTextView::getFrameColor(s);
}

void VXButtonRadioCircleView::drawBk(VXDC& dc, VXColor background, RECT& textRect) {
    drawPlainBk(dc, background);
    const RECT r = getRect();
    const int h = rectHeight(r);
    const int c = static_cast<int>(h * 0.618);
    // A height of 30 gives c = 18 and inset 6, so the circle ends at 24.
    const int inset = (h - c) / 2;
    const RECT circle{r.left + inset, r.top + inset, r.left + inset + c, r.top + inset + c};
    dc.drawEllipse(circle, isChecked(), isUnderMouse());
    textRect.left = circle.right + static_cast<int>(4 * scaleX());
}

SIZE VXButtonRadioCircleView::getSize(int32_t width, int32_t height) {
    SIZE s = VXButtonTextView::getSize(width, height);
    const int h = height ? height : rectHeight(getRect());
    const int c = static_cast<int>(h * 0.618);
    // Must match the text offset in drawBk, or the text loses room: 4 + 6 + 18 = 28 at height 30
    // and scale 1.
    s.cx += static_cast<int>(4 * scaleX()) + (h - c) / 2 + c;
    return s;
}
