/*
 * Paints a strip of tabs and turns mouse input into a current tab, owner notices and drag moves.
 * Painting and hit testing both start from pixelWidths, getFirstVisible and getItemsRect, so what
 * is drawn and what is hit agree on the tab edges. A press runs through pressItem, which may
 * change the current tab, and then onItemClicked. The moving strip adds a drag index and a cache
 * of widths, set on a press and dropped together by endDrag.
 */
#include "VXCtrl/Tab/VXTabCtrlView.h"

#include <cmath>

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

VXTabCtrlView::VXTabCtrlView(VXUIBase* parent, INotify* notify) : VXUIBase(parent), m_notify(notify) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->tabStrip);
}

float VXTabCtrlView::scale() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }

int VXTabCtrlView::dpi() const { return getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96; }

std::vector<int32_t> VXTabCtrlView::pixelWidths() {
    std::vector<int32_t> out;
    const int n = getItemCount();
    out.reserve(n);
    // Rounding per tab gives whole pixel edges that painting, hit testing and dragging can share.
    for (int i = 0; i < n; ++i) out.push_back(static_cast<int32_t>(std::lround(getItemWidth(i) * scale())));
    return out;
}

int VXTabCtrlView::getItem(POINT pt, RECT* tab) {
    const std::vector<int32_t> widths = pixelWidths();
    return vxtab::hitTest(widths, getFirstVisible(), getRect().left, getItemsRect(), pt, tab);
}

void VXTabCtrlView::notifyTabButton(int kind) {
    if (m_notify) m_notify->onTabButtonClicked(this, kind);
}

// This level only tells the owner and stores nothing; VXTabCtrlViewCur calls it first and then
// records the index.
void VXTabCtrlView::setCurItem(int index) {
    if (m_notify) m_notify->onTabChanged(this, index);
}

void VXTabCtrlView::onItemClicked(int index, POINT pt, const RECT& tab) {
    if (m_notify) m_notify->onTabClicked(this, index, pt, tab);
}

int VXTabCtrlView::pressItem(POINT pt, RECT* tab) {
    const int index = getItem(pt, tab);
    // Pressing the tab that is already current sends no onTabChanged, but the callers still report
    // the click.
    if (index >= 0 && !isCurItem(index)) {
        setCurItem(index);
        repaint();
    }
    return index;
}

void VXTabCtrlView::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    if (code != WndMsg::LButtonDown) return;
    RECT tab{};
    const int index = pressItem(pt, &tab);
    if (index >= 0) onItemClicked(index, pt, tab);
}

void VXTabCtrlView::drawItemBk(VXDC& dc, int index, const RECT& rect) {
    const TabStyle* s = tabStyle();
    if (!s) return;
    VXColor start, frame, end, text, line;
    // Starts with the base line, one pixel thick; only the current tab swaps in the accent line,
    // which by default lies on the opposite edge.
    int lineWidth = 1, lineY = getBaseLineY(rect);
    switch (getItemState(index)) {
        case vxtab::kNormal:
            start = s->normalStart, frame = s->normalFrame, end = s->normalEnd, text = s->normalText;
            line = s->baseLine;
            break;
        case vxtab::kHovered:
            start = s->hotStart, frame = s->hotFrame, end = s->hotEnd, text = s->hotText, line = s->baseLine;
            break;
        case vxtab::kCurrent:
            start = s->curStart, frame = s->curFrame, end = s->curEnd, text = s->curText, line = s->accentLine;
            lineWidth = s->accentWidth, lineY = getAccentLineY(rect);
            break;
        default:
            // A state outside the three known ones paints no background and only resets the text
            // colour.
            dc.setTextColor(VXColor());
            return;
    }
    // Alpha 0 means the part is not drawn: no start colour leaves the tab unfilled, and no end
    // colour gives a flat fill.
    if (start.a != 0) {
        if (end.a == 0) dc.fillRectA(rect, start);
        else dc.drawRoundRect(rect, 0, 0, start, end);
    }
    dc.setTextColor(text);
    // A frame takes the place of both the edge line and the separator, hence the early return.
    if (frame.a != 0) {
        dc.frameRect(rect, frame);
        return;
    }
    if (line.a != 0 && lineWidth > 0) {
        // A flat-capped line of the width, growing inward from its edge.
        const bool atTop = lineY <= rect.top;
        // For a tab from row 0 to 30 and a width of 2, a line at row 29 fills rows 28 and 29, and
        // a line at row 0 fills rows 0 and 1.
        const RECT band = atTop ? RECT{rect.left, rect.top, rect.right, rect.top + lineWidth}
                                : RECT{rect.left, lineY + 1 - lineWidth, rect.right, lineY + 1};
        dc.fillRectA(band, line);
    }
    if (s->separator.a != 0) dc.fillRectA({rect.right - 1, rect.top, rect.right, rect.bottom}, s->separator);
}

