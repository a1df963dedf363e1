/*
 * Turns a cell into an item index in itemAt, which hover, drawing and clicks share, so they agree
 * on which cells are empty. A mouse move stores the index and repaints. drawItem0 then fills the
 * one cell that maps to it.
 */
#include "VXCtrl/Menu/VXGridMenuView.h"

#include <algorithm>

#include "VXCtrl/Theme/VXUITheme.h"

VXGridMenuView::VXGridMenuView(INotify* listener) : VXMenuViewBaseT(nullptr, nullptr), m_gridListener(listener) {
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->menu);
}

int32_t VXGridMenuView::getRowCount() { return std::min(getMenuItemCount(), kRowsPerColumn); }

int32_t VXGridMenuView::getColCount() {
    // Rounds up so a part-filled last column counts: 17 items give 8 rows and (17 + 7) / 8 = 3
    // columns. Testing rows first avoids dividing by zero when there are no items.
    const int32_t rows = getRowCount();
    return rows > 0 ? (getMenuItemCount() + rows - 1) / rows : 0;
}

int32_t VXGridMenuView::itemAt(int32_t row, int32_t col) {
    if (row < 0 || col < 0) return -1;
    const int32_t item = row + kRowsPerColumn * col;
    return item < getMenuItemCount() ? item : -1;
}

void VXGridMenuView::setHoverItem(int32_t item) {
    if (item == m_hoverItem) return;
    m_hoverItem = item;
    repaint();
}

void VXGridMenuView::resetRows() {
    VXMenuViewBaseT::resetRows();
    m_hoverItem = -1;
}

void VXGridMenuView::drawItem0(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    const ListViewStyle* s = listStyle();
    // An empty cell also maps to -1, so without the -1 test each empty cell would be painted hot
    // while nothing is hovered.
    if (s && m_hoverItem != -1 && itemAt(row.row, cell.col) == m_hoverItem) dc.fillRectA(cell.cellRect, s->rowHot);
}

void VXGridMenuView::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT) {
    if (code == WndMsg::MouseMove)
        setHoverItem(itemAt(row.row, cell.col));
    else if (code == WndMsg::MouseLeave)
        setHoverItem(-1);
}

void VXGridMenuView::onGridViewItemClicked(int32_t row, int32_t col, const RECT& cell, POINT pt) {
    VXMenuViewBaseT::onGridViewItemClicked(row, col, cell, pt);
    const int32_t item = itemAt(row, col);
    if (item == -1) return;
    if (m_gridListener) m_gridListener->onGridMenuItemClicked(this, item);
    VXPopWnd::closeRootPop(&wnd());
}
