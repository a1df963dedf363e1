/*
 * Lays the titles out left to right from getTitleWidth, which sizing, painting and hit testing
 * share so that they line up. onMouse drives two pieces of state, the current title and whether
 * the bar is open, and onPaint picks its colours from them. Each mouse event first brings the open
 * flag in line with the drop-down window, then applies the press, then the title change, and last
 * shows, moves or closes the drop-down.
 */
#include "VXCtrl/Menu/VXMenuBarView.h"

#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

VXMenuBarView::VXMenuBarView(VXUIBase* parent, std::unique_ptr<Menu> dropDown)
    : VXUIBase(parent), m_dropDown(std::move(dropDown)) {
    if (VXUITheme* theme = getCurrentTheme()) {
        m_barStyle = &theme->menuBar;
        setStyle(&theme->menuBar);
    }
}

VXFontRes* VXMenuBarView::barFont() {
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    return m_barStyle ? m_barStyle->font.getFont(dpi) : nullptr;
}

int32_t VXMenuBarView::getTitleWidth(int32_t index) {
    const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
    VXFontRes* font = barFont();
    const int32_t cjk = font ? font->getCJKCharSize().cx : 0;
    // Counts each character as a full CJK cell and adds a scaled margin on both sides: 2
    // characters of 16 pixels at scale 1.5 give 32 + 2 * 12 = 56.
    return cjk * getTitleLength(index) + 2 * static_cast<int32_t>(8 * s);
}

int32_t VXMenuBarView::titleAt(POINT pt, RECT* rect) {
    const RECT r = getRect();
    const int32_t n = getTitleCount();
    if (!::ptInRect(r, pt) || n <= 0) return -1;
    int32_t x = r.left;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t w = getTitleWidth(i);
        // The last title takes everything right of its left edge.
        if (pt.x < x + w || i == n - 1) {
            // The span reaches the bar's right edge for the last title only: with two 50-pixel
            // titles in a bar from 0 to 300, the second is hit from 50 to 300, though onPaint
            // fills just 50 to 100.
            if (rect) *rect = RECT{x, r.top, i == n - 1 ? std::max(x + w, r.right) : x + w, r.bottom};
            return pt.x >= x ? i : -1;
        }
        x += w;
    }
    return -1;
}

SIZE VXMenuBarView::getSize(int32_t, int32_t) {
    int32_t w = 0;
    for (int32_t i = 0, n = getTitleCount(); i < n; ++i) w += getTitleWidth(i);
    VXFontRes* font = barFont();
    return SIZE{w, font ? font->getCJKCharSize().cy : 0};
}

void VXMenuBarView::onPaint(VXDC& dc, const RECT&) {
    if (!m_barStyle) return;
    const RECT r = getRect();
    if (!m_barStyle->background.isNone()) dc.fillRectA(r, m_barStyle->background);
    const VXFontRes* oldFont = dc.selectFont(barFont());
    const VXColor oldColour = dc.getTextColor();
    int32_t x = r.left;
    for (int32_t i = 0, n = getTitleCount(); i < n; ++i) {
        const int32_t w = getTitleWidth(i);
        RECT title{x, r.top, x + w, r.bottom};
        // Advances before the empty-text check below, so a title without text still keeps its room
        // and the later ones stay where titleAt finds them.
        x += w;
        wchar_t buffer[64] = {};
        const wchar_t* text = getTitle(i, buffer, 64);
        if (!text || !*text) continue;
        VXColor bk = m_barStyle->background, fg = m_barStyle->text;
        if (isDisabled()) {
            bk = m_barStyle->disabledBackground;
            fg = m_barStyle->disabledText;
        } else if (i == m_current && m_open) {
            bk = m_barStyle->openBackground;
            fg = m_barStyle->openText;
        } else if (i == m_current) {
            bk = m_barStyle->curBackground;
        }
        if (bk.a != 0) dc.fillRectA(title, bk);
        dc.setTextColor(fg);
        dc.drawTextW(text, -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.setTextColor(oldColour);
    dc.selectFont(oldFont);
}

bool VXMenuBarView::dropDownShown() {
    HWND h = m_dropDown->wnd().getHWND();
    return h && UIPlatform::get().isWindowVisible(h);
}

void VXMenuBarView::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    // The list closes itself on a picked row or a click elsewhere; the bar is
    // open only while it shows, or the next click would only close it and a
    // mere hover would open it.
    if (m_open && !dropDownShown()) m_open = false;
    RECT titleRect{};
    int32_t t = titleAt(pt, &titleRect);
    const bool press = code == WndMsg::LButtonDown;
    if (press && t != -1) m_open = !m_open;
    if (code == WndMsg::MouseLeave) t = -1;
    bool changed = false;
    // Moving off the titles clears the current one only while the bar is closed; while it is open,
    // the drop-down still belongs to that title and must keep it.
    if (t != m_current && (t != -1 || press || !m_open)) {
        m_current = t;
        // The drop-down learns its title before resetRows and the show or move below, so that its
        // rows are rebuilt from the new title's items.
        m_dropDown->onBarTitleChanged(t);
        changed = true;
    }
    if (m_open && (changed || press) && m_current != -1) {
        const RECT anchor = mapWndToScreen(titleRect);
        // A visible drop-down is moved under the new title instead of being shown again; a hidden
        // one is opened with the bar's window passed along.
        if (dropDownShown()) {
            m_dropDown->repaint();
            m_dropDown->resetRows();
            m_dropDown->wnd().moveRoundTopBottom(anchor, false);
        } else {
            m_dropDown->resetRows();
            m_dropDown->wnd().showRoundTopBottom(anchor, getWnd(), 0);
        }
    }
    // Reached when this press has just toggled the bar shut; a list that had already closed itself
    // needs no second close.
    if (press && !m_open && dropDownShown()) m_dropDown->wnd().postClose();
    if (changed || press) repaint();
}
