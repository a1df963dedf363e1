#pragma once
// A check list over a vertical list class B: every row draws a check box at
// its left and its text after it, and a click anywhere on a row toggles its
// check. The list keeps no check state: the owner answers isChecked, takes
// the click in onCheckClicked and draws the text, so the rows follow the
// owner's data at every paint.

#include <cstdint>

#include "VXCtrl/List/VXListView.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"

template <class B>
class VXListViewCheckFull : public B {
public:
    static constexpr int32_t kBoxSize = 14;  // 96-DPI units
    static constexpr int32_t kBoxLeft = 8;

    using B::B;

    virtual bool isChecked(int32_t row) = 0;
    virtual void onCheckClicked(int32_t row) = 0;
    virtual void drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) = 0;

    void drawRow1(VXDC& dc, VXListRowContext& ctx) override {
        const RECT& c = ctx.contentRect;
        const int32_t size = static_cast<int32_t>(kBoxSize * this->scaleY());
        const int32_t left = c.left + static_cast<int32_t>(kBoxLeft * this->scaleX());
        const int32_t top = (c.top + c.bottom - size) / 2;
        const ListViewStyle* style = this->listStyle();
        dc.drawCheckBox(RECT{left, top, left + size, top + size}, isChecked(ctx.row),
                        style ? style->accentText : VXColor());
        const RECT text{left + size + static_cast<int32_t>(kBoxLeft * this->scaleX()), c.top, c.right, c.bottom};
        drawRowCheckText(dc, ctx.row, text);
    }

    void onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) override {
        if (ctx.row >= 0 && ctx.row < this->getRowCount()) {
            onCheckClicked(ctx.row);
            this->repaint();
        }
        B::onRowClicked(ctx, pt, info);
    }
};
