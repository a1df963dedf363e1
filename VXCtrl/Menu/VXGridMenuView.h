#pragma once
// A menu of cells: its items fill a grid column by column, eight to a column. A click
// on a cell that holds an item reports the item's index and closes the pop-up chain.
// Concrete grid menus supply the item count, the column width and the cell drawing.

#include "VXCtrl/List/VXGridView.h"
#include "VXCtrl/Menu/VXMenuViewBaseT.h"

class VXGridMenuView : public VXMenuViewBaseT<VXGridView> {
public:
    static constexpr int32_t kRowsPerColumn = 8;

    class INotify {
    public:
        virtual void onGridMenuItemClicked(VXGridMenuView* menu, int32_t item) = 0;

    protected:
        ~INotify() = default;
    };

    // The listener is not owned; the menu has no parent view.
    explicit VXGridMenuView(INotify* listener);

    virtual int32_t getMenuItemCount() = 0;
    // The item of a cell, or -1 for an empty one.
    int32_t itemAt(int32_t row, int32_t col);
    int32_t hoverItem() const { return m_hoverItem; }

    int32_t getRowCount() override;
    int32_t getColCount() override;
    void resetRows() override;
    void drawItem0(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    void onGridViewItemClicked(int32_t row, int32_t col, const RECT& cell, POINT pt) override;

private:
    void setHoverItem(int32_t item);

    int32_t m_hoverItem = -1;
    INotify* m_gridListener;
};
