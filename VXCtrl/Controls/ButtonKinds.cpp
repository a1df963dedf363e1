/*
 * Paints text, check, radio, image and close buttons and the key caps, and sizes those with a mark
 * beside their text. The text kinds override the drawBk and drawText steps, and a drawBk that puts
 * a mark on the left moves textRect.left past it, so that the text starts behind the mark. The
 * getSize overrides add the room this takes, so mark and size formulas have to change together.
 * Radio buttons hold no checked flag but ask their group, whereas the check boxes read m_checked.
 */
#include "VXCtrl/Controls/ButtonKinds.h"

#include <algorithm>

#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/VXWnd.h"

namespace {
constexpr int kCorner = 9;  // corner ellipse of rounded buttons, not scaled
}

void ButtonBorderRadiusView::drawBk(VXDC& dc, VXColor background, RECT&) {
    const RECT r = getRect();
    // A background with zero alpha is skipped, but the frame is drawn in either case.
    if (background.a != 0) dc.drawRoundRect(r, kCorner, kCorner, VXBrush{background});
    VXColor frame = m_btnStyle ? getFrameColor(*m_btnStyle) : VXColor();
    dc.drawRoundFrame(r, kCorner, kCorner, VXPen{frame, 1.0f});
}

void VXButtonLink::drawText(VXDC& dc, const wchar_t* text, const RECT& rect) {
    VXButtonTextView::drawText(dc, text, rect);
    // Measured with the format the text was drawn with, so the line sits on the bottom row of the
    // text itself and not of the view.
    RECT t = dc.textRect(text, rect, getTextFormat());
    if (m_btnStyle) dc.drawLine(t.left, t.bottom - 1, t.right, t.bottom - 1, getTextColor(*m_btnStyle));
}

void VXCheckBoxView::drawBk(VXDC& dc, VXColor background, RECT& textRect) {
    drawPlainBk(dc, background);
    const RECT r = getRect();
    // In a view 20 high the box is 12 wide and starts 4 below the top; at scale 1 the text then
    // begins 16 from the left edge.
    const int b = static_cast<int>(rectHeight(r) * 0.618);
    const int top = r.top + (rectHeight(r) - b) / 2;
    const RECT box{r.left, top, r.left + b, top + b};
    VXColor indicator;
    if (m_btnStyle) {
        // Disabled is tested first, so a disabled box shows no hover colour under the mouse.
        indicator = isDisabled()     ? m_btnStyle->indicatorDisabled
                    : isUnderMouse() ? m_btnStyle->indicatorHot
                                     : m_btnStyle->indicator;
    }
    dc.drawCheckBox(box, m_checked, indicator);
    textRect.left = box.right + static_cast<int>(4 * scaleX());
}

SIZE VXCheckBoxView::getSize(int32_t width, int32_t height) {
    SIZE s = VXButtonTextView::getSize(width, height);
    // Reserves a full square of the height for box and gap: at height 20 and scale 1 they need 16,
    // which leaves 4 spare.
    s.cx += s.cy;
    return s;
}

VXButtonRadioView::VXButtonRadioView(VXUIBase* parent, INotify* notify, VXRadioGroup* group)
    : VXButtonTextView(parent, notify), m_group(group) {}

// Without a group the button never counts as checked.
bool VXButtonRadioView::isChecked() const { return m_group && m_group->selected() == this; }

void VXButtonRadioView::onClicked() {
    // The group is told first, so whatever the base click handling sets off comes after the
    // selection call.
    if (m_group) m_group->select(this);
    VXButtonView::onClicked();
}

VXColor VXButtonRadioView::getTextColor(const ButtonStyle& s) {
    // Being checked goes before the state colours of the base, for a disabled button too; an unset
    // pressed colour falls through to them.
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
    // Equal distance at left, top and bottom: h = 20 gives c = 12 and inset 4, so the circle spans
    // 4 to 16 and the text starts at 20 at scale 1.
    const int inset = (h - c) / 2;
    const RECT circle{r.left + inset, r.top + inset, r.left + inset + c, r.top + inset + c};
    dc.drawEllipse(circle, isChecked(), isUnderMouse());
    textRect.left = circle.right + static_cast<int>(4 * scaleX());
}

