/*
 * Joins the item list to the arrow and drag strip, so that a change to the tabs also updates
 * scroll position, arrows and picture. The list holds texts and widths, while the strip holds the
 * current index m_cur, which is passed by reference into list calls that may have to shift it.
 * addTab, delTab and clearTabs change the list first and then run onSize, which reads the new
 * widths. Painting runs the plain strip's pass and then a second one over the visible tabs.
 */
#include "VXCtrl/Tab/VXTabCtrl3Move.h"

#include <cmath>

#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"


ButtonArrow::ButtonArrow(VXUIBase* parent, INotify* notify, bool right)
    : VXButtonView(parent, notify), m_right(right) {
    if (VXUITheme* theme = getCurrentTheme()) setButtonStyle(&theme->greyFrameButton);
}

void ButtonArrow::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    if (!m_btnStyle) return;
    const RECT r = getRect();
    dc.frameRect(r, m_btnStyle->frame);
    if (m_right) dc.drawArrowRight(r, m_btnStyle->frame);
    else dc.drawArrowLeft(r, m_btnStyle->frame);
}

// ---------------------------------------------------------------------------------------

VXTabCtrl3Move::VXTabCtrl3Move(VXUIBase* parent, VXTabCtrlView::INotify* notify) : Base(parent, notify) {
    if (VXUITheme* theme = getCurrentTheme()) {
        // Replaces the tab strip style that the base constructor has already set.
        setTabStyle(&theme->pageTabs);
        closeButton().setButtonStyle(&theme->tabButton);
    }
}

bool VXTabCtrl3Move::needArrows() {
    // Uses the running sum in units instead of adding up each tab, as the arrow template does.
    return vxtab::needArrows(VXTabCtrlItems::getItemCount(), getWidthSum(), scale(), rectWidth(getRect()));
}

void VXTabCtrl3Move::setCurItem(int index) {
    // The owner is told before m_cur is written, so during onTabChanged getCurItem still gives the
    // previous tab.
    VXTabCtrlView::setCurItem(index);
    m_cur = index;
}

void VXTabCtrl3Move::selectTab(int index) {
    // -1 is allowed and leaves no tab current.
    if (!VX_ASSERT(index >= -1 && index < VXTabCtrlItems::getItemCount())) return;
    if (index == m_cur) return;
    m_cur = index;
    repaint();
}

void VXTabCtrl3Move::addTab(std::wstring_view text, int32_t width) {
    addItem(text, width);
    onSize();
    repaint();
}

void VXTabCtrl3Move::delTab(int index) {
    if (!delItem(index, m_cur)) return;
    // A drag index past the shortened list would name no tab. A drag that stays in range moves
    // nothing while its width cache differs in size from the list.
    if (m_drag >= VXTabCtrlItems::getItemCount()) endDrag();
    adjustFirstVisible();
    onSize();
    repaint();
}

void VXTabCtrl3Move::clearTabs() {
    clearItems(m_cur);
    endDrag();
    m_firstVisible = 0;
    onSize();
    repaint();
}

void VXTabCtrl3Move::onPaint(VXDC& dc, const RECT& clip) {
    // First exactly as the plain strip, then every visible tab again with its text
    // narrowed by 4 units on each side, so long titles keep clear of the separators.
    VXTabCtrlView::onPaint(dc, clip);
    const TabStyle* s = tabStyle();
    if (!s) return;
    const VXFontRes* oldFont = dc.selectFont(s->font.getFont(dpi()));
    const RECT items = getItemsRect();
    const std::vector<int32_t> widths = VXTabCtrlView::pixelWidths();
    const RECT oldClip = dc.getClipRect();
    dc.setClip(intersectRect(oldClip, items));
    const int32_t pad = static_cast<int32_t>(std::lround(4 * scale()));
    int32_t left = getRect().left;
    const int first = getFirstVisible();
    for (int i = first; i < static_cast<int>(widths.size()); ++i) {
        const int32_t right = left + widths[i];
        // Same rule as in paintTabs, so both passes cover the same tabs: the first is drawn even
        // when clipped, a later one only when it fits whole.
        if (i != first && right > items.right) break;
        const RECT tab{left, items.top, right, items.bottom};
        // Has to come before drawItem, because it also sets the text colour for this tab's state.
        drawItemBk(dc, i, tab);
        drawItem(dc, i, {tab.left + pad, tab.top, tab.right - pad, tab.bottom});
        left = right;
    }
    dc.setClip(oldClip);
    // `left` is now the right edge of the last drawn tab, where the base line takes over.
    paintBaseLine(dc, left);
    dc.selectFont(oldFont);
}
