#pragma once
// A grid with its column header above the rows. The header part lives in the grid (a
// second base); its horizontal bar is the grid's, and its first visible column and
// offset are the grid's horizontal scroll state. The mouse is routed to whichever part
// has it: a drag that starts in the rows stays with the rows over the header, and a
// column drag keeps the mouse when it leaves the header.

#include "VXCtrl/List/VXGridView.h"
#include "VXCtrl/List/VXHeaderCtrlHorzBase.h"

class VXGridViewHeader : public VXGridView, public VXHeaderCtrlHorzBase {
public:
    enum Route : int32_t { RouteNone = 0, RouteHead = 1, RouteRows = 2, RouteRowsPressed = 18 };

    VXGridViewHeader(VXUIBase* parent, VXListView::INotify* listener);

    // One answer for both the header and the rows.
    int32_t getColCount() override = 0;
    int32_t getColWidth(int32_t col) override = 0;

    int32_t getGridOffsetX() override { return getHeadOffsetX(); }
    int32_t getGridFirstCol() override { return getFirstVisibleCol(); }

    virtual int32_t getHeadHeight();
    virtual RECT getHeadRect();
    virtual void paintHead(VXDC& dc);
    virtual int32_t getClientWidth(int32_t reserve);
    virtual void onBodyMouse(uint32_t code, POINT pt, MouseInfo* info);

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSize() override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    HCURSOR getCursor(POINT pt) override;
    void resetRows() override;
    RECT getRowsRect() override;
    void layoutScrollBar() override;
    void updateHead() override { updateRows(); }
    void calcHeadContentMaxWidths(std::vector<int32_t>& widths) override;
    using VXHeaderCtrlBase::calcHeadContentMaxWidths;
    void layoutHeadScrollBar() override { layoutScrollBar(); }
    void onScrollChanged(VXScrollBarBase* bar, int32_t pos) override;

    int32_t mouseRoute() const { return m_route; }

private:
    // The header's own rect: the top rows of the view less the vertical bar.
    RECT headerRect();

    int32_t m_route = RouteNone;
};
