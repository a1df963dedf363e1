#pragma once
// The multi-column list under every report grid: each row of the vertical list is cut
// into cells of per-column widths, painted and hit-tested through cell hooks that the
// column and row layers above fill. The grid holds no cells; every paint and mouse
// event asks the layers again. Widths come in 96-DPI units and are scaled here.

#include <cstdint>
#include <vector>

#include "VXCtrl/List/VXListViewVert.h"

class VXFont;

// What a cell hook sees of its cell; built per cell while painting and per mouse event.
struct VXGridCellContext {
    int32_t col = -1;
    RECT cellRect{};
    RECT contentRect{};  // cellRect less the item padding
    int32_t value = 0;
    uint8_t flag = 0;
};

class VXGridView : public VXListViewVert {
public:
    class INotify : public VXListView::INotify {
    public:
        virtual void onGridViewItemClicked(VXGridView*, int32_t /*row*/, int32_t /*col*/, const RECT& /*cell*/) {}

    protected:
        ~INotify() = default;
    };

    VXGridView(VXUIBase* parent, VXListView::INotify* listener);

    virtual int32_t getColCount() = 0;
    virtual void prepareCell(VXListRowContext&, VXGridCellContext&) {}
    virtual int32_t getColWidth(int32_t col) = 0;
    virtual int32_t getColWidthPx(int32_t col);
    virtual int32_t getGridOffsetX() { return 0; }
    virtual int32_t getGridFirstCol() { return 0; }
    // Column layers raise widths[col] to what each cell of the row needs.
    virtual void calcRowContentMaxWidths(VXListRowContext& row, std::vector<int32_t>& widths, const VXFont& font);
    virtual void onPaintItem(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell);
    virtual void drawItem0(VXDC&, VXListRowContext&, VXGridCellContext&) {}
    virtual void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) = 0;
    virtual void onItemMouse(VXListRowContext&, VXGridCellContext&, uint32_t, POINT) {}
    virtual RECT getItemPadding();
    virtual void onGridViewItemClicked(int32_t row, int32_t col, const RECT& cell, POINT pt);
    virtual void onGridViewItemDblClicked(int32_t, int32_t, const RECT&, POINT) {}

    // The column under pt (-1 past the last); the cell's left and right go into cell.
    int32_t getColAt(POINT pt, VXGridCellContext& cell);
    // Writes only the left and right of a column.
    void getColRect(int32_t col, RECT& rect);
    RECT getCellRect(int32_t row, int32_t col);
    void calcContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font);
    // A cell that opens a drop-down list: its text and a down chevron at the right.
    void drawDropCell(VXDC& dc, const wchar_t* text, const RECT& cell, VXColor arrow, int32_t arrowSize);

    SIZE getSize(int32_t width, int32_t height) override;
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override;
    void onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;

protected:
    // Left edge of the first visible column.
    int32_t firstColLeft() { return getRowsRect().left - getGridOffsetX(); }
    RECT padded(const RECT& cell);
};
