/*
 * Maps item indices to equal cells, column by column, and uses that one mapping for both painting
 * and mouse input. itemRect() and itemAt() are inverses built on the same cell size and column
 * height, worked out anew from the view's rect on each call. onMouse() keeps the hovered and
 * selected indices, which drawCellText() reads to choose a cell's fill.
 */
#include "Halvane/Frame/VXListMCViewBase.h"

#include <cmath>
#include <string>

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WndMsg.h"

namespace {
constexpr UINT kTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
}

// Rounded to the nearest pixel: at scale 1.25 the 150 units give 187.5 and so 188. Without a
// window the scale is 1.
int32_t VXListMCViewBase::cellW() const {
    return static_cast<int32_t>(std::lround(kCellW * (getWnd() ? getWnd()->getScaleX() : 1.0f)));
}

int32_t VXListMCViewBase::cellH() const {
    return static_cast<int32_t>(std::lround(kCellH * (getWnd() ? getWnd()->getScaleY() : 1.0f)));
}

int32_t VXListMCViewBase::cellsPerColumn() const {
    const RECT r = getRect();
    const int32_t h = cellH();
    return h > 0 ? (r.bottom - r.top) / h : 0;
}

bool VXListMCViewBase::setSelected(int32_t index) {
    if (index == m_selected) return false;
    m_selected = index;
    return true;
}

// With 21 cells per column, index 45 falls in column 2, row 3. The index is not checked against
// the item count.
RECT VXListMCViewBase::itemRect(int32_t index) {
    const int32_t per = cellsPerColumn();
    if (index < 0 || per <= 0) return RECT{};
    const RECT r = getRect();
    const int32_t col = index / per, row = index % per;
    const int32_t left = r.left + col * cellW(), top = r.top + row * cellH();
    return RECT{left, top, left + cellW(), top + cellH()};
}

int32_t VXListMCViewBase::itemAt(POINT pt) {
    const int32_t n = getItemCount();
    const int32_t per = cellsPerColumn();
    if (n <= 0 || per <= 0) return -1;
    const RECT r = getRect();
    // In a view 400 wide with cells of 150, points from 300 on hit nothing, though onPaint() still
    // draws the column cut off there.
    const int32_t w = cellW(), h = cellH();
    // Only whole cells count.
    const int32_t right = r.left + (r.right - r.left) / w * w, bottom = r.top + per * h;
    if (pt.x < r.left || pt.y < r.top || pt.x >= right || pt.y >= bottom) return -1;
    const int32_t index = (pt.x - r.left) / w * per + (pt.y - r.top) / h;
    return index < n ? index : -1;
}

void VXListMCViewBase::onPaint(VXDC& dc, const RECT&) {
    const RECT r = getRect();
    if (m_style && !m_style->background.isNone()) dc.fillRectA(r, m_style->background);
    const int32_t n = getItemCount();
    const int32_t per = cellsPerColumn();
    // Returning here also keeps the loop below from dividing by zero.
    if (per <= 0) {
        if (n > 0) VX_ASSERT_FAIL();
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const RECT cell = itemRect(i);
        // Cell lefts never decrease with the index, so no later cell can be visible either.
        if (cell.left >= r.right) break;
        drawItem(dc, i, i % per, i / per, cell);
    }
}

void VXListMCViewBase::drawCellText(VXDC& dc, int32_t index, const std::wstring& text, const RECT& cell) {
    if (m_style) {
        const VXColor fill = index == m_selected  ? m_style->selBackground
                             : index == m_hovered ? m_style->rowHot
                                                  : m_style->rowBackground;
        if (!fill.isNone()) dc.fillRectA(cell, fill);
        dc.setTextColor(m_style->text);
        if (VXWnd* wnd = getWnd()) dc.selectFont(m_style->font.getFont(static_cast<int>(wnd->getDpiX())));
    }
    RECT t{cell.left + static_cast<int32_t>(4 * (getWnd() ? getWnd()->getScaleX() : 1.0f)), cell.top, cell.right,
           cell.bottom};
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &t, kTextFormat);
}

void VXListMCViewBase::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    if (code == WndMsg::MouseLeave) {
        if (m_hovered != -1) {
            m_hovered = -1;
            repaint();
        }
        return;
    }
    const int32_t index = itemAt(pt);
    if (code == WndMsg::MouseMove) {
        if (index != m_hovered) {
            m_hovered = index;
            repaint();
        }
    } else if (code == WndMsg::LButtonDown && index >= 0 && index != m_selected) {
        // An override of setSelected() may refuse; onSelected() follows only a change it reports.
        if (setSelected(index)) onSelected();
        repaint();
    }
}