int32_t VXTabCtrlView::paintTabs(VXDC& dc) {
    const RECT view = getRect();
    const RECT items = getItemsRect();
    const std::vector<int32_t> widths = pixelWidths();
    const RECT oldClip = dc.getClipRect();
    // Intersecting with the old clip keeps the tabs inside the area being painted as well as off
    // the buttons' room; the old clip is put back after the loop.
    dc.setClip(intersectRect(oldClip, items));
    int32_t left = view.left;
    const int first = getFirstVisible();
    for (int i = first; i < static_cast<int>(widths.size()); ++i) {
        const int32_t right = left + widths[i];
        // The first visible tab is always drawn (clipped when wider than the area).
        if (i != first && right > items.right) break;
        RECT tab{left, items.top, right, items.bottom};
        drawItemBk(dc, i, tab);
        // Leaves the last pixel column to the separator that drawItemBk has just drawn: a tab from
        // 100 to 180 hands drawItem 100 to 179.
        if (tabStyle() && tabStyle()->separator.a != 0 && getItemState(i) != vxtab::kCurrent &&
            tabStyle()->normalFrame.a == 0)
            tab.right -= 1;
        drawItem(dc, i, tab);
        left = right;
    }
    dc.setClip(oldClip);
    // With no tab drawn this is the view's left edge, so the base line then spans the whole strip.
    return left;
}

void VXTabCtrlView::paintBaseLine(VXDC& dc, int32_t lastRight) {
    const TabStyle* s = tabStyle();
    const RECT view = getRect();
    // Nothing is left to draw once the tabs reach the right edge of the view.
    if (!s || s->baseLine.a == 0 || lastRight >= view.right) return;
    const int y = getBaseLineY(view);
    dc.fillRectA({lastRight, y, view.right, y + 1}, s->baseLine);
}

void VXTabCtrlView::onPaint(VXDC& dc, const RECT&) {
    const TabStyle* s = tabStyle();
    if (!s) return;
    if (s->background.a != 0) dc.fillRectA(getRect(), s->background);
    const VXFontRes* oldFont = dc.selectFont(s->font.getFont(dpi()));
    // paintTabs runs first as the argument, and its result tells the base line where to start.
    paintBaseLine(dc, paintTabs(dc));
    dc.selectFont(oldFont);
}

// ---------------------------------------------------------------------------------------
// Dragging

int VXTabCtrlViewMove::getItemByCache(POINT pt) {
    const int count = getItemCount();
    if (count == 0) return -1;
    // The cache is walked by tab index, so it must hold one width for each tab in the list.
    if (!VX_ASSERT(static_cast<int>(m_widthCache.size()) == count)) return -1;
    return vxtab::itemByCache(m_widthCache, getFirstVisible(), getRect().left, pt.x);
}

void VXTabCtrlViewMove::endDrag() {
    // Both are reset together, as -1 marks that no drag runs. Calling this again changes nothing,
    // so a release followed by a capture change does no harm.
    m_drag = -1;
    m_widthCache.clear();
}

// Handles presses itself through pressItem and does not call the base onMouse, which would report
// the same click a second time.
void VXTabCtrlViewMove::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    switch (code) {
        case WndMsg::LButtonDown: {
            RECT tab{};
            const int index = pressItem(pt, &tab);
            if (index < 0) break;
            // The drag is set up before the owner hears of the click, so an endDrag called from
            // onTabClicked holds.
            m_drag = index;
            m_widthCache = pixelWidths();
            onItemClicked(index, pt, tab);
            return;
        }
        case WndMsg::MouseMove:
            // If the list changed size during the drag, the move is skipped here, before
            // getItemByCache would assert on it.
            if (m_drag >= 0 && static_cast<int>(m_widthCache.size()) == getItemCount()) {
                const int slot = getItemByCache(pt);
                if (slot >= 0 && slot != m_drag) {
                    moveItem(m_drag, slot);
                    // The dragged tab now sits in the new slot, so the index follows it, and the
                    // cache is rebuilt because the widths changed order too.
                    m_drag = slot;
                    m_widthCache = pixelWidths();
                    repaint();
                }
            }
            break;
        case WndMsg::LButtonUp:
        // Losing the capture ends the drag as well, since the button release may then never arrive
        // here.
        case WndMsg::CaptureChanged:
            endDrag();
            break;
        default:
            break;
    }
    // Hover follows; the base strip only handles presses, done above.
    if (code == WndMsg::MouseMove) setHover(getItem(pt));
    else if (code == WndMsg::MouseLeave) setHover(-1);
    (void)info;
}
