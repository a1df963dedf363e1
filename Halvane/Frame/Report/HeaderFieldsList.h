#pragma once
// The field check list of a header with stored columns: one row per column of
// the layout, the visible ones first (checked) in their order, then the hidden
// ones. A click toggles a column; a press on a checked row and a move with the
// button held drag that column to the row under the mouse. The rows are read
// from the header at every paint, so the list never holds a stale copy.
//
// H is the header's whole class: a column layout (getItemCount,
// getVisibleCount, getCol, toggleColItemVisible) and a header (moveCol over
// visible columns, updateHead). The list is the root of a pop-up window its
// owner keeps; the header outlives it. UI thread only.

#include <algorithm>
#include <cstdint>

#include "VXCtrl/List/VXListViewCheckFull.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

template <class H>
class HeaderFieldsList : public VXListViewCheckFull<VXListViewHover<VXListViewVert>> {
    using Base = VXListViewCheckFull<VXListViewHover<VXListViewVert>>;

public:
    static constexpr int32_t kRowHeight = 24;     // 96-DPI units
    static constexpr int32_t kMaxShownRows = 18;  // more rows scroll
    static constexpr int32_t kScrollBarWidth = 14;

    explicit HeaderFieldsList(H& header) : Base(nullptr, nullptr), m_header(header) {
        if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
    }

    int32_t getRowCount() override { return static_cast<int32_t>(m_header.getItemCount()); }
    int32_t getRowHeight(int32_t) override { return static_cast<int32_t>(kRowHeight * scaleY()); }
    bool isChecked(int32_t row) override { return row >= 0 && row < visibleCount(); }

    void onCheckClicked(int32_t row) override {
        // The release that ends a drag is no click.
        if (m_dragged) return;
        m_header.toggleColItemVisible(static_cast<uint32_t>(row));
    }
    void drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) override {
        const auto* col = m_header.getCol(static_cast<size_t>(row));
        if (!col || col->caption.empty()) return;
        RECT r = rect;
        dc.drawTextW(col->caption.c_str(), static_cast<int>(col->caption.size()), &r,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    // The box, as wide as "中", at the row's content (4 units in); the title 8
    // units after it, to the row's right edge: what getSize leaves beside the
    // widest title, so that no title is cut.
    RECT checkBoxRect(const RECT& row) {
        const int32_t box = zhongWidth();
        const int32_t left = row.left + static_cast<int32_t>(4 * scaleX());
        const int32_t top = (row.top + row.bottom - box) / 2;
        return RECT{left, top, left + box, top + box};
    }
    RECT titleRect(const RECT& row) {
        const RECT box = checkBoxRect(row);
        return RECT{box.right + static_cast<int32_t>(8 * scaleX()), row.top, row.right - 1, row.bottom};
    }
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override {
        const ListViewStyle* style = listStyle();
        dc.drawCheckBox(checkBoxRect(ctx.rowRect), isChecked(ctx.row), style ? style->accentText : VXColor());
        drawRowCheckText(dc, ctx.row, titleRect(ctx.rowRect));
    }

    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override {
        if (code == WndMsg::LButtonDown) {
            m_dragged = false;
            m_dragRow = isChecked(ctx.row) ? ctx.row : -1;
        } else if (code == WndMsg::MouseMove && m_dragRow >= 0 && ctx.row >= 0 && ctx.row != m_dragRow) {
            dragTo(ctx.row);
        }
        Base::onRowBKMouse(ctx, code, pt, info);
        if (code == WndMsg::LButtonUp) {
            m_dragRow = -1;
            m_dragged = false;
        }
    }

    // The widest caption, the check box and the frame; 18 rows at most, with
    // room for the scroll bar beyond them.
    SIZE getSize(int32_t, int32_t) override {
        VXFontRes* font = listFont();
        int32_t widest = 0;
        for (int32_t r = 0, n = getRowCount(); r < n; ++r) {
            const auto* col = m_header.getCol(static_cast<size_t>(r));
            if (col && font) widest = std::max(widest, static_cast<int32_t>(font->getTextSize(col->caption.c_str()).cx));
        }
        int32_t w = widest + static_cast<int32_t>(3 * 4 * scaleX()) + zhongWidth() + 2;
        const int32_t rows = getRowCount();
        int32_t h = rows * getRowHeight(0) + 2;
        if (rows > kMaxShownRows) {
            h = kMaxShownRows * getRowHeight(0) + 2;
            w += static_cast<int32_t>(kScrollBarWidth * scaleX());
        }
        return SIZE{w, h};
    }
    void draw(VXDC& dc, const RECT& clip) override {
        Base::draw(dc, clip);
        if (const ListViewStyle* s = listStyle()) dc.frameRect(getRect(), s->border);
    }

    bool isDragging() const { return m_dragRow >= 0; }

private:
    VXFontRes* listFont() {
        const ListViewStyle* style = listStyle();
        const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
        return style ? style->font.getFont(dpi) : nullptr;
    }
    int32_t zhongWidth() {
        VXFontRes* font = listFont();
        return font ? font->getCJKCharSize().cx : static_cast<int32_t>(14 * scaleX());
    }
    int32_t visibleCount() const { return static_cast<int32_t>(m_header.getVisibleCount()); }

    // The header decides where the column may go; the list follows it.
    void dragTo(int32_t row) {
        const auto* moving = m_header.getCol(static_cast<size_t>(m_dragRow));
        m_header.moveCol(m_dragRow, row);
        for (int32_t r = 0, n = getRowCount(); r < n; ++r) {
            if (m_header.getCol(static_cast<size_t>(r)) != moving || r == m_dragRow) continue;
            m_dragRow = r;
            m_dragged = true;
            visibleRow(r);
            repaint();
            break;
        }
    }

    H& m_header;
    int32_t m_dragRow = -1;  // the column being dragged
    bool m_dragged = false;
};
