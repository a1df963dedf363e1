/*
 * Keeps one pane of a derived class visible and lays it out below the tab strip. The derived class
 * holds the panes and answers getViewCount and getView; m_current says which should be shown and
 * m_shown which is, and showCurrent brings the second in line with the first. After adding or
 * removing a pane, call updateTabs and then showCurrent.
 */
#include "TradeUI/WebView/DlgWebViews.h"

#include "Include/VXLog.h"
#include "VXCtrl/Platform/WebView/WebViewBase.h"
#include "VXCtrl/Theme/VXUITheme.h"

SIZE WndWebViews::getInitSize() {
    auto* dlg = dynamic_cast<DlgWebViews*>(getRoot());
    return dlg ? dlg->getInitSize() : SIZE{1024, 768};
}

DlgWebViews::DlgWebViews(const wchar_t* title) {
    wnd().setTitle(title);
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    addChild(&m_tabs);
    m_tabs.hide();
}

void DlgWebViews::adoptView(VXUIBase& pane) {
    addChild(&pane);
    pane.hide();
}

void DlgWebViews::setPaneVisible(VXUIBase& pane, bool visible) {
    if (visible) pane.show();
    else pane.hide();
    if (auto* web = dynamic_cast<WebViewBase*>(&pane)) web->setBrowserVisible(visible);
}

void DlgWebViews::removeAllView() {
    m_current = 0;
    m_shown.reset();
}

void DlgWebViews::updateTabs() {
    const bool visible = getViewCount() >= 2;
    // Nothing to do unless the count crosses two: going from one pane to two shows the strip, from
    // two to three changes nothing here.
    if (visible == !m_tabs.isHidden()) return;
    if (visible) m_tabs.show();
    else m_tabs.hide();
    onSize();
    repaint();
}

void DlgWebViews::showCurrent() {
    const uint32_t count = getViewCount();
    if (count == 0) return;
    // Closing the last of three tabs leaves index 2 with two panes, so the index becomes 1.
    if (m_current >= count) m_current = count - 1;
    ViewPtr view = getView(m_current);
    if (view == m_shown) return;
    if (m_shown) setPaneVisible(*m_shown, false);
    m_shown = std::move(view);
    if (m_shown) setPaneVisible(*m_shown, true);
    // Only the shown pane is given a rectangle, so one that was hidden during a resize gets its
    // size here.
    onSize();
    repaint();
}

void DlgWebViews::onTabChanged(VXTabCtrlView*, int index) {
    if (index < 0 || static_cast<uint32_t>(index) == m_current) return;
    m_current = static_cast<uint32_t>(index);
    m_tabs.repaint();
    showCurrent();
}

void DlgWebViews::onTabButtonClicked(VXTabCtrlView*, int kind) {
    if (kind != 1) return;
    const uint32_t count = getViewCount();
    if (count == 0) {
        VX_ASSERT_FAIL();
        return;
    }
    if (m_current >= count) m_current = count - 1;
    removeView(m_current);
    // The count from before the removal: 1 means no pane is left.
    if (count == 1) {
        wnd().postClose();
        return;
    }
    updateTabs();
    showCurrent();
    m_tabs.repaint();
}

void DlgWebViews::onWndClosed(int code) {
    removeAllView();
    VXUIBase::onWndClosed(code);
}

void DlgWebViews::onSize() {
    const RECT r = getRect();
    int top = r.top;
    if (!m_tabs.isHidden()) {
        top += static_cast<int>(AccountTabs::kHeight * wnd().getScaleY());
        m_tabs.setRect(RECT{r.left, r.top, r.right, top});
    }
    if (m_shown) m_shown->setRect(RECT{r.left, top, r.right, r.bottom});
}
