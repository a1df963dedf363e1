/*
 * Passes the tab strip's questions on to the owner of the items and draws a tab's text clipped to
 * its rectangle.
 */
#include "TradeUI/WebView/AccountTabs.h"

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"

AccountTabs::AccountTabs(VXUIBase* parent, VXTabCtrlView::INotify* notify, IItems& items)
    : VXTabCtrl3ViewT(parent, notify), m_items(items) {}

void AccountTabs::drawText(VXDC& dc, const std::wstring& text, const RECT& rect) {
    if (text.empty()) return;
    const RECT oldClip = dc.getClipRect();
    // Narrows the caller's clip, never widens it; the old one is put back after drawing.
    dc.setClip(intersectRect(oldClip, rect));
    RECT r = rect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.setClip(oldClip);
}
