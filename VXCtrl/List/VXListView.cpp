/*
 * Turns a scroll position and a row height into rows on screen, for painting and for the mouse.
 * Both paths fill a VXListRowContext and hand it to virtual hooks: painting walks down from the
 * first visible row, while the mouse finds its row by dividing. They agree only while every row
 * has the height of getRowHeight(0), so a list with mixed heights must override the geometry
 * methods together. First visible row and offset come from virtual getters, which lets a scrolling
 * subclass move the rows without touching this code.
 */
#include "VXCtrl/List/VXListView.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

bool VXListView::INotify::onListViewRowSelectChanging(VXListView*, int32_t, int32_t) {
    VX_ASSERT_FAIL();
    return false;
}

VXListView::VXListView(VXUIBase* parent, INotify* listener) : VXUIBase(parent), m_listener(listener) {
    // With no current theme the style stays null, and paintRows then draws no rows until
    // setListStyle is called.
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
}

void VXListView::setListStyle(const ListViewStyle* style) {
    m_listStyle = style;
    setStyle(style);
}

float VXListView::scaleX() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }
float VXListView::scaleY() const { return getWnd() ? getWnd()->getScaleY() : 1.0f; }

int32_t VXListView::getRowHeight(int32_t) {
    const int32_t h = m_listStyle ? m_listStyle->rowHeight : 0;
    // The fraction is dropped, so 21 units at scale 1.25 (26.25) give 26 pixels. Painting, hit
    // testing and total height share this rounded value and therefore do not drift apart.
    return static_cast<int32_t>(h * scaleY());
}

int32_t VXListView::getRowTotalHeight() { return getRowCount() * getRowHeight(0); }

int32_t VXListView::getMaxRowWidth() {
    int32_t w = 0;
    for (int32_t r = 0, n = getRowCount(); r < n; ++r) w = std::max(w, getRowWidth(r));
    return w;
}

int32_t VXListView::getRowWidth(int32_t) { return static_cast<int32_t>(80 * scaleX()); }

RECT VXListView::getRowContentRect(const RECT& rowRect) {
    const int32_t margin = static_cast<int32_t>(4 * scaleX());
    RECT r{rowRect.left + margin, rowRect.top, rowRect.right - margin, rowRect.bottom};
    // Gives up the bottom pixel that drawRowLine paints, so content does not run under the line.
    if (m_listStyle && !m_listStyle->spare2.isNone()) r.bottom -= 1;
    return r;
}

void VXListView::toRowContext(POINT pt, VXListRowContext& ctx) {
    int32_t h = getRowHeight(0);
    if (h <= 0) {
        VX_ASSERT_FAIL();
        h = 10;
    }
    const int32_t off = getFirstRowOffset();
    if (off >= h) VX_ASSERT_FAIL();
    const int32_t first = getFirstVisibleRow();
    const int32_t e = pt.y + off - ctx.area.top;
    // Rounds down rather than toward zero, so points above the area map to earlier rows. With h =
    // 20, e = -1 gives -1 and e = -21 gives -2, where plain division would give 0 and -1.
    const int32_t q = e >= 0 ? e / h : -((-e + h - 1) / h);
    int32_t row = first + q;
    if (row >= 0 && row < getRowCount()) {
        // With area top 0, first row 3, offset 5 and h = 20, a point at y = 30 has e = 35 and q =
        // 1, so row 4 spans 15 to 35.
        const int32_t top = ctx.area.top + (row - first) * h - off;
        ctx.row = ctx.dataRow = row;
        ctx.rowRect = RECT{ctx.area.left, top, ctx.area.right, top + h};
        ctx.contentRect = getRowContentRect(ctx.rowRect);
    } else {
        ctx.row = ctx.dataRow = -1;
        ctx.rowRect = ctx.contentRect = RECT{};
    }
}

void VXListView::getRowRect(int32_t row, RECT& rect) {
    if (row < 0 || row >= getRowCount()) {
        VX_ASSERT_FAIL();
        return;
    }
    const int32_t h = getRowHeight(0);
    // Only top and bottom are written; left and right keep what the caller put there. A row out of
    // range leaves the whole rectangle untouched.
    rect.top = getRowsRect().top + (row - getFirstVisibleRow()) * h - getFirstRowOffset();
    rect.bottom = rect.top + h;
}

void VXListView::onPaint(VXDC& dc, const RECT&) {
    if (m_listStyle && !m_listStyle->background.isNone()) dc.fillRectA(getRect(), m_listStyle->background);
    VXListRowContext ctx;
    ctx.kind = VXListRowContext::Painting;
    ctx.area = getRowsRect();
    const RECT old = dc.getClipRect();
    // The background above covers the full list, but rows must stay inside their area, as the
    // first and last may stick out of it.
    dc.setClip(intersectRect(old, ctx.area));
    paintRows(dc, ctx);
    dc.setClip(old);
}

