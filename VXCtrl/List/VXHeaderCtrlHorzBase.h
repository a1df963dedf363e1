#pragma once
// A column header that scrolls horizontally: a horizontal bar along the bottom of the
// host view, and the first visible column with the pixels of it hidden to the left.
// Both follow the bar: the sum of the widths before firstVisibleCol plus headOffsetX is
// the bar's position.

#include "VXCtrl/List/VXHeaderCtrlBase.h"
#include "VXCtrl/Scroll/VXScrollBarVert.h"

class VXHeaderCtrlHorzBase : public VXHeaderCtrlBase, public VXScrollBarBase::INotify {
public:
    explicit VXHeaderCtrlHorzBase(VXUIBase* host);

    int32_t getFirstVisibleCol() override { return m_firstVisibleCol; }
    int32_t getHeadOffsetX() override { return m_headOffsetX; }
    void setColWidth(int32_t col, int32_t width) override;
    void updateHead() override;

    virtual void resetHeadScroll(bool relayout);
    // Sum of the column widths in 96-DPI units; the data layer supplies it.
    virtual int32_t getTotalColWidth() = 0;
    virtual void layoutHeadScrollBar();
    virtual int32_t getHeadScrollBarHeight();

    // Puts pixel p of the columns at the left edge.
    void moveFirstVisibleColTo(int32_t p);
    void onScrollChanged(VXScrollBarBase* bar, int32_t pos) override;

    VXScrollBarHorz& headScrollBar() { return m_headBar; }

protected:
    int32_t totalColWidthPx() { return static_cast<int32_t>(getTotalColWidth() * headScale()); }

private:
    VXScrollBarHorz m_headBar;  // a member child of the host
    int32_t m_headOffsetX = 0;
    int32_t m_firstVisibleCol = 0;
};
