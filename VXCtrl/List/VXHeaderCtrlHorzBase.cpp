/*
 * Turns a horizontal pixel position into the first visible column plus the pixels of it hidden to
 * the left. Layout compares the total column width with the host's width to show or hide the bar.
 * Bar notifications and width changes both end in moveFirstVisibleColTo, which repaints the host
 * only when that pair changes.
 */
#include "VXCtrl/List/VXHeaderCtrlHorzBase.h"

VXHeaderCtrlHorzBase::VXHeaderCtrlHorzBase(VXUIBase* host) : VXHeaderCtrlBase(host), m_headBar(host, this) {
    m_headBar.hide();
}

int32_t VXHeaderCtrlHorzBase::getHeadScrollBarHeight() { return static_cast<int32_t>(14 * headScale()); }

void VXHeaderCtrlHorzBase::resetHeadScroll(bool relayout) {
    m_headOffsetX = 0;
    m_firstVisibleCol = 0;
    m_headBar.setPos(0);
    if (relayout) layoutHeadScrollBar();
}

void VXHeaderCtrlHorzBase::layoutHeadScrollBar() {
    const RECT r = host()->getRect();
    const int32_t total = totalColWidthPx();
    if (rectWidth(r) >= total) {
        m_headBar.setPos(0);
        m_headBar.hide();
        return;
    }
    m_headBar.setRect(RECT{r.left, r.bottom - getHeadScrollBarHeight(), r.right, r.bottom});
    m_headBar.show();
    m_headBar.setRange(total, rectWidth(r));
}

void VXHeaderCtrlHorzBase::updateHead() {
    layoutHeadScrollBar();
    host()->repaint();
}

void VXHeaderCtrlHorzBase::moveFirstVisibleColTo(int32_t p) {
    int32_t left = 0;
    for (int32_t c = 0, n = getColCount(); c < n; ++c) {
        const int32_t right = left + colWidthPx(c);
        // Strictly greater, so a position on a boundary picks the next column: with widths 100 and
        // 80, p = 130 gives column 1, offset 30, and p = 100 gives column 1, offset 0.
        if (right > p) {
            if (c != m_firstVisibleCol || p - left != m_headOffsetX) {
                m_firstVisibleCol = c;
                m_headOffsetX = p - left;
                host()->repaint();
            }
            break;
        }
        left = right;
    }
    m_headBar.layoutThumb();
}

void VXHeaderCtrlHorzBase::setColWidth(int32_t, int32_t) {
    const int32_t old = m_headBar.pos();
    layoutHeadScrollBar();
    const int32_t now = m_headBar.isHidden() ? 0 : m_headBar.pos();
    // The arguments are unused; widths are measured again, so the new one must already be stored.
    moveFirstVisibleColTo(now);
    // A resize drag in progress stays under the cursor.
    shiftAnchor(old - now);
}

void VXHeaderCtrlHorzBase::onScrollChanged(VXScrollBarBase* bar, int32_t pos) {
    if (bar == &m_headBar) moveFirstVisibleColTo(pos);
}
