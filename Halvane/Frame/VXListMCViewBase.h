#pragma once
// A list of equal cells laid out in columns: top to bottom, then the next
// column to the right. One cell may be hovered and one selected. The block
// editors show their lists of watch lists and spread lists in it. UI thread
// only.

#include <cstdint>

#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXUIBase.h"

class VXListMCViewBase : public VXUIBase {
public:
    static constexpr int32_t kCellW = 150, kCellH = 28;  // 96-DPI units

    virtual int32_t getItemCount() = 0;
    // Paints cell `index`, the `row`-th of column `col`, in `cell`.
    virtual void drawItem(VXDC& dc, int32_t index, int32_t row, int32_t col, const RECT& cell) = 0;
    // False, and nothing changes, for the index already selected.
    virtual bool setSelected(int32_t index);
    virtual void onSelected() {}

    int32_t getSelected() const { return m_selected; }
    int32_t getHovered() const { return m_hovered; }
    // The cell under a point, -1 for none.
    int32_t itemAt(POINT pt);
    // The cell's rect in the view (clipped to nothing past the view's columns).
    RECT itemRect(int32_t index);

    void setListStyle(const ListViewStyle* style) { m_style = style; }
    const ListViewStyle* listStyle() const { return m_style; }

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

protected:
    // Fills a cell by its state and writes the text left-aligned in it.
    void drawCellText(VXDC& dc, int32_t index, const std::wstring& text, const RECT& cell);
    int32_t cellW() const;
    int32_t cellH() const;
    // Cells in one column; 0 when not even one fits.
    int32_t cellsPerColumn() const;

private:
    const ListViewStyle* m_style = nullptr;
    int32_t m_hovered = -1;
    int32_t m_selected = -1;
};
