#pragma once
// A grid with a column of check boxes. The grid names the field id of that
// column (getCheckFieldId); its cells draw a square box as wide and high as
// "中" in the grid's font, centred, ticked as the grid answers isChecked for
// the row, and a left-button release on such a cell hands the row to
// onCheckClicked and repaints. The layer keeps no check state: the marks
// belong to the grid's rows (an order record's mark is shared by every grid
// that shows the order). It draws and hears through onPaintItem and
// onItemMouse, so it works wherever it stands in a grid's stack of layers.

#include <cstdint>

#include "VXCtrl/List/VXGridView.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WndMsg.h"

template <class Base>
class VXGridViewCheckT : public Base {
public:
    using Base::Base;

    // The field id of the check column.
    virtual int32_t getCheckFieldId() const = 0;
    // Whether the box of display row row is ticked.
    virtual bool isChecked(int32_t row) = 0;
    // The box of display row row was clicked; the grid flips its mark or not.
    virtual void onCheckClicked(int32_t row) = 0;
    // Whether display row row shows a box at all (a row whose record is gone
    // shows none).
    virtual bool hasCheckBox(int32_t /*row*/) { return true; }

    bool isCheckCol(int32_t col) { return col >= 0 && this->getColFieldID(col) == getCheckFieldId(); }

    // The box of a cell: "中" square, centred; a 12-unit box without a font.
    RECT checkBoxRect(const RECT& cell) {
        SIZE box{12, 12};
        if (const ListViewStyle* style = this->listStyle()) {
            const int dpi = this->getWnd() ? static_cast<int>(this->getWnd()->getDpiX()) : 96;
            if (const VXFontRes* font = style->font.getFont(dpi)) box = const_cast<VXFontRes*>(font)->getCJKCharSize();
        }
        const int32_t left = (cell.left + cell.right - box.cx) / 2;
        const int32_t top = (cell.top + cell.bottom - box.cy) / 2;
        return RECT{left, top, left + box.cx, top + box.cy};
    }

    void onPaintItem(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override {
        if (!isCheckCol(cell.col)) {
            Base::onPaintItem(dc, row, cell);
            return;
        }
        this->drawItem0(dc, row, cell);
        const ListViewStyle* style = this->listStyle();
        if (row.row < 0 || !style || !hasCheckBox(row.row)) return;
        const bool ticked = isChecked(row.row);
        dc.drawCheckBox(checkBoxRect(cell.cellRect), ticked, ticked ? style->accentText : style->text);
    }

    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override {
        Base::onItemMouse(row, cell, code, pt);
        if (code != WndMsg::LButtonUp || row.row < 0 || row.row >= this->getRowCount() || !isCheckCol(cell.col))
            return;
        onCheckClicked(row.row);
        this->repaint();
    }
};
