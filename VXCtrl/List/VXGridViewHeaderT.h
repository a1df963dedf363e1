/*
 * Splits one view into a caption strip and rows that share its two scroll bars. layoutScrollBar
 * decides which bars show; headerRect and getRowsRect then read the bars' visibility, so painting
 * and row geometry follow the last layout. Mouse events go through onMouse, which keeps in m_route
 * the part that has the mouse and tells the parts of a change with enter and leave events.
 */
#pragma once
// A grid with its column header above the rows. The header part lives in the grid (a
// second base); its horizontal bar is the grid's, and its first visible column and
// offset are the grid's horizontal scroll state. The mouse is routed to whichever part
// has it: a drag that starts in the rows stays with the rows over the header, and a
// column drag keeps the mouse when it leaves the header. GridBase is VXGridView or a
// layer over it. The members are defined below the class, out of line, so that a
// header that names an instantiation extern (VXGridViewHeader.h) spares its users from
// compiling them.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Include/VXLog.h"
#include "VXCtrl/List/VXGridView.h"
#include "VXCtrl/List/VXHeaderCtrlHorzBase.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

template <class GridBase>
class VXGridViewHeaderT : public GridBase, public VXHeaderCtrlHorzBase {
public:
    // RouteRowsPressed means the rows have the mouse and took a left press whose release has not
    // come through onMouse yet.
    enum Route : int32_t { RouteNone = 0, RouteHead = 1, RouteRows = 2, RouteRowsPressed = 18 };

