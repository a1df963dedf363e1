#pragma once
// Single selection over a list class B. VXListViewSel turns presses (left, right,
// double click) and the Up and Down keys into one question to the concrete list,
// onListViewRowSelectChanging, which decides and keeps the selection itself (a row
// index, a key); a "yes" repaints and tells the listener. VXListViewSelImpl is the
// common case: the selected row is an index, -1 for none, and the listener may refuse
// a change before it happens.

#include <cstdlib>

#include "Include/VXLog.h"
#include "VXCtrl/List/VXListView.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"

template <class B>
class VXListViewSel : public B {
public:
    using B::B;

    // The selected row; -1, or a row at or beyond the row count, is none.
    virtual int32_t getSelectedRow() = 0;
    // A press or an arrow key (`code`: the mouse message, or WndMsg::KeyDown) aims at
    // ctx.row (-1 below the rows); true when the selection changed.
    virtual bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) = 0;

    // The row an arrow key moves the selection to, or -1 for no move: down (step >= 0)
    // from none to the first row, never past the last; up (step < 0) from none to the
    // last row, never before the first.
    int32_t tryMoveRowSelected(int32_t step) {
        const int32_t n = this->getRowCount();
        int32_t s = getSelectedRow();
        if (n <= 0) {
            // A selection recorded in an empty list was not cleared with its rows.
            if (s >= 0) VX_ASSERT_FAIL();
            return -1;
        }
        if (s >= n) s = -1;
        if (step >= 0) {
            if (s < 0) return 0;
            if (s == n - 1) return -1;
            return s + step < n - 1 ? s + step : n - 1;
        }
        if (s == 0) return -1;
        if (s < 0) return n - 1;
        const int32_t by = std::abs(step);
        return s > by ? s - by : 0;
    }

    bool acceptsFocus() const override { return true; }

    void drawRow0(VXDC& dc, VXListRowContext& ctx) override {
        const ListViewStyle* s = this->listStyle();
        if (s && !s->selBackground.isNone() && this->isRowSelected(ctx))
            dc.fillRectA(ctx.rowRect, s->selBackground);
        else
            B::drawRow0(dc, ctx);
    }

    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override {
        if (code == WndMsg::LButtonDown || code == WndMsg::LButtonDblClk || code == WndMsg::RButtonDown)
            askSelect(ctx, code);
        B::onRowBKMouse(ctx, code, pt, info);
    }

    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override {
        if (code == WndMsg::KeyDown && (key == VK_UP || key == VK_DOWN)) {
            const int32_t to = tryMoveRowSelected(key == VK_DOWN ? 1 : -1);
            if (to < 0) return;
            this->visibleRow(to);
            VXListRowContext ctx;
            ctx.kind = VXListRowContext::Mouse;
            ctx.area = this->getRowsRect();
            ctx.row = ctx.dataRow = to;
            this->getRowRect(to, ctx.rowRect);
            ctx.contentRect = this->getRowContentRect(ctx.rowRect);
            this->prepareRow(ctx);
            askSelect(ctx, code);
            return;
        }
        B::onKeyboard(code, key, info);
    }

private:
    void askSelect(VXListRowContext& ctx, uint32_t code) {
        if (!onListViewRowSelectChanging(ctx, code)) return;
        this->repaint();
        if (VXListView::INotify* l = this->listener()) l->onListViewRowSelectChanged(this);
    }
};

template <class B>
class VXListViewSelImpl : public VXListViewSel<B> {
public:
    using VXListViewSel<B>::VXListViewSel;

    int32_t getSelectedRow() override { return m_selRow; }
    bool isRowSelected(VXListRowContext& ctx) override { return ctx.row >= 0 && ctx.row == m_selRow; }

    // Only a row that exists and differs from the selected one, and only when the
    // listener (if any) agrees.
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) override {
        const int32_t to = ctx.row;
        if (to < 0 || to >= this->getRowCount() || to == m_selRow) return false;
        if (VXListView::INotify* l = this->listener(); l && !l->onListViewRowSelectChanging(this, m_selRow, to))
            return false;
        m_selRow = to;
        return true;
    }

    // Set by the owner (a reload, a moved row): repaints, tells nobody.
    void setSelectedRow(int32_t row) {
        if (row == m_selRow) return;
        m_selRow = row;
        this->repaint();
    }

private:
    int32_t m_selRow = -1;
};
