/*
 * Gives the rows two heights, one for separators and one for the other kinds, and derives the
 * menu's size, the check and arrow columns and the drawing from them. Style pointers come from the
 * theme at construction; without a theme the item height is 0 and drawRow1 draws nothing.
 * onRowBKMouse filters the mouse before the base class sees it, so separators, sub-menu rows and
 * disabled items don't act as ordinary clicks.
 */
#include "VXCtrl/Menu/VXMenuView.h"

#include <algorithm>

#include "Include/VXLog.h"
#include "VXCtrl/Theme/VXUITheme.h"

VXMenuView::VXMenuView(VXListView::INotify* listener) : VXMenuViewBaseT(nullptr, listener) {
    if (VXUITheme* theme = getCurrentTheme()) {
        m_menuStyle = &theme->menu;
        setListStyle(&theme->menu);
    }
}

int32_t VXMenuView::itemHeight() { return static_cast<int32_t>((m_menuStyle ? m_menuStyle->rowHeight : 0) * scaleY()); }
int32_t VXMenuView::separatorHeight() { return static_cast<int32_t>(9 * scaleY()); }

int32_t VXMenuView::getRowHeight(int32_t row) {
    return getItemType(row) == Separator ? separatorHeight() : itemHeight();
}

int32_t VXMenuView::getRowTotalHeight() {
    const int32_t seps = getSeparatorCount();
    // Computes the sum without visiting the rows: 5 rows with 2 separators, at heights 20 and 9,
    // give 18 + 60 = 78. A subclass must therefore keep getSeparatorCount in step with
    // getItemType, or the total drifts from the real row heights.
    return seps * separatorHeight() + (getRowCount() - seps) * itemHeight();
}

SIZE VXMenuView::getSize(int32_t, int32_t) {
    VXFontRes* font = m_menuStyle ? m_menuStyle->font.getFont(dpi()) : nullptr;
    int32_t w = getMaxTextWidth(font) + 2 * static_cast<int32_t>(4 * scaleX()) + 2;
    // The check and arrow columns are square, as wide as an item is high; drawRow1 takes the same
    // amounts off the text.
    if (hasCheckColumn()) w += itemHeight();
    if (m_subMenuColumn) w += itemHeight();
    const SIZE min = getMinSize();
    // This override doesn't call the base getSize, so the two pixels for the frame are added here.
    return SIZE{std::max(w + 2, min.cx), std::max(getRowTotalHeight() + 2, min.cy)};
}

void VXMenuView::drawItemText(VXDC& dc, int32_t row, RECT& textRect) {
    wchar_t buffer[kTextCapacity] = {};
    const wchar_t* text = getItemText(row, buffer, kTextCapacity);
    if (text && *text) dc.drawTextW(text, -1, &textRect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void VXMenuView::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    if (!m_menuStyle) return;
    const int32_t b = itemHeight();
    RECT text = ctx.contentRect;
    if (hasCheckColumn()) text.left += b;
    if (m_subMenuColumn) text.right -= b;
    switch (getItemType(ctx.row)) {
    case Item:
    case Item2:
        if (hasCheckColumn() && isItemChecked(ctx.row)) {
            // The box stops 4 scaled pixels short of the text, leaving a gap after the check mark.
            const RECT box{ctx.contentRect.left, ctx.rowRect.top,
                           ctx.contentRect.left + b - static_cast<int32_t>(4 * scaleX()), ctx.rowRect.bottom};
            dc.drawLines(6 * scaleX(), 11 * scaleY(), 43, box, m_menuStyle->glyph, 2);
        }
        break;
    case Separator: {
        const int32_t y = (ctx.contentRect.top + ctx.contentRect.bottom) / 2;
        dc.drawLine(ctx.contentRect.left, y, ctx.contentRect.right, y, m_menuStyle->separator);
        return;
    }
    case SubMenu: {
        const int32_t room = ctx.contentRect.right - text.right;
        // The arrow's square is sized by the smaller of row height and column width: for 20 by 20,
        // 0.382 * 20 is cut to 7, and the top lies (20 - 7) / 2 = 6 below the row's.
        const auto side = static_cast<int32_t>(0.382 * std::min(rectHeight(ctx.rowRect), room));
        const int32_t top = ctx.rowRect.top + (rectHeight(ctx.rowRect) - side) / 2;
        dc.drawArrowRight(RECT{ctx.contentRect.right - side, top, ctx.contentRect.right, top + side},
                          m_menuStyle->glyph);
        break;
    }
    default:
        // An unknown kind is still shown as text.
        VX_ASSERT_FAIL();
        break;
    }
    const VXFontRes* old = dc.selectFont(m_menuStyle->font.getFont(dpi()));
    if (isItemDisabled(ctx.row)) {
        // Greyed like the separators, whatever the hover colour.
        const VXColor before = dc.setTextColor(m_menuStyle->separator);
        drawItemText(dc, ctx.row, text);
        dc.setTextColor(before);
    } else {
        drawItemText(dc, ctx.row, text);
    }
    dc.selectFont(old);
}

void VXMenuView::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    // The row can be negative when the mouse is over none, so the kind is asked for only from 0
    // up.
    const bool separator = ctx.row >= 0 && getItemType(ctx.row) == Separator;
    if (code == WndMsg::MouseMove) {
        // A separator counts as no row, so moving onto one clears the hover. A move that changes
        // the hover ends here and isn't passed to the base.
        const int32_t target = separator ? -1 : ctx.row;
        if (target != hoverRow()) {
            setHover(target);
            return;
        }
        if (separator) return;
    } else if (code == WndMsg::LButtonUp) {
        if (separator || (ctx.row >= 0 && getItemType(ctx.row) == SubMenu)) return;
        if (ctx.row >= 0 && isItemDisabled(ctx.row)) return;
        // The chain is closed before the base handles the click. A row that is already selected
        // skips the close, yet still goes on to the base.
        if (ctx.row != -1 && !isRowSelected(ctx)) VXPopWnd::closeRootPop(&wnd());
    }
    VXMenuViewBaseT::onRowBKMouse(ctx, code, pt, info);
}
