/*
 * Paints the captions and runs the dragging that moves or resizes columns. Painting and
 * hit-testing walk alike from the first visible column, which starts the head offset outside the
 * strip, adding up pixel widths. A press picks the column and the kind of drag, moves act on it,
 * and the release stores the result and clears the state. Widths are stored in 96-DPI units, while
 * the mouse works in pixels.
 */
#include "VXCtrl/List/VXHeaderCtrlBase.h"

#include <algorithm>
#include <cstdlib>

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXGDIMgr.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

// The style pointer is taken once, here; without a theme m_style is not set by this constructor,
// and the code below tests it before use.
VXHeaderCtrlBase::VXHeaderCtrlBase(VXUIBase* host) : m_host(host) {
    if (auto cursor = VXCursorCache::getInstance().getCursor(IDC_SIZEWE)) m_sizeCursor = *cursor;
    if (VXUITheme* theme = getCurrentTheme()) m_style = &theme->header;
}

float VXHeaderCtrlBase::headScale() const {
    VXWnd* wnd = m_host ? m_host->getWnd() : nullptr;
    return wnd ? wnd->getScaleX() : 1.0f;
}

// Fractions are dropped per column: 75 units at a scale of 1.25 are 93.75, so 93 pixels.
int32_t VXHeaderCtrlBase::colWidthPx(int32_t col) { return static_cast<int32_t>(getColWidth(col) * headScale()); }

// Measures from the left edge kept at the press, applies the minimum in pixels, then goes back to
// units: with the edge at 100 and x at 225, 125 pixels at a scale of 1.25 are 100 units, if the
// minimum is no larger.
int32_t VXHeaderCtrlBase::resizeWidthAt(int32_t x) {
    return static_cast<int32_t>(std::max(x - m_anchorX, kMinColPx) / headScale());
}

// Also draws the divider, so drawItems calls it even for a column whose caption is floating. At
// scale 1 a caption from 0 to 100 gives text from 4 to 96, or to 95 with a divider.
RECT VXHeaderCtrlBase::getItemTextRect(VXDC& dc, int32_t, const RECT& captionRect, bool) {
    const int32_t inset = static_cast<int32_t>(4 * headScale());
    RECT r{captionRect.left + inset, captionRect.top, captionRect.right - inset, captionRect.bottom};
    if (m_style && !m_style->c4.isNone()) {
        dc.drawLine(captionRect.right - 1, captionRect.top, captionRect.right - 1, captionRect.bottom, m_style->c4);
        r.right -= 1;
    }
    return r;
}

void VXHeaderCtrlBase::calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont&) {
    // Only a data layer knows how wide its captions are; this keeps the stored widths.
    VX_ASSERT_FAIL();
    for (int32_t i = 0, n = getColCount(); i < n; ++i) {
        const int32_t w = getColWidth(i);
        if (static_cast<size_t>(i) < widths.size()) {
            widths[i] = std::max(widths[i], w);
        } else {
            VX_ASSERT_FAIL();
            widths.push_back(w);
        }
    }
}

void VXHeaderCtrlBase::calcHeadContentMaxWidths(std::vector<int32_t>& widths) {
    static const VXFont kNone;
    calcHeadContentMaxWidths(widths, m_style ? m_style->font : kNone);
}

void VXHeaderCtrlBase::restoreHeaders() { VX_ASSERT_FAIL(); }

