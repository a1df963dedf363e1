#pragma once
// A list that scrolls vertically with an embedded scroll bar. The first visible row
// and the pixels of it hidden above the rows area are the only scrolling state and
// follow the bar: firstRow × rowHeight + firstRowOffset = the bar's position.

#include "VXCtrl/List/VXListView.h"
#include "VXCtrl/Scroll/VXScrollBarVert.h"

class VXListViewVert : public VXListView, public VXScrollBarBase::INotify {
public:
    VXListViewVert(VXUIBase* parent, VXListView::INotify* listener);

    virtual void layoutScrollBar();
    virtual void scrollToRowMid(int32_t row);
    virtual void visibleRow(int32_t row);
    virtual bool isRowVisible(int32_t row);
    virtual void onFirstRowChanged() {}
    // Puts pixel p of the rows at the top of the rows area; true when anything moved.
    virtual bool moveFirstVidibleRowTo(int32_t p);
    virtual int32_t getRowsTotalHeight() { return getRowTotalHeight(); }
    virtual int32_t getScrollBarWidth();

    void scrollToEnd();
    void scrollToTop();

    void onSize() override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    int32_t getFirstVisibleRow() override { return m_firstRow; }
    int32_t getFirstRowOffset() override { return m_firstRowOffset; }
    void updateRows() override;
    void resetRows() override;
    RECT getRowsRect() override;
    void onScrollChanged(VXScrollBarBase* bar, int32_t pos) override;

    VXScrollBarVert& scrollBar() { return m_scrollBar; }

protected:
    void setFirstRow(int32_t row, int32_t offset) {
        m_firstRow = row;
        m_firstRowOffset = offset;
    }
    // Moves the bar (clamped), the first row after it, and repaints.
    void scrollBarTo(int32_t pos);

private:
    VXScrollBarVert m_scrollBar;  // a member child
    int32_t m_firstRowOffset = 0;
    int32_t m_firstRow = 0;
};