    VXGridViewHeaderT(VXUIBase* parent, VXListView::INotify* listener);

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
    void updateHead() override { this->updateRows(); }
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

template <class GridBase>
VXGridViewHeaderT<GridBase>::VXGridViewHeaderT(VXUIBase* parent, VXListView::INotify* listener)
    : GridBase(parent, listener), VXHeaderCtrlHorzBase(this) {}

template <class GridBase>
int32_t VXGridViewHeaderT<GridBase>::getHeadHeight() {
    return static_cast<int32_t>(30 * this->scaleY());
}

template <class GridBase>
RECT VXGridViewHeaderT<GridBase>::getHeadRect() {
    RECT r = this->getRect();
    // A view lower than its header cuts it: at a height of 20, a 30-pixel header is 20 high.
    r.bottom = std::min(r.bottom, r.top + getHeadHeight());
    return r;
}

template <class GridBase>
RECT VXGridViewHeaderT<GridBase>::headerRect() {
    RECT r = getHeadRect();
    // The vertical bar starts at the top of the view, beside the captions, so they give up its
    // width.
    if (!this->scrollBar().isHidden()) r.right -= this->getScrollBarWidth();
    return r;
}

template <class GridBase>
int32_t VXGridViewHeaderT<GridBase>::getClientWidth(int32_t reserve) {
    return rectWidth(this->getRect()) - reserve;
}

template <class GridBase>
RECT VXGridViewHeaderT<GridBase>::getRowsRect() {
    RECT r = this->getRect();
    if (!this->scrollBar().isHidden()) r.right -= this->getScrollBarWidth();
    r.top += getHeadHeight();
    if (!headScrollBar().isHidden()) r.bottom -= getHeadScrollBarHeight();
    return r;
}

template <class GridBase>
void VXGridViewHeaderT<GridBase>::paintHead(VXDC& dc) {
    const RECT head = headerRect();
    const RECT old = dc.getClipRect();
    // A scrolled first caption starts left of the strip, so drawing is clipped to it; intersecting
    // with the old clip keeps a partial repaint from growing.
    dc.setClip(intersectRect(old, head));
    drawItems(dc, head, false, true);
    dc.setClip(old);
}

template <class GridBase>
void VXGridViewHeaderT<GridBase>::onPaint(VXDC& dc, const RECT& clip) {
    if (this->listStyle() && !this->listStyle()->background.isNone())
        dc.fillRectA(this->getRect(), this->listStyle()->background);
    // A repaint of a few cells leaves the captions alone.
    if (!isRectEmpty(intersectRect(headerRect(), clip))) paintHead(dc);
    VXListRowContext ctx;
    ctx.kind = VXListRowContext::Painting;
    ctx.area = getRowsRect();
    const RECT old = dc.getClipRect();
    // Rows draw only where their area, the repainted part and the clip in force overlap; without
    // overlap the return comes before the clip is touched.
    const RECT area = intersectRect(intersectRect(ctx.area, clip), old);
    if (isRectEmpty(area)) return;
    dc.setClip(area);
    this->paintRows(dc, ctx);
    dc.setClip(old);
}

// Each bar takes room that may force the other to show. With a 400 by 330 view, a 30-pixel header,
// 10-pixel bars, 295 pixels of rows and 405 of columns, the rows fit in 300 at first, but the
// columns need a horizontal bar; that leaves 290, so the vertical bar shows too and the width
// falls to 390.
template <class GridBase>
void VXGridViewHeaderT<GridBase>::layoutScrollBar() {
    const RECT r = this->getRect();
    // Not placed yet: an empty rect has nothing to scroll.
    int32_t w = std::max(getClientWidth(0), 0);
    int32_t h = std::max(rectHeight(r) - getHeadHeight(), 0);
    const int32_t g = getHeadScrollBarHeight();
    const int32_t v = this->getScrollBarWidth();
    const int32_t total = this->getRowsTotalHeight();
    const int32_t cols = totalColWidthPx();
    bool needV = h < total;
    // Narrowed before the columns are tested, since the vertical bar alone can make them overflow.
    if (needV) w = std::max(getClientWidth(v), 0);
    const bool needH = w < cols;
    if (needH) {
        h = std::max(h - g, 0);
        // The columns need no second test: the horizontal bar already shows, and less width cannot
        // remove the need for it.
        if (!needV && h < total) {
            needV = true;
            w = std::max(getClientWidth(v), 0);
        }
    }
    VXScrollBarVert& vbar = this->scrollBar();
    if (needV) {
        vbar.setRect(RECT{r.right - v, r.top, r.right, needH ? r.bottom - g : r.bottom});
        vbar.show();
        vbar.setRange(total, h);
    } else {
        vbar.setPos(0);
        vbar.hide();
    }
    VXScrollBarHorz& hbar = headScrollBar();
    if (needH) {
        hbar.setRect(RECT{r.left, r.bottom - g, needV ? r.right - v : r.right, r.bottom});
        hbar.show();
        hbar.setRange(cols, w);
    } else {
        hbar.setPos(0);
        hbar.hide();
    }
}

template <class GridBase>
void VXGridViewHeaderT<GridBase>::onSize() {
    // The layout comes first because it settles which bars show; rows and columns then move to the
    // bars' positions, or to 0 where a bar is hidden.
    layoutScrollBar();
    this->moveFirstVidibleRowTo(this->scrollBar().isHidden() ? 0 : this->scrollBar().pos());
    moveFirstVisibleColTo(headScrollBar().isHidden() ? 0 : headScrollBar().pos());
}

template <class GridBase>
void VXGridViewHeaderT<GridBase>::resetRows() {
    resetHeadScroll(false);
    GridBase::resetRows();
}

template <class GridBase>
HCURSOR VXGridViewHeaderT<GridBase>::getCursor(POINT pt) {
    // A drag keeps the header's cursor even when the mouse slips into the rows.
    if (isDragging() || ::ptInRect(getHeadRect(), pt)) return getHeadCursor(headerRect(), pt);
    return nullptr;
}

template <class GridBase>
void VXGridViewHeaderT<GridBase>::calcHeadContentMaxWidths(std::vector<int32_t>& widths) {
    static const VXFont kNone;
    const VXFont& font = headerStyle() ? headerStyle()->font : kNone;
    this->calcContentMaxWidths(widths, font);
    calcHeadContentMaxWidths(widths, font);
}

template <class GridBase>
void VXGridViewHeaderT<GridBase>::onScrollChanged(VXScrollBarBase* bar, int32_t pos) {
    // The grid hears both bars, so the address tells them apart; the base handles the vertical
    // one.
    if (bar == &headScrollBar())
        moveFirstVisibleColTo(pos);
    else
        GridBase::onScrollChanged(bar, pos);
}

// The rows' enter and leave events made up by onMouse pass through here too, so an override sees
// the full sequence.
template <class GridBase>
void VXGridViewHeaderT<GridBase>::onBodyMouse(uint32_t code, POINT pt, MouseInfo* info) {
    GridBase::onMouse(code, pt, info);
}

template <class GridBase>
void VXGridViewHeaderT<GridBase>::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    // Only codes in this range may move the route; others go to a part by position and leave
    // m_route as it is.
    const bool mouseMsg = code >= WndMsg::MouseMove && code <= 526;
    if (code == WndMsg::MouseLeave) {
        // A leave belongs to the part that had the mouse, so m_route decides here and pt does not.
        if (m_route == RouteHead)
            onHeadMouse(code, headerRect(), pt, info);
        else if (m_route == RouteRows || m_route == RouteRowsPressed)
            onBodyMouse(code, pt, info);
        else
            VX_ASSERT_FAIL();
        return;
    }
    // The capture is checked as well as the route: if it was lost without a release arriving here,
    // m_route still says pressed, but the header can take the mouse again.
    const bool rowsHoldButton =
        m_route == RouteRowsPressed && this->getWnd() && this->getWnd()->getCaptureView() == this;
    if (!rowsHoldButton && (isDragging() || pt.y < this->getRect().top + getHeadHeight())) {
        // The old part hears its leave before the new one hears its enter, then the event itself
        // follows. An event that is already an enter gets no made-up one, or the part would hear
        // it twice.
        if (mouseMsg && m_route != RouteHead) {
            if (m_route == RouteRows || m_route == RouteRowsPressed) onBodyMouse(WndMsg::MouseLeave, pt, info);
            m_route = RouteHead;
            if (code != WndMsg::MouseEnter) onHeadMouse(WndMsg::MouseEnter, headerRect(), pt, info);
        }
        onHeadMouse(code, headerRect(), pt, info);
        return;
    }
    // Pressed counts as being in the rows, so a move with the button down does not reset the route
    // to RouteRows.
    if (mouseMsg && m_route != RouteRows && m_route != RouteRowsPressed) {
        if (m_route == RouteHead) onHeadMouse(WndMsg::MouseLeave, headerRect(), pt, info);
        m_route = RouteRows;
        if (code != WndMsg::MouseEnter) onBodyMouse(WndMsg::MouseEnter, pt, info);
    }
    // Read before the rows handle the event, so the check below judges the route the press arrived
    // with.
    const int32_t before = m_route;
    onBodyMouse(code, pt, info);
    if (code == WndMsg::LButtonDown) {
        if (before != RouteRows && before != RouteRowsPressed) VX_ASSERT_FAIL();
        m_route = RouteRowsPressed;
    } else if (code == WndMsg::LButtonUp) {
        m_route = RouteRows;
    }
}
