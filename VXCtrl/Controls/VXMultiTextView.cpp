/*
 * Splits a text into lines that point into the caller's string and paints those from the first
 * visible line down to the bottom of the text area. The base view asks virtual getters for the
 * area, first line and pixel offsets, and the scrolling form answers them from its two bars. There
 * setText measures the widest line and then lays out the bars, and a scroll only needs a repaint
 * because the positions are read while painting.
 */
#include "VXCtrl/Controls/VXMultiTextView.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

VXMultiTextView::VXMultiTextView(VXUIBase* parent) : VXUIBase(parent) {
    VXUITheme* theme = getCurrentTheme();
    if (!VX_ASSERT(theme)) return;
    m_textStyle = &theme->textView;
    setStyle(m_textStyle);
}

// Widths are measured in setText with the style held at that moment, so set the style before the
// text.
void VXMultiTextView::setTextStyle(const TextStyle* style) {
    m_textStyle = style;
    setStyle(style);
}

int VXMultiTextView::dpi() const { return getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96; }

int32_t VXMultiTextView::lineHeight() const {
    if (!m_textStyle) return 0;
    return m_textStyle->font.getFont(dpi())->getCJKCharSize().cy;
}

int32_t VXMultiTextView::setText(const wchar_t* text) {
    m_lines.clear();
    int32_t widest = 0;
    if (text) {
        const VXFontRes* font = m_textStyle ? m_textStyle->font.getFont(dpi()) : nullptr;
        auto add = [&](const wchar_t* from, const wchar_t* to) {
            const int32_t length = static_cast<int32_t>(to - from);
            // Empty lines are stored too, since they take up height: "a\n\nb\n" gives the three
            // lines "a", "" and "b".
            m_lines.push_back({from, length});
            if (font && length > 0) widest = std::max<int32_t>(widest, font->getTextSize(from, length).cx);
        };
        const wchar_t* start = text;
        const wchar_t* p = text;
        for (; *p; ++p) {
            if (*p != L'\n') continue;
            add(start, p);
            start = p + 1;
        }
        // The part after the last line feed is a line only when it holds something.
        if (p != start) add(start, p);
    }
    if (isVisible()) repaint();
    return widest;
}

void VXMultiTextView::onPaint(VXDC& dc, const RECT&) {
    if (!m_textStyle) return;
    dc.fillRectA(getRect(), isDisabled() ? m_textStyle->bkDisabled : m_textStyle->background);
    const VXFontRes* oldFont = dc.selectFont(m_textStyle->font.getFont(dpi()));
    const int32_t h = lineHeight();
    RECT rect = getTextRect();
    const RECT old = dc.getClipRect();
    dc.setClip(intersectRect(old, rect));
    // Only top and left move, by the scrolled-off part of the first line and the horizontal
    // scroll; bottom stays put as the limit of the loop below.
    rect.top -= getOffsetY();
    rect.left -= getOffsetX();
    const size_t first = static_cast<size_t>(std::max(getFirstLine(), 0));
    if (first < m_lines.size()) {
        const VXColor oldColour = dc.setTextColor(m_textStyle->text);
        for (size_t i = first; i < m_lines.size() && rect.top < rect.bottom; ++i) {
            const Line& line = m_lines[i];
            if (line.length > 0) {
                RECT r = rect;
                dc.drawTextW(line.text, line.length, &r, DT_NOPREFIX | DT_SINGLELINE);
            }
            // At least one pixel per line, so the loop still advances when the line height is 0.
            rect.top += std::max(h, 1);
        }
        dc.setTextColor(oldColour);
    } else if (!m_lines.empty()) {
        VX_ASSERT_FAIL();
    }
    dc.setClip(old);
    dc.selectFont(oldFont);
}

// Both bars start hidden, and a hidden bar makes the getters answer 0, so the text shows from its
// start until a layout finds a bar necessary.
VXMultiTextViewScroll::VXMultiTextViewScroll(VXUIBase* parent)
    : VXMultiTextView(parent), m_vert(this, this), m_horz(this, this) {
    m_vert.hide();
    m_horz.hide();
}

int32_t VXMultiTextViewScroll::barThickness() const {
    return static_cast<int32_t>(14 * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

int32_t VXMultiTextViewScroll::setText(const wchar_t* text) {
    // The layout reads both the new line count and m_textWidth, so it has to come after the split.
    m_textWidth = VXMultiTextView::setText(text);
    layoutScrollBars();
    return m_textWidth;
}

void VXMultiTextViewScroll::layoutScrollBars() {
    const RECT c = getRect();
    if (rectWidth(c) <= 2 * barThickness() || rectHeight(c) <= 2 * barThickness()) {
        // Not placed yet (or too small for a bar): nothing to lay out.
        m_vert.setPos(0), m_vert.hide();
        m_horz.setPos(0), m_horz.hide();
        return;
    }
    const int32_t total = lineHeight() * static_cast<int32_t>(lines().size());
    const int32_t g = barThickness();
    int32_t w = rectWidth(c);
    int32_t h = rectHeight(c);
    // Each bar takes room from the other direction. In a 100 x 100 area with g = 14, a text 95
    // high and 120 wide fits vertically at first, but the horizontal bar cuts h to 86 and then the
    // vertical bar is needed as well.
    bool needV = h < total;
    if (needV) w -= g;
    const bool needH = w < m_textWidth;
    if (needH) {
        h -= g;
        // The horizontal bar can make the text overflow vertically too.
        if (!needV && h < total) needV = true;
    }
    if (needV) {
        // When both bars show, each stops short of the bottom right corner so that they don't
        // overlap.
        m_vert.setRect(RECT{c.right - g, c.top, c.right, c.bottom - (needH ? g : 0)});
        m_vert.show();
        m_vert.setRange(total, h);
    } else {
        m_vert.setPos(0);
        m_vert.hide();
    }
    if (needH) {
        m_horz.setRect(RECT{c.left, c.bottom - g, c.right - (needV ? g : 0), c.bottom});
        m_horz.show();
        // w was not narrowed if the vertical bar became necessary only because of the horizontal
        // one, so the visible width is worked out again here: 100 - 14 = 86 in the example above.
        m_horz.setRange(m_textWidth, needV ? rectWidth(c) - g : w);
    } else {
        m_horz.setPos(0);
        m_horz.hide();
    }
}

RECT VXMultiTextViewScroll::getTextRect() {
    RECT r = getRect();
    if (!m_vert.isHidden()) r.right -= barThickness();
    if (!m_horz.isHidden()) r.bottom -= barThickness();
    return r;
}

int32_t VXMultiTextViewScroll::getFirstLine() {
    const int32_t h = lineHeight();
    return m_vert.isHidden() || h <= 0 ? 0 : m_vert.pos() / h;
}

int32_t VXMultiTextViewScroll::getOffsetY() {
    const int32_t h = lineHeight();
    return m_vert.isHidden() || h <= 0 ? 0 : m_vert.pos() % h;
}

int32_t VXMultiTextViewScroll::getOffsetX() { return m_horz.isHidden() ? 0 : m_horz.pos(); }

void VXMultiTextViewScroll::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    // The wheel scrolls vertically only; other mouse codes are ignored here.
    if (code == WndMsg::MouseWheel && !m_vert.isHidden()) m_vert.onMouse(code, pt, info);
}

void VXMultiTextViewScroll::onScrollChanged(VXScrollBarBase*, int32_t) {
    if (isVisible()) repaint();
}