SIZE VXButtonRadioCircleView::getSize(int32_t width, int32_t height) {
    SIZE s = VXButtonTextView::getSize(width, height);
    // A height of 0 means the view's present height. For 20 the width grows by 4 + 4 + 12 = 20,
    // just where drawBk lets the text start.
    const int h = height ? height : rectHeight(getRect());
    const int c = static_cast<int>(h * 0.618);
    s.cx += static_cast<int>(4 * scaleX()) + (h - c) / 2 + c;
    return s;
}

namespace {
void drawCentred(VXDC& dc, const VXBitmap& image, const RECT& r, int w, int h) {
    // Uses the size passed in, not the image's own, so one helper serves natural and scaled
    // drawing.
    const int x = r.left + (rectWidth(r) - w) / 2, y = r.top + (rectHeight(r) - h) / 2;
    dc.drawBitmap(&image, RECT{x, y, x + w, y + h});
}
}  // namespace

void ButtonImage::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    if (m_image) drawCentred(dc, *m_image, getRect(), m_image->getWidth(), m_image->getHeight());
}

void ButtonIcon::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    if (!m_image) return;
    const float sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    // Fractions of a pixel are cut off: 17 pixels at scale 1.25 become 21.
    drawCentred(dc, *m_image, getRect(), static_cast<int>(m_image->getWidth() * scaleX()),
                static_cast<int>(m_image->getHeight() * sy));
}

void ButtonImageMultiState::onPaint(VXDC& dc, const RECT&) {
    // The base painting is not called, so see-through parts of the strip show what was drawn
    // beneath the button.
    if (m_image) dc.drawBitmapState(m_image.get(), getRect(), widgetState());
}

void VXCheckBoxIconViewMultiState::setImages(std::shared_ptr<VXBitmapMultiState> checked,
                                             std::shared_ptr<VXBitmapMultiState> unchecked) {
    // Takes over both references, either of which may be empty; the choice between them is made at
    // each paint.
    m_checkedImage = std::move(checked);
    m_uncheckedImage = std::move(unchecked);
}

void VXCheckBoxIconViewMultiState::onPaint(VXDC& dc, const RECT&) {
    const auto& image = m_checked ? m_checkedImage : m_uncheckedImage;
    if (image) dc.drawBitmapState(image.get(), getRect(), widgetState());
}

void ButtonClose::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    if (!m_btnStyle) return;
    const RECT r = getRect();
    const int l = static_cast<int>(std::min(rectWidth(r), rectHeight(r)) * 0.382);
    const int left = r.left + (rectWidth(r) - l) / 2, top = r.top + (rectHeight(r) - l) / 2;
    const int right = left + l, bottom = top + l;
    // A press keeps the pressed colour even after the mouse has left the button.
    const VXColor c = isUnderMouse() || m_pressed ? m_btnStyle->indicatorPressed : m_btnStyle->indicator;
    dc.drawLine(left, top, right, bottom, c);
    dc.drawLine(left, bottom - 1, right, top - 1, c);
}

void drawKeyCap(VXDC& dc, const RECT& rect, const ButtonStyle& s, const VXPen& pen, int state,
                const wchar_t* text, int dpi) {
    // Any state other than 1, 2 or 3 gives the normal look; state 3 changes the background but
    // keeps the normal text colour.
    const VXColor bk = state == 1 ? s.bkDisabled : state == 2 ? s.bkPressed : state == 3 ? s.bkHot : s.background;
    const VXColor fg = state == 1 ? s.textDisabled : state == 2 ? s.textPressed : s.text;
    if (bk.a != 0) dc.drawRoundRect(rect, 9, 9, VXBrush{bk});
    dc.drawRoundFrame(rect, 9, 9, pen);
    if (!text || !*text) return;
    const VXColor oldColour = dc.setTextColor(fg);
    const VXFontRes* old = dc.selectFont(s.font.getFont(dpi));
    // Drawing gets a copy because the call takes a modifiable rectangle and rect is the caller's.
    RECT r = rect;
    dc.drawTextW(text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.selectFont(old);
    dc.setTextColor(oldColour);
}
