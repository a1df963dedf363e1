#pragma once
// The data layer of a header: answers the hooks that VXHeaderCtrlBase leaves
// open (column count, widths, captions, drags, auto-fit, restore) from a
// column layout of type HD, which the grid also is. HD is the application's
// column layout (the toolkit does not know it); it provides
//   getVisibleCount(), getTotalWidth(), getCol(index) -> item with caption,
//   id, width and align (1 left, 2 right, else centred), setColWidth(index,
//   width), moveCol(from, to) -> bool, calcHeadContentMaxWidths(widths, font),
//   restoreHeaderData().
// Header column c is layout column c: the visible columns lead the layout.

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "Include/VXLog.h"
#include "Platform/UI/WinTypes.h"
#include "VXCtrl/Render/VXDC.h"

// The caption of a layout item, single line, vertically centred, no prefix,
// in the item's alignment; shared by the one- and the many-layout headers.
template <class Item>
void drawHeadCaption(VXDC& dc, const Item& item, const RECT& textRect) {
    if (item.caption.empty()) return;
    const UINT align = item.align == 1 ? DT_LEFT : item.align == 2 ? DT_RIGHT : DT_CENTER;
    RECT r = textRect;
    dc.drawTextW(item.caption.c_str(), -1, &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

template <class Base, class HD>
class VXHeaderCtrlDataT : public Base, public HD {
public:
    using Base::Base;

    int32_t getColCount() override { return static_cast<int32_t>(HD::getVisibleCount()); }
    int32_t getColWidth(int32_t col) override {
        const auto* item = visibleItem(col);
        return item ? item->width : 0;
    }
    int32_t getTotalColWidth() override { return static_cast<int32_t>(HD::getTotalWidth()); }
    // The alignment of header column col (1 left, 2 right, else centred); 0
    // beyond the visible columns.
    uint8_t getColAlign(int32_t col) const {
        const auto* item = visibleItem(col);
        return item ? item->align : 0;
    }
    // The field id of header column col; 0 beyond the visible columns.
    int32_t getColFieldID(int32_t col) const {
        const auto* item = visibleItem(col);
        return item ? item->id : 0;
    }

    void setColWidth(int32_t col, int32_t width) override {
        if (col < 0) {
            VX_ASSERT_FAIL();
            return;
        }
        HD::setColWidth(static_cast<uint32_t>(col), width);
        this->updateHead();
    }
    void moveCol(int32_t from, int32_t to) override {
        if (from < 0 || to < 0) return;
        if (HD::moveCol(static_cast<uint32_t>(from), static_cast<uint32_t>(to))) this->updateHead();
    }
    void calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font) override {
        HD::calcHeadContentMaxWidths(widths, font);
    }
    using Base::calcHeadContentMaxWidths;
    // Virtual: the grid's loader knows its defaults.
    void restoreHeaders() override { this->restoreHeaderData(); }

    // The caption, single line, vertically centred, no prefix, in the column's alignment.
    void drawHead(VXDC& dc, int32_t col, const RECT& textRect) override {
        const auto* item = visibleItem(col);
        if (!item) {
            VX_ASSERT_FAIL();
            return;
        }
        drawHeadCaption(dc, *item, textRect);
    }

protected:
    using Item = std::remove_pointer_t<decltype(std::declval<const HD&>().getCol(0))>;
    // Null beyond the visible columns.
    Item* visibleItem(int32_t col) const {
        return col >= 0 && static_cast<uint32_t>(col) < HD::getVisibleCount() ? HD::getCol(static_cast<size_t>(col))
                                                                              : nullptr;
    }
};
