/*
 * Two independent templates that override hooks of the list class they are put over. The hover
 * layer keeps a single row index, set by mouse messages or by the owner and read back when a row
 * background is drawn; what it does not handle goes on to B. The mixed-height layer keeps no
 * state: it replaces the division by one common height with running sums in hit testing, row
 * rectangles and scrolling, and these have to stay in step with each other.
 */
#pragma once
// Layers over a list class. Hover: the row under the mouse is filled with the hover
// background. MR: rows of different heights (menus); every geometry question walks
// from the first visible row.

#include "VXCtrl/List/VXListViewVert.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "Include/VXLog.h"

struct ListStyle1 {};

template <class B, class StyleTag = ListStyle1>
class VXListViewHover : public B {
public:
    using B::B;
    int32_t hoverRow() const { return m_hoverRow; }

    void resetRows() override {
        // Cleared directly, without setHover, because B::resetRows follows and asks for the
        // repaint.
        m_hoverRow = -1;
        B::resetRows();
    }
    void drawRow0(VXDC& dc, VXListRowContext& ctx) override {
        const ListViewStyle* s = this->listStyle();
        // The hot colour replaces whatever B would draw, so over a selection layer it hides the
        // selected background of the hovered row.
        if (s && ctx.row == m_hoverRow && !s->rowHot.isNone())
            dc.fillRectA(ctx.rowRect, s->rowHot);
        else
            B::drawRow0(dc, ctx);
    }
    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override {
        if (code == WndMsg::MouseMove) {
            // Tests the content rectangle, so the side margins do not highlight. It also fails for
            // kNoRowPoint and for the empty rectangle of a missing row. Moves and leaves end here
            // and do not reach B.
            setHover(::ptInRect(ctx.contentRect, pt) ? ctx.row : -1);
        } else if (code == WndMsg::MouseLeave) {
            setHover(-1);
        } else {
            B::onRowBKMouse(ctx, code, pt, info);
        }
    }

    // The highlighted row, also moved by keys (a combo's drop-down); -1 for none.
    void setHover(int32_t row) {
        // Moves within one row arrive repeatedly; only a change of row costs a repaint.
        if (row == m_hoverRow) return;
        m_hoverRow = row;
        this->repaint();
    }

private:
    int32_t m_hoverRow = -1;
};

template <class B>
class VXListViewMR : public B {
public:
    using B::B;

    int32_t getRowTotalHeight() override {
        // Measures every row: fine for menus, wrong for long lists.
        VX_ASSERT_FAIL();
        int32_t total = 0;
        for (int32_t r = 0, n = this->getRowCount(); r < n; ++r) total += this->getRowHeight(r);
        return total;
    }
    void toRowContext(POINT pt, VXListRowContext& ctx) override {
        int32_t y = ctx.area.top - this->getFirstRowOffset();
        for (int32_t r = std::max(0, this->getFirstVisibleRow()), n = this->getRowCount(); r < n; ++r) {
            const int32_t h = this->getRowHeight(r);
            // The first row whose bottom lies past the point wins. With heights 20 and 30 from y =
            // 0, a point at 20 belongs to row 1, because bottoms are exclusive.
            if (y + h > pt.y) {
                ctx.row = ctx.dataRow = r;
                ctx.rowRect = RECT{ctx.area.left, y, ctx.area.right, y + h};
                ctx.contentRect = this->getRowContentRect(ctx.rowRect);
                return;
            }
            y += h;
        }
        ctx.row = ctx.dataRow = -1;
        ctx.rowRect = ctx.contentRect = RECT{};
    }
    void getRowRect(int32_t row, RECT& rect) override {
        const int32_t n = this->getRowCount();
        if (row < 0 || row >= n) {
            VX_ASSERT_FAIL();
            return;
        }
        const int32_t first = this->getFirstVisibleRow();
        int32_t y = this->getRowsRect().top - this->getFirstRowOffset();
        if (row < first) {
            // Walks upward over the rows between this one and the first visible one. With heights
            // 20, 30 and 40, first row 2, offset 5 and area top 0, row 0 gets bottom -35 and top
            // -55.
            for (int32_t r = row + 1; r < first; ++r) y -= this->getRowHeight(r);
            rect.bottom = y;
            rect.top = y - this->getRowHeight(row);
        } else {
            for (int32_t r = first; r < row; ++r) y += this->getRowHeight(r);
            rect.top = y;
            rect.bottom = y + this->getRowHeight(row);
        }
    }
    bool moveFirstVidibleRowTo(int32_t p) override {
        int32_t before = 0, row = 0;
        for (const int32_t n = this->getRowCount(); row < n; ++row) {
            const int32_t h = this->getRowHeight(row);
            // Stops at the row containing pixel p: heights 20 and 30 with p = 25 give row 1,
            // offset 5. Keep p below the total height, or the loop ends at the row count, which is
            // no row.
            if (before + h > p) break;
            before += h;
        }
        if (row == this->getFirstVisibleRow() && p - before == this->getFirstRowOffset()) return false;
        this->setFirstRow(row, p - before);
        this->onFirstRowChanged();
        return true;
    }
    // The base version multiplies the row by one common height, which means nothing here, so a
    // call asserts and moves nothing.
    void scrollToRowMid(int32_t) override { VX_ASSERT_FAIL(); }
    bool isRowVisible(int32_t) override {
        VX_ASSERT_FAIL();
        return true;
    }
};
