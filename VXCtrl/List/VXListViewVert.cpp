/*
 * Keeps the scroll bar and the first visible row in step. The bar's position leads:
 * layoutScrollBar decides whether a bar is needed and sets its range, then moveFirstVidibleRowTo
 * splits the position into a row and a pixel offset, which the base list reads when painting and
 * hit testing. Layout must come first, because the bar's visibility and range affect both the rows
 * area and the position.
 */
#include "VXCtrl/List/VXListViewVert.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "VXCtrl/VXWnd.h"

VXListViewVert::VXListViewVert(VXUIBase* parent, VXListView::INotify* listener)
    : VXListView(parent, listener), m_scrollBar(this, this) {
    // Hidden until a layout finds more rows than fit.
    m_scrollBar.hide();
}

int32_t VXListViewVert::getScrollBarWidth() { return static_cast<int32_t>(14 * scaleX()); }

void VXListViewVert::layoutScrollBar() {
    const RECT r = getRect();
    const int32_t total = getRowsTotalHeight();
    // An exact fit needs no bar. When it goes, its position returns to 0 so that no old scroll
    // offset is left behind.
    if (rectHeight(r) < total) {
        m_scrollBar.setRect(RECT{r.right - getScrollBarWidth(), r.top, r.right, r.bottom});
        m_scrollBar.show();
        m_scrollBar.setRange(total, rectHeight(r));
    } else {
        m_scrollBar.setPos(0);
        m_scrollBar.hide();
    }
}

RECT VXListViewVert::getRowsRect() {
    RECT r = getRect();
    if (!m_scrollBar.isHidden()) r.right -= getScrollBarWidth();
    return r;
}

void VXListViewVert::onSize() {
    layoutScrollBar();
    // Reads the position again after layout, as the new size may have removed the bar.
    moveFirstVidibleRowTo(m_scrollBar.isHidden() ? 0 : m_scrollBar.pos());
}

void VXListViewVert::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (code == WndMsg::MouseWheel && !m_scrollBar.isHidden()) m_scrollBar.onMouse(code, pt, info);
    VXListView::onMouse(code, pt, info);
}

void VXListViewVert::onScrollChanged(VXScrollBarBase* bar, int32_t pos) {
    // Notices from another bar must not move these rows.
    if (bar != &m_scrollBar) return;
    if (moveFirstVidibleRowTo(pos) && isVisible()) repaint();
}

bool VXListViewVert::moveFirstVidibleRowTo(int32_t p) {
    const int32_t h = getRowHeight(0);
    if (h <= 0) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Position 45 with h = 20 gives row 2, offset 5. p must not be negative, since division would
    // then yield a negative offset.
    const int32_t row = p / h;
    const int32_t offset = p % h;
    if (row == m_firstRow && offset == m_firstRowOffset) return false;
    m_firstRow = row;
    m_firstRowOffset = offset;
    // The thumb and the hook run after both fields are stored, so an override of onFirstRowChanged
    // sees the new position.
    m_scrollBar.layoutThumb();
    onFirstRowChanged();
    return true;
}

void VXListViewVert::updateRows() {
    // Skipped work is made up by onVisibleChanged, which calls this again on showing.
    if (!isVisible()) return;
    layoutScrollBar();
    moveFirstVidibleRowTo(m_scrollBar.isHidden() ? 0 : m_scrollBar.pos());
    repaint();
}

void VXListViewVert::resetRows() {
    // Set directly rather than through moveFirstVidibleRowTo, so this method does not itself call
    // onFirstRowChanged.
    m_firstRow = 0;
    m_firstRowOffset = 0;
    m_scrollBar.setPos(0);
    layoutScrollBar();
    repaint();
}

void VXListViewVert::scrollBarTo(int32_t pos) {
    m_scrollBar.setPos(pos);
    moveFirstVidibleRowTo(m_scrollBar.pos());
    repaint();
}

void VXListViewVert::scrollToRowMid(int32_t row) {
    if (m_scrollBar.isHidden()) {
        if (m_firstRow != 0) VX_ASSERT_FAIL();
        return;
    }
    const int32_t h = getRowHeight(0);
    // With h = 20 and a page of 100, row 10 gives 200 - 40 = 160, placing it 40 pixels down. Rows
    // near the ends overshoot and rely on the bar's clamping.
    scrollBarTo(row * h - (m_scrollBar.page() - h) / 2);
}

void VXListViewVert::visibleRow(int32_t row) {
    if (m_scrollBar.isHidden()) {
        if (m_firstRow != 0) VX_ASSERT_FAIL();
        return;
    }
    const int32_t h = getRowHeight(0);
    const int32_t pos = m_scrollBar.pos();
    const int32_t page = m_scrollBar.page();
    if (m_firstRow * h + m_firstRowOffset != pos) VX_ASSERT_FAIL();
    const int32_t y = row * h;
    // Moves as little as possible. With h = 20, page 100 and position 40, row 6 ends at 140 and
    // stays; row 1 scrolls to 20, and row 7 to 160 - 100 = 60, becoming the last in view.
    if (y < pos)
        scrollBarTo(y);
    else if (y + h <= pos + page)
        return;
    else
        scrollBarTo(y + h - page);
}

bool VXListViewVert::isRowVisible(int32_t row) {
    RECT r = getRowsRect();
    const RECT area = r;
    getRowRect(row, r);
    // A row cut off at either edge does not count as visible.
    return rectHeight(r) >= 1 && r.top >= area.top && r.bottom <= area.bottom;
}

void VXListViewVert::scrollToEnd() {
    if (m_scrollBar.isHidden()) return;
    const int32_t old = m_scrollBar.pos();
    m_scrollBar.setPos(std::max(m_scrollBar.total() - m_scrollBar.page(), 0));
    // The rows are moved by an explicit call, and only if the position really changed.
    if (m_scrollBar.pos() != old) onScrollChanged(&m_scrollBar, m_scrollBar.pos());
}

void VXListViewVert::scrollToTop() {
    if (m_scrollBar.isHidden()) return;
    const int32_t old = m_scrollBar.pos();
    m_scrollBar.setPos(0);
    if (m_scrollBar.pos() != old) onScrollChanged(&m_scrollBar, m_scrollBar.pos());
}
