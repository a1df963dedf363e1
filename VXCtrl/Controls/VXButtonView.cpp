/*
 * Turns mouse and keyboard events into one click callback and paints the button in colours chosen
 * by its state. onMouse sets and clears m_pressed, and chooseColour and widgetState read it
 * together with the disabled, hover or focus state. The text kind paints its background first,
 * then its text inside the rect that drawBk may have changed. The style comes from the theme at
 * construction, and without one onPaint draws nothing.
 */
#include "VXCtrl/Controls/VXButtonView.h"

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"

VXButtonView::VXButtonView(VXUIBase* parent, INotify* notify) : VXUIBase(parent), m_notify(notify) {
    if (VXUITheme* theme = getCurrentTheme()) setButtonStyle(&theme->button);
}

void VXButtonView::setButtonStyle(const ButtonStyle* style) {
    m_btnStyle = style;
    setStyle(style);
}

bool VXButtonView::isUnderMouse() const { return VXAppBase::getHoverView() == this; }

bool VXButtonView::isHot() const { return isUnderMouse() || isFocus(); }

// The first match wins, so a disabled button reports 1 even while pressed. Focus is not counted
// here, although isHot counts it: a focused button away from the mouse gives 0.
int VXButtonView::widgetState() const {
    if (isDisabled()) return 1;
    if (m_pressed) return 2;
    if (isUnderMouse()) return 3;
    return 0;
}

int VXButtonView::dpi() const { return getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96; }

float VXButtonView::scaleX() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }

void VXButtonView::onPressed() {
    m_pressed = true;
    repaint();
}

void VXButtonView::onClicked() {
    if (m_notify) m_notify->onButtonClicked(this);
}

VXColor VXButtonView::chooseColour(VXColor normal, VXColor hot, VXColor pressed,
                                   VXColor disabled) const {
    // A state without a colour of its own falls through to the next test: a pressed button with no
    // pressed colour takes the hot one when isHot holds, else the normal one.
    if (isDisabled() && !disabled.isNone()) return disabled;
    if (m_pressed && !pressed.isNone()) return pressed;
    if (isHot()) return hot.isNone() ? normal : hot;
    return normal;
}

VXColor VXButtonView::getBkColor(const ButtonStyle& s) {
    return chooseColour(s.background, s.bkHot, s.bkPressed, s.bkDisabled);
}

VXColor VXButtonView::getTextColor(const ButtonStyle& s) {
    return chooseColour(s.text, s.textHot, s.textPressed, s.textDisabled);
}

VXColor VXButtonView::getFrameColor(const ButtonStyle& s) {
    return chooseColour(s.frame, s.frameHot, s.framePressed, s.frameDisabled);
}

void VXButtonView::onPaint(VXDC& dc, const RECT&) {
    if (!m_btnStyle) return;
    VXColor bk = getBkColor(*m_btnStyle);
    if (bk.a != 0) dc.clear(bk);
}

// With the press dropped, a later button-up finds m_pressed false and does not click.
void VXButtonView::onVisibleChanged(bool) { m_pressed = false; }

void VXButtonView::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    switch (code) {
        case WndMsg::LButtonDown:
        // A quick second press can arrive as a double-click message in place of a button-down, so
        // it must start a press too, or its release would not click.
        case WndMsg::LButtonDblClk: onPressed(); break;
        case WndMsg::LButtonUp:
            if (!m_pressed) break;
            if (::ptInRect(getRect(), pt)) onClicked();
            // The click handler may have cleared it already.
            if (m_pressed) {
                m_pressed = false;
                repaint();
            }
            break;
        case WndMsg::MouseEnter: repaint(); break;
        case WndMsg::MouseLeave:
            m_pressed = false;
            repaint();
            break;
        default: break;
    }
}

void VXButtonView::onKeyboard(uint32_t code, uint32_t key, KeyInfo*) {
    if (code == WndMsg::KeyDown && key == VK_RETURN) {
        // Return clicks at once without going through m_pressed; the focus is given up only after
        // the listener has been called.
        onClicked();
        if (getWnd()) killFocus();
    }
}

// ---------------------------------------------------------------------------------------
// Text buttons

void VXButtonTextView::drawPlainBk(VXDC& dc, VXColor background) {
    if (background.a != 0) dc.clear(background);
    if (!m_btnStyle) return;
    VXColor frame = getFrameColor(*m_btnStyle);
    if (!frame.isNone()) dc.drawRect(getRect(), frame);
}

void VXButtonTextView::drawBk(VXDC& dc, VXColor background, RECT&) { drawPlainBk(dc, background); }

void VXButtonTextView::drawText(VXDC& dc, const wchar_t* text, const RECT& rect) {
    RECT r = rect;
    dc.drawTextW(text, -1, &r, getTextFormat());
}

const wchar_t* VXButtonTextView::getText(wchar_t* buffer, size_t capacity) {
    if (buffer && capacity) buffer[0] = 0;
    return buffer;
}

void VXButtonTextView::onPaint(VXDC& dc, const RECT&) {
    if (!m_btnStyle) return;
    VXColor bk = getBkColor(*m_btnStyle);
    RECT rect = getRect();
    // drawBk takes the rect by reference and may move its edges, so it has to run before drawText
    // uses the rect.
    drawBk(dc, bk, rect);
    wchar_t buffer[256];
    const wchar_t* text = getText(buffer, 256);
    if (!text || !*text) return;
    VXColor oldColour = dc.setTextColor(getTextColor(*m_btnStyle));
    // The description is in the theme; the created font is shared by the cache.
    const VXFontRes* old = dc.selectFont(m_btnStyle->font.getFont(dpi()));
    drawText(dc, text, rect);
    dc.selectFont(old);
    dc.setTextColor(oldColour);
}

SIZE VXButtonTextView::getSize(int32_t width, int32_t height) {
    SIZE size{0, 0};
    wchar_t buffer[256];
    const wchar_t* text = getText(buffer, 256);
    if (m_btnStyle && text && *text)
        size = m_btnStyle->font.getFont(dpi())->getTextSize(text);
    if (width) size.cx = width;
    if (height) size.cy = height;
    return size;
}
