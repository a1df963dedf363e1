/*
 * Shows incoming HTML notices in one window, with a tab for each and a single web view for the
 * current one. addContent appends to m_infos and opens the window; the tab strip asks this class
 * for the count and the texts and reports clicks back. m_infos and m_current drive both strip and
 * page, so a change to them has to reach both, through showCurrent and a repaint.
 */
#include "TradeUI/WebView/DlgTradeNotice.h"

#include "Trade/VXTrade/Account/AccountBase.h"
#include "VXCtrl/Theme/VXUITheme.h"

DlgTradeNotice& DlgTradeNotice::getInstance() {
    static DlgTradeNotice* dlg = new DlgTradeNotice();  // lives with the process
    return *dlg;
}

DlgTradeNotice::DlgTradeNotice() {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    addChild(&m_tabs);
    addChild(&m_web);
}

void DlgTradeNotice::addContent(const std::shared_ptr<AccountBase>& account,
                                std::shared_ptr<const std::wstring> notice) {
    if (!account || !notice) return;
    auto info = std::make_shared<ContentInfo>();
    info->account = account;
    info->notice = std::move(notice);
    m_infos.push_back(std::move(info));
    wnd().createDefault(nullptr);
    if (m_infos.size() == 1) showCurrent();
    repaint();
}

void DlgTradeNotice::showCurrent() {
    if (m_infos.empty()) return;
    // Closing the rightmost tab leaves m_current one past the end: with three notices and 2
    // current, it becomes 1.
    if (m_current >= m_infos.size()) m_current = static_cast<uint32_t>(m_infos.size() - 1);
    m_web.setContent(m_infos[m_current]->notice);
}

void DlgTradeNotice::drawTab(VXDC& dc, int index, const RECT& rect) {
    if (index < 0 || index >= tabCount()) return;
    AccountTabs::drawText(dc, m_infos[static_cast<size_t>(index)]->account->getShowName(), rect);
}

void DlgTradeNotice::onTabChanged(VXTabCtrlView*, int index) {
    // A click on the current tab is ignored, so its page is not set again.
    if (index < 0 || static_cast<uint32_t>(index) == m_current) return;
    m_current = static_cast<uint32_t>(index);
    m_tabs.repaint();
    showCurrent();
}

void DlgTradeNotice::onTabButtonClicked(VXTabCtrlView*, int kind) {
    if (kind != 1 || m_infos.empty()) return;
    if (m_current >= m_infos.size()) m_current = static_cast<uint32_t>(m_infos.size() - 1);
    m_infos.erase(m_infos.begin() + m_current);
    if (m_infos.empty()) {
        wnd().postClose();
        return;
    }
    showCurrent();
    m_tabs.repaint();
}

void DlgTradeNotice::onWndClosed(int code) {
    m_web.close();
    m_web.setContent(nullptr);
    // The object outlives its window, so list and index start afresh and the next notice counts as
    // the first again.
    m_infos.clear();
    m_current = 0;
    VXUIBase::onWndClosed(code);
}

void DlgTradeNotice::onSize() {
    const RECT r = getRect();
    const int top = r.top + static_cast<int>(AccountTabs::kHeight * wnd().getScaleY());
    m_tabs.setRect(RECT{r.left, r.top, r.right, top});
    m_web.setRect(RECT{r.left, top, r.right, r.bottom});
}