void VXListView::paintRows(VXDC& dc, VXListRowContext& ctx) {
    if (!m_listStyle) return;
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* oldFont = dc.selectFont(m_listStyle->font.getFont(dpi));
    const VXColor oldColour = dc.getTextColor();
    // Each row's clip is cut from this saved one. Cutting from the previous row's clip would leave
    // nothing, since rows do not overlap.
    const RECT paintClip = dc.getClipRect();
    // Starts above the area when the first row is partly scrolled off: offset 5 with height 20
    // puts it at -5 to 15.
    int32_t y = ctx.area.top - getFirstRowOffset();
    for (int32_t r = getFirstVisibleRow(), n = getRowCount(); r < n && y < ctx.area.bottom; ++r) {
        ctx.row = ctx.dataRow = r;
        ctx.rowRect = RECT{ctx.area.left, y, ctx.area.right, y + getRowHeight(r)};
        ctx.contentRect = getRowContentRect(ctx.rowRect);
        if (isRectEmpty(intersectRect(ctx.rowRect, paintClip))) {
            // Outside the repainted area (a few cells of a quote update): nothing to ask.
            y = std::max(ctx.rowRect.bottom, y + 1);
            continue;
        }
        // Runs before getRowData so that a subclass can complete the context the data is fetched
        // with. The context is reused for every row, hence the reset of data after painting.
        prepareRow(ctx);
        ctx.data = getRowData(ctx);
        dc.setTextColor(isRowSelected(ctx) ? m_listStyle->textDisabled : m_listStyle->text);
        dc.setClip(intersectRect(ctx.rowRect, paintClip));
        onPaintRow(dc, ctx);
        ctx.data.reset();
        // A zero height would never reach the bottom.
        y = std::max(ctx.rowRect.bottom, y + 1);
    }
    dc.setClip(paintClip);
    dc.setTextColor(oldColour);
    dc.selectFont(oldFont);
}

void VXListView::onPaintRow(VXDC& dc, VXListRowContext& ctx) {
    if (isRectEmpty(ctx.rowRect)) VX_ASSERT_FAIL();
    // Background, content, line: each step may paint over the one before, so the order matters.
    drawRow0(dc, ctx);
    if (!isRectEmpty(ctx.contentRect)) drawRow1(dc, ctx);
    drawRowLine(dc, ctx);
}

void VXListView::drawRow0(VXDC& dc, VXListRowContext& ctx) {
    if (!m_listStyle) return;
    // Odd rows take the row background; the others the base row colour.
    const VXColor odd = m_listStyle->rowBackground;
    const VXColor base = m_listStyle->spare1;
    // An odd row without its own colour falls back to the base colour. Parity comes from the row
    // index, not the screen position, so stripes travel with their rows when scrolling.
    if ((ctx.row & 1) && !odd.isNone())
        dc.fillRectA(ctx.rowRect, odd);
    else if (!base.isNone())
        dc.fillRectA(ctx.rowRect, base);
}

void VXListView::drawRowLine(VXDC& dc, VXListRowContext& ctx) {
    if (!m_listStyle || m_listStyle->spare2.isNone()) return;
    dc.drawLine(ctx.rowRect.left, ctx.rowRect.bottom - 1, ctx.rowRect.right, ctx.rowRect.bottom - 1,
                m_listStyle->spare2);
}

void VXListView::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    switch (code) {
    case WndMsg::LButtonDown: onRowLDown(ctx, pt, info); break;
    case WndMsg::LButtonUp:
        // The release that ends a double click is not a second click.
        if (!(info && info->value == 1)) onRowClicked(ctx, pt, info);
        break;
    case WndMsg::LButtonDblClk: onListViewRowLDBDown(ctx, pt, info); break;
    default: break;
    }
}

void VXListView::onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo*) {
    // The row may be -1, for a click inside the rows area but below the last row; listeners have
    // to expect it.
    if (m_listener) m_listener->onListViewRowClicked(this, ctx.row, pt);
}

void VXListView::onRowLDown(VXListRowContext& ctx, POINT pt, MouseInfo*) {
    if (m_listener) m_listener->onListViewRowLDown(this, ctx.row, pt);
}

void VXListView::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo*) {
    if (m_listener) m_listener->onListViewRowDblClicked(this, ctx.row, pt);
}

void VXListView::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    VXListRowContext ctx;
    ctx.kind = VXListRowContext::Mouse;
    if (code >= WndMsg::MouseMove && code <= WndMsg::RButtonDblClk) {
        ctx.area = getRowsRect();
        if (::ptInRect(ctx.area, pt)) {
            toRowContext(pt, ctx);
            prepareRow(ctx);
            onRowBKMouse(ctx, code, pt, info);
        } else if (code == WndMsg::MouseMove) {
            toRowContext(pt, ctx);
            prepareRow(ctx);
            onRowBKMouse(ctx, code, kNoRowPoint, info);
        }
    } else if (code == WndMsg::MouseLeave) {
        // No row is looked up: the context keeps row -1 and empty rectangles.
        prepareRow(ctx);
        onRowBKMouse(ctx, code, kNoRowPoint, info);
    }
}

void VXListView::onVisibleChanged(bool shown) {
    // A list may skip updates while hidden, as VXListViewVert::updateRows does, so showing it
    // brings the rows up to date.
    if (shown) updateRows();
}

SIZE VXListView::getSize(int32_t width, int32_t height) {
    // Zero means the caller leaves that dimension to the list: 10 rows of 20 pixels ask for a
    // height of 200.
    return SIZE{width ? width : static_cast<int32_t>(80 * scaleX()), height ? height : getRowTotalHeight()};
}
