/*
 * Adds columns to a vertical row list by adding up column widths from the first scrolled column.
 * Painting, hit testing and column rects all use the same pixel widths, which keeps clicks and
 * drawn cells in step. Cells are described by a context that prepareCell fills before painting or
 * mouse handling, and clicks go on to the listener if it implements the grid's own interface.
 */
#include "VXCtrl/List/VXGridView.h"

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"

VXGridView::VXGridView(VXUIBase* parent, VXListView::INotify* listener) : VXListViewVert(parent, listener) {}

// Each width is truncated on its own: 33 units at scale 1.25 give 41 pixels, and three such
// columns take 123. Summing unscaled widths first would drift from the painted edges.
int32_t VXGridView::getColWidthPx(int32_t col) { return static_cast<int32_t>(getColWidth(col) * scaleX()); }

void VXGridView::calcRowContentMaxWidths(VXListRowContext&, std::vector<int32_t>&, const VXFont&) {
    // Only a column layer knows how wide its cells are.
    VX_ASSERT_FAIL();
}

void VXGridView::onPaintItem(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    drawItem0(dc, row, cell);
    // Padding takes 4 units at each side, so by default a cell 8 units wide or less has no content
    // and gets only the first drawing step.
    if (!isRectEmpty(cell.contentRect)) drawItem1(dc, row, cell);
}

RECT VXGridView::getItemPadding() {
    const int32_t p = static_cast<int32_t>(4 * scaleX());
    return RECT{p, 0, p, 0};
}

RECT VXGridView::padded(const RECT& cell) {
    const RECT p = getItemPadding();
    return RECT{cell.left + p.left, cell.top + p.top, cell.right - p.right, cell.bottom - p.bottom};
}

void VXGridView::onGridViewItemClicked(int32_t row, int32_t col, const RECT& cell, POINT) {
    // The cast gives null for a listener that knows only the list's interface, and the click is
    // then dropped. The column can be -1.
    if (auto* grid = dynamic_cast<VXGridView::INotify*>(listener())) grid->onGridViewItemClicked(this, row, col, cell);
}

// Returns the column under the point, or -1 past the last one. The caller must have set the top
// and bottom of cellRect, since only left and right are filled in. With widths 50 and 80 starting
// at 0, x = 50 belongs to the second column, because a right edge is exclusive.
int32_t VXGridView::getColAt(POINT pt, VXGridCellContext& cell) {
    int32_t x = firstColLeft();
    for (int32_t c = getGridFirstCol(), n = getColCount(); c < n; ++c) {
        const int32_t right = x + getColWidthPx(c);
        if (right > pt.x) {
            cell.cellRect.left = x;
            cell.cellRect.right = right;
            const RECT content = padded(cell.cellRect);
            cell.contentRect.left = content.left;
            cell.contentRect.right = content.right;
            return c;
        }
        x = right;
    }
    return -1;
}

void VXGridView::getColRect(int32_t col, RECT& rect) {
    const int32_t first = getGridFirstCol();
    if (col < 0 || col >= getColCount()) {
        VX_ASSERT_FAIL();
        return;
    }
    int32_t x = firstColLeft();
    if (col < first) {
        // Columns scrolled off to the left are measured backwards. With first = 3, x = 0 and
        // widths of 50, column 1 steps over column 2 to -50 and so spans -100 to -50.
        for (int32_t c = first - 1; c > col; --c) x -= getColWidthPx(c);
        rect.right = x;
        rect.left = x - getColWidthPx(col);
        return;
    }
    for (int32_t c = first; c < col; ++c) x += getColWidthPx(c);
    rect.left = x;
    rect.right = x + getColWidthPx(col);
}

RECT VXGridView::getCellRect(int32_t row, int32_t col) {
    RECT r{};
    getRowRect(row, r);
    // Sets only left and right, and runs after getRowRect so that the column's edges are the ones
    // that stay.
    getColRect(col, r);
    return r;
}

