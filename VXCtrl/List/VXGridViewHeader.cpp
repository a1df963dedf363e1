#include "VXCtrl/List/VXGridViewHeader.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

VXGridViewHeader::VXGridViewHeader(VXUIBase* parent, VXListView::INotify* listener)
    : VXGridView(parent, listener), VXHeaderCtrlHorzBase(this) {}

int32_t VXGridViewHeader::getHeadHeight() { return static_cast<int32_t>(30 * scaleY()); }

RECT VXGridViewHeader::getHeadRect() {
    RECT r = getRect();
    r.bottom = std::min(r.bottom, r.top + getHeadHeight());
    return r;
}

RECT VXGridViewHeader::headerRect() {
    RECT r = getHeadRect();
    if (!scrollBar().isHidden()) r.right -= getScrollBarWidth();
    return r;
}

int32_t VXGridViewHeader::getClientWidth(int32_t reserve) { return rectWidth(getRect()) - reserve; }

RECT VXGridViewHeader::getRowsRect() {
    RECT r = getRect();
    if (!scrollBar().isHidden()) r.right -= getScrollBarWidth();
    r.top += getHeadHeight();
    if (!headScrollBar().isHidden()) r.bottom -= getHeadScrollBarHeight();
    return r;
}

void VXGridViewHeader::paintHead(VXDC& dc) {
    const RECT head = headerRect();
    const RECT old = dc.getClipRect();
    dc.setClip(intersectRect(old, head));
    drawItems(dc, head, false, true);
    dc.setClip(old);
}

void VXGridViewHeader::onPaint(VXDC& dc, const RECT& clip) {
    if (listStyle() && !listStyle()->background.isNone()) dc.fillRectA(getRect(), listStyle()->background);
    // A repaint of a few cells leaves the captions alone.
    if (!isRectEmpty(intersectRect(headerRect(), clip))) paintHead(dc);
    VXListRowContext ctx;
    ctx.kind = VXListRowContext::Painting;
    ctx.area = getRowsRect();
    const RECT old = dc.getClipRect();
    const RECT area = intersectRect(intersectRect(ctx.area, clip), old);
    if (isRectEmpty(area)) return;
    dc.setClip(area);
    paintRows(dc, ctx);
    dc.setClip(old);
}

void VXGridViewHeader::layoutScrollBar() {
    const RECT r = getRect();
    // Not placed yet: an empty rect has nothing to scroll.
    int32_t w = std::max(getClientWidth(0), 0);
    int32_t h = std::max(rectHeight(r) - getHeadHeight(), 0);
    const int32_t g = getHeadScrollBarHeight();
    const int32_t v = getScrollBarWidth();
    const int32_t total = getRowsTotalHeight();
    const int32_t cols = totalColWidthPx();
    bool needV = h < total;
    if (needV) w = std::max(getClientWidth(v), 0);
    const bool needH = w < cols;
    if (needH) {
        h = std::max(h - g, 0);
        if (!needV && h < total) {
            needV = true;
            w = std::max(getClientWidth(v), 0);
        }
    }
    VXScrollBarVert& vbar = scrollBar();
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

void VXGridViewHeader::onSize() {
    layoutScrollBar();
    moveFirstVidibleRowTo(scrollBar().isHidden() ? 0 : scrollBar().pos());
    moveFirstVisibleColTo(headScrollBar().isHidden() ? 0 : headScrollBar().pos());
}

void VXGridViewHeader::resetRows() {
    resetHeadScroll(false);
    VXGridView::resetRows();
}

HCURSOR VXGridViewHeader::getCursor(POINT pt) {
    if (isDragging() || ::ptInRect(getHeadRect(), pt)) return getHeadCursor(headerRect(), pt);
    return nullptr;
}

void VXGridViewHeader::calcHeadContentMaxWidths(std::vector<int32_t>& widths) {
    static const VXFont kNone;
    const VXFont& font = headerStyle() ? headerStyle()->font : kNone;
    calcContentMaxWidths(widths, font);
    calcHeadContentMaxWidths(widths, font);
}

void VXGridViewHeader::onScrollChanged(VXScrollBarBase* bar, int32_t pos) {
    if (bar == &headScrollBar())
        moveFirstVisibleColTo(pos);
    else
        VXGridView::onScrollChanged(bar, pos);
}

void VXGridViewHeader::onBodyMouse(uint32_t code, POINT pt, MouseInfo* info) { VXGridView::onMouse(code, pt, info); }

void VXGridViewHeader::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    const bool mouseMsg = code >= WndMsg::MouseMove && code <= 526;
    if (code == WndMsg::MouseLeave) {
        if (m_route == RouteHead)
            onHeadMouse(code, headerRect(), pt, info);
        else if (m_route == RouteRows || m_route == RouteRowsPressed)
            onBodyMouse(code, pt, info);
        else
            VX_ASSERT_FAIL();
        return;
    }
    const bool rowsHoldButton = m_route == RouteRowsPressed && getWnd() && getWnd()->getCaptureView() == this;
    if (!rowsHoldButton && (isDragging() || pt.y < getRect().top + getHeadHeight())) {
        if (mouseMsg && m_route != RouteHead) {
            if (m_route == RouteRows || m_route == RouteRowsPressed) onBodyMouse(WndMsg::MouseLeave, pt, info);
            m_route = RouteHead;
            if (code != WndMsg::MouseEnter) onHeadMouse(WndMsg::MouseEnter, headerRect(), pt, info);
        }
        onHeadMouse(code, headerRect(), pt, info);
        return;
    }
    if (mouseMsg && m_route != RouteRows && m_route != RouteRowsPressed) {
        if (m_route == RouteHead) onHeadMouse(WndMsg::MouseLeave, headerRect(), pt, info);
        m_route = RouteRows;
        if (code != WndMsg::MouseEnter) onBodyMouse(WndMsg::MouseEnter, pt, info);
    }
    const int32_t before = m_route;
    onBodyMouse(code, pt, info);
    if (code == WndMsg::LButtonDown) {
        if (before != RouteRows && before != RouteRowsPressed) VX_ASSERT_FAIL();
        m_route = RouteRowsPressed;
    } else if (code == WndMsg::LButtonUp) {
        m_route = RouteRows;
    }
}