void VXHeaderCtrlBase::drawItems(VXDC& dc, const RECT& headRect, bool mirrored, bool drawDragged) {
    if (!m_style) return;
    RECT rect = headRect;
    if (!m_style->background.isNone()) dc.fillRectA(rect, m_style->background);
    VXWnd* wnd = m_host ? m_host->getWnd() : nullptr;
    const int dpi = wnd ? static_cast<int>(wnd->getDpiX()) : 96;
    const VXFontRes* oldFont = dc.selectFont(m_style->font.getFont(dpi));
    // The captions in the style's own colour, not in whatever text colour the
    // last painting left (a focused row's, a disabled button's).
    const VXColor oldText = dc.setTextColor(m_style->c2);
    if (!m_style->c5.isNone()) {
        dc.drawLine(rect.left, rect.bottom - 1, rect.right, rect.bottom - 1, m_style->c4);
        rect.bottom -= 1;
    }
    // A press alone does not lift the caption; it floats once the drag has passed its threshold.
    // It is then skipped in the walk and drawn last, over the others.
    const bool floating = drawDragged && m_dragState == Moving && m_moved && m_dragCol >= 0;
    const int32_t n = getColCount();
    if (!mirrored) {
        int32_t x = rect.left - getHeadOffsetX();
        for (int32_t c = getFirstVisibleCol(); c < n && x < rect.right; ++c) {
            const RECT cap{x, rect.top, x + colWidthPx(c), rect.bottom};
            const RECT text = getItemTextRect(dc, c, cap, false);
            if (!(floating && c == m_dragCol)) drawHead(dc, c, text);
            x = cap.right;
        }
    } else {
        int32_t x = rect.right + getHeadOffsetX();
        for (int32_t c = getFirstVisibleCol(); c < n && x > rect.left; ++c) {
            const RECT cap{x - colWidthPx(c), rect.top, x, rect.bottom};
            const RECT text = getItemTextRect(dc, c, cap, true);
            if (!(floating && c == m_dragCol)) drawHead(dc, c, text);
            x = cap.left;
        }
    }
    // The column count is tested again because it may have shrunk since the press. Painting gets
    // no mouse point, so the cursor is asked for and turned into window coordinates.
    if (floating && m_dragCol < n) {
        POINT cursor{};
        if (wnd && UIPlatform::get().getCursorPos(&cursor)) UIPlatform::get().screenToClient(wnd->getHWND(), &cursor);
        const int32_t w = colWidthPx(m_dragCol);
        // Keeps the caption under the same spot of the pointer: a column at 100 pressed at 130 has
        // a grab of 30, so a cursor at 250 puts its left edge at 220.
        const int32_t left = mirrored ? m_grabX + cursor.x - w : cursor.x - m_grabX;
        const RECT cap{left, rect.top, left + w, rect.bottom};
        if (!m_style->c1.isNone()) dc.fillRectA(cap, m_style->c1);
        drawHead(dc, m_dragCol, getItemTextRect(dc, m_dragCol, cap, mirrored));
    }
    dc.setTextColor(oldText);
    dc.selectFont(oldFont);
}

HCURSOR VXHeaderCtrlBase::getHeadCursor(const RECT& headRect, POINT pt) {
    if (m_dragState == Resizing) return m_sizeCursor;
    if (m_dragState == Moving) return nullptr;
    const int32_t s = static_cast<int32_t>(2 * headScale());
    int32_t x = headRect.left - getHeadOffsetX();
    for (int32_t c = getFirstVisibleCol(), n = getColCount(); c < n && x < headRect.right; ++c) {
        x += colWidthPx(c);
        // x is now the column's right edge; the divider answers within 2 scaled units on both
        // sides.
        if (std::abs(pt.x - x) <= s) return m_sizeCursor;
    }
    return nullptr;
}