void VXGridView::calcContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font) {
    // Walks every row, so the cost grows with the row count. The Measuring kind lets prepareRow
    // and getRowData tell this pass from painting.
    for (int32_t r = 0, n = getRowCount(); r < n; ++r) {
        VXListRowContext ctx;
        ctx.row = ctx.dataRow = r;
        ctx.kind = VXListRowContext::Measuring;
        prepareRow(ctx);
        ctx.data = getRowData(ctx);
        calcRowContentMaxWidths(ctx, widths, font);
    }
}

void VXGridView::drawDropCell(VXDC& dc, const wchar_t* text, const RECT& cell, VXColor arrow, int32_t arrowSize) {
    const int32_t inset = static_cast<int32_t>(4 * scaleX());
    const int32_t right = cell.right - inset;
    const int32_t top = cell.top + (rectHeight(cell) - arrowSize) / 2;
    dc.drawArrowB(RECT{right - arrowSize, top, right, top + arrowSize}, arrow);
    // At scale 1, a cell from 0 to 100 with an arrow of 10 has the arrow at 86 to 96 and the text
    // at 4 to 82.
    RECT tr{cell.left + inset, cell.top, right - arrowSize - inset, cell.bottom};
    if (text && *text) dc.drawTextW(text, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

SIZE VXGridView::getSize(int32_t width, int32_t height) {
    // A zero width or height asks for the natural size: the sum of the columns, or the height of
    // all rows.
    int32_t w = width;
    if (!w)
        for (int32_t c = 0, n = getColCount(); c < n; ++c) w += getColWidthPx(c);
    return SIZE{w, height ? height : getRowTotalHeight()};
}

void VXGridView::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    const RECT clip = dc.getClipRect();
    VXGridCellContext cell;
    cell.cellRect = ctx.rowRect;
    // The first column starts left of the row by the scrolled part, so it can be partly cut off.
    cell.cellRect.left -= getGridOffsetX();
    for (int32_t c = getGridFirstCol(), n = getColCount(); c < n && cell.cellRect.left < ctx.contentRect.right; ++c) {
        cell.col = c;
        cell.cellRect.right = cell.cellRect.left + getColWidthPx(c);
        if (isRectEmpty(intersectRect(cell.cellRect, clip))) {
            // A column outside the clip is not prepared or drawn, but its width must still be
            // stepped over or later cells would shift left.
            cell.cellRect.left = cell.cellRect.right;
            continue;
        }
        cell.contentRect = padded(cell.cellRect);
        // One context serves all cells of the row, so these are cleared to keep a cell's values
        // from reaching the next.
        cell.value = 0;
        cell.flag = 0;
        prepareCell(ctx, cell);
        onPaintItem(dc, ctx, cell);
        cell.cellRect.left = cell.cellRect.right;
    }
}

void VXGridView::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    VXListViewVert::onRowBKMouse(ctx, code, pt, info);
    VXGridCellContext cell;
    cell.cellRect = ctx.rowRect;
    cell.col = getColAt(pt, cell);
    // Past the last column col is -1, and prepareCell and onItemMouse are still called with it.
    prepareCell(ctx, cell);
    onItemMouse(ctx, cell, code, pt);
}

void VXGridView::onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    VXGridCellContext cell;
    cell.cellRect = ctx.rowRect;
    const int32_t col = getColAt(pt, cell);
    // The cell click is reported before the base class handles the row click; the double click
    // below keeps the same order.
    onGridViewItemClicked(ctx.row, col, cell.cellRect, pt);
    VXListViewVert::onRowClicked(ctx, pt, info);
}

void VXGridView::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    VXGridCellContext cell;
    cell.cellRect = ctx.rowRect;
    const int32_t col = getColAt(pt, cell);
    onGridViewItemDblClicked(ctx.row, col, cell.cellRect, pt);
    VXListViewVert::onListViewRowLDBDown(ctx, pt, info);
}