void VXHeaderCtrlBase::onHeadMouse(uint32_t code, const RECT& headRect, POINT pt, MouseInfo* info) {
    const int32_t n = getColCount();
    int32_t x = headRect.left - getHeadOffsetX();
    for (int32_t c = getFirstVisibleCol(); c < n; ++c) {
        const int32_t w = colWidthPx(c);
        if (pt.x >= x && pt.x < x + w) {
            // The column hears the event before the drag code below, so on a release the drag
            // state is still intact.
            onHeadItemMouse(c, RECT{x, headRect.top, x + w, headRect.bottom}, code, pt, info);
            break;
        }
        x += w;
    }
    switch (code) {
    case WndMsg::LButtonDown:
    // The second press of a double click comes as this code instead of a button down, and it must
    // be able to start a drag too.
    case WndMsg::LButtonDblClk: pressAt(headRect, pt); break;
    case WndMsg::MouseMove: dragMove(headRect, pt); break;
    case WndMsg::LButtonUp:
        // The columns were already reordered by dragMove; only the repaint and the saving remain.
        if (m_dragState == Moving) {
            m_host->repaint();
            // Column order and widths are saved with the window layout.
            if (m_moved) IMainWndNotify::layoutChanged();
        } else if (m_dragState == Resizing && m_dragCol >= 0) {
            setColWidth(m_dragCol, resizeWidthAt(pt.x));
            IMainWndNotify::layoutChanged();
        }
        endDrag();
        break;
    default: break;
    }
}

void VXHeaderCtrlBase::pressAt(const RECT& headRect, POINT pt) {
    const float scale = headScale();
    const int32_t s = static_cast<int32_t>(2 * scale);
    int32_t x = headRect.left - getHeadOffsetX();
    m_dragCol = -1;
    if (pt.x >= x) {
        for (int32_t c = getFirstVisibleCol(), n = getColCount(); c < n; ++c) {
            const int32_t w = colWidthPx(c);
            // The strip around a divider belongs to the column on its left. At scale 1, for a
            // column from 0 to 100, a press at 97 moves it, 98 to 102 resizes it, and 103 falls to
            // the next column.
            if (pt.x <= x + w + s) {
                m_dragCol = c;
                m_dragState = pt.x < x + w - s ? Moving : Resizing;
                m_anchorX = x;
                break;
            }
            x += w;
        }
    }
    m_widthsAtPress.clear();
    // Taken from column 0, not from the first visible one, so that dragMove can index it by
    // column.
    for (int32_t c = 0, n = getColCount(); c < n; ++c) m_widthsAtPress.push_back(colWidthPx(c));
    m_grabX = pt.x - m_anchorX;
}

void VXHeaderCtrlBase::dragMove(const RECT& headRect, POINT pt) {
    if (m_dragCol < 0) return;
    if (m_dragState == Moving) {
        if (!m_moved) {
            // The difference is the distance from the press, 10 pixels at a scale of 2. Once
            // passed, m_moved stays set even if the mouse comes back.
            if (std::abs(pt.x - m_grabX - m_anchorX) < 5 * headScale()) return;
            m_moved = true;
        }
        int32_t x = headRect.left - getHeadOffsetX();
        int32_t target = -1;
        // Targets are sought in the widths kept at the press, so the slots stand still while
        // columns swap. With widths 50 and 200, dragging the first to 60 swaps them; live widths
        // would then put 60 in slot 0 and swap them back on the next move.
        for (int32_t c = getFirstVisibleCol(), n = static_cast<int32_t>(m_widthsAtPress.size()); c < n; ++c) {
            if (pt.x >= x && pt.x < x + m_widthsAtPress[c]) {
                target = c;
                break;
            }
            x += m_widthsAtPress[c];
        }
        if (target >= 0 && target != m_dragCol && canMoveCol(m_dragCol, target)) {
            const int32_t from = m_dragCol;
            // Set before moveCol, so whatever that call sets off already finds the dragged column
            // at its new place.
            m_dragCol = target;
            moveCol(from, target);
        }
        m_host->repaint();
    } else if (m_dragState == Resizing) {
        const int32_t w = resizeWidthAt(pt.x);
        // Reported only when the width in units changes; the final width is set on release.
        if (w != getColWidth(m_dragCol)) onColResizing(m_dragCol, w);
        m_host->repaint();
    }
}

void VXHeaderCtrlBase::endDrag() {
    m_moved = false;
    m_dragState = Idle;
    m_grabX = 0;
    // With no column, dragMove returns at once until the next press.
    m_dragCol = -1;
    m_anchorX = -1;
    m_widthsAtPress.clear();
}
