/*
 * Collects accounts with an unconfirmed settlement as sorted tabs over one text view, and ends
 * with each one either confirmed or stopped. addAccount() files a record and starts its query; the
 * answer fills that record, and the view changes only if its tab is current. Closing the window
 * stops whatever is still listed, so a path that confirms must empty the list first. m_closing
 * marks a close already agreed to, which spares the trader a second question. Creating and
 * destroying the window disables and enables the main window.
 */
#include "TradeUI/DlgAccountService/DlgConfirmSettlement.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "TradeUI/DlgAccountService/SettlementQuery.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

// Sizes in 96-DPI units.
constexpr int kConfirmGap = 8, kConfirmButtonW = 80, kConfirmButtonH = 20;

HWND g_mainWnd = nullptr;
VXWnd* g_main = nullptr;  // used only while g_mainWnd, its window, exists (handles are not reused)

// The window's owner: a window manager keeps an owned window above its owner,
// so a click on the disabled main window cannot bury the confirmation under it.
VXWnd* ownerWnd() {
    return g_main && g_mainWnd && UIPlatform::get().isWindow(g_mainWnd) ? g_main : nullptr;
}

}  // namespace

// ---- the window ----

// Kept above: the margin centre's page and the notices open after it at the login
// and would otherwise bury the one window the trader must answer.
WndConfirmSettlement::WndConfirmSettlement() : VXWnd(kTitle, VXWndStyle::Framed | VXWndStyle::Topmost, nullptr) {}

// The handle is read here once, so the main window must already have been created; with a null
// handle nothing would be disabled and the confirmation would have no owner.
void WndConfirmSettlement::setMainWnd(VXWnd* wnd) {
    g_main = wnd;
    g_mainWnd = wnd ? wnd->getHWND() : nullptr;
}

// A window whose root is not the settlement dialog closes without a question.
bool WndConfirmSettlement::onClose() {
    auto* dlg = dynamic_cast<DlgConfirmSettlement*>(getRoot());
    return !dlg || dlg->confirmClose();
}

void WndConfirmSettlement::onCreated() {
    UIPlatform& p = UIPlatform::get();
    if (g_mainWnd && p.isWindow(g_mainWnd)) p.enableWindow(g_mainWnd, false);
    VXWnd::onCreated();
}

// Counterpart of onCreated(): without it the main window would stay disabled after the
// confirmation has gone.
void WndConfirmSettlement::onDestroy() {
    UIPlatform& p = UIPlatform::get();
    if (g_mainWnd && p.isWindow(g_mainWnd)) p.enableWindow(g_mainWnd, true);
    VXWnd::onDestroy();
}

// ---- the dialog ----

DlgConfirmSettlement& DlgConfirmSettlement::getInstance() {
    static DlgConfirmSettlement* dlg = new DlgConfirmSettlement();  // lives with the process
    return *dlg;
}

DlgConfirmSettlement::DlgConfirmSettlement() {
    VXUITheme* theme = getCurrentTheme();
    if (theme) {
        setStyle(&theme->dialogPanel);
        m_text.setTextStyle(&theme->monospaceText);
        m_confirm.setButtonStyle(&theme->primaryButton);
        m_close.setButtonStyle(&theme->whiteButton);
    }
    m_confirm.setText(L"确认");
    m_close.setText(L"关闭");
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{&m_tabs, &m_text, &m_confirm, &m_close}) addChild(child);
}

std::vector<DlgConfirmSettlement::InfoPtr>::iterator DlgConfirmSettlement::lowerBound(const AccountBase* account) {
    // The account's id first, so that the tabs keep one order from run to run.
    const auto key = [](const AccountBase* a) { return std::make_pair(a->getID(), reinterpret_cast<uintptr_t>(a)); };
    // The pointer breaks ties between accounts with equal ids, so the order stays strict and a
    // listed account is found at its own position. With ids 3 and 7 listed, a new account with id
    // 5 lands at index 1.
    return std::lower_bound(m_infos.begin(), m_infos.end(), account, [&](const InfoPtr& info, const AccountBase* a) {
        return key(info->account.get()) < key(a);
    });
}

void DlgConfirmSettlement::addAccount(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically) {
    if (!account) return;
    (void)confirmedAutomatically;
    // One search serves both purposes: the position tells whether the account is already listed,
    // and otherwise where to insert it. An account listed before is not queried again; its window
    // is just shown.
    auto at = lowerBound(account.get());
    if (at != m_infos.end() && (*at)->account == account) {
        wnd().show(ownerWnd(), RECT{}, 0);
        return;
    }
    auto info = std::make_shared<AccSettlementInfo>();
    info->account = account;
    m_infos.insert(at, info);
    if (!m_current) m_current = info;
    std::weak_ptr<char> life = m_life;
    // The record is captured by shared pointer, so the answer has somewhere to go even if its tab
    // was closed meanwhile. After a time-out the text stays empty, and selecting the tab then
    // shows settlement::kEmpty.
    const bool queued = settlement::query(*account, std::string(), [this, life, info](bool timedOut, std::wstring text) {
        if (life.expired()) return;
        if (timedOut) {
            showError(wnd().getHWND() ? &wnd() : nullptr, settlement::kTimedOut);
            return;
        }
        info->text = std::move(text);
        showText(info);
    });
    // A query that was not queued leaves the account listed all the same, so the trader can still
    // confirm or refuse it.
    if (!queued) VXLOG_WARN("settlement of {}: the query was not queued", account->getUserId());
    wnd().show(ownerWnd(), RECT{}, 0);
    repaint();
}

void DlgConfirmSettlement::showText(const InfoPtr& info) {
    // Records are compared by pointer. An answer for a background tab is kept in its record and
    // reaches the view when onTabChanged() selects that tab.
    if (!info || info != m_current) return;
    setText(info->text.empty() ? std::wstring(settlement::kEmpty) : info->text);
}

void DlgConfirmSettlement::setText(const std::wstring& text) {
    m_shown = text;
    // Assigning m_shown may move its buffer, so the view gets the pointer anew after each change.
    m_text.setText(m_shown.empty() ? nullptr : m_shown.c_str());
    m_text.repaint();
}

void DlgConfirmSettlement::drawTab(VXDC& dc, int index, const RECT& rect) {
    if (index < 0 || index >= tabCount()) return;
    AccountTabs::drawText(dc, m_infos[static_cast<size_t>(index)]->account->getShowName(), rect);
}

bool DlgConfirmSettlement::isCurrentTab(int index) {
    return index >= 0 && index < tabCount() && m_infos[static_cast<size_t>(index)] == m_current;
}

void DlgConfirmSettlement::onTabChanged(VXTabCtrlView*, int index) {
    if (index < 0 || index >= tabCount()) return;
    m_current = m_infos[static_cast<size_t>(index)];
    m_tabs.repaint();
    showText(m_current);
}

void DlgConfirmSettlement::onTabButtonClicked(VXTabCtrlView*, int kind) {
    if (kind != 1 || !m_current) return;
    if (!showConfirm(&wnd(), kQuestion)) return;
    // The record may have gone while the question was open.
    auto at = std::find(m_infos.begin(), m_infos.end(), m_current);
    if (at == m_infos.end()) return;
    const std::shared_ptr<AccountBase> account = m_current->account;
    Logs::getInstance().addLogText(kLogTradeSettlementCancel, account->getShowName(), kTabCancelled);
    account->stop();
    m_infos.erase(at);
    // With the last tab refused there is nothing left to decide, so the window goes too; otherwise
    // the first remaining account becomes current.
    if (m_infos.empty()) {
        dropAll();
        m_closing = true;
        wnd().destroyWnd();
        return;
    }
    m_current = m_infos.front();
    m_tabs.repaint();
    showText(m_current);
}

void DlgConfirmSettlement::onButtonClicked(VXButtonView* button) {
    if (button == &m_confirm) {
        // The records are dropped before the window is destroyed because onWndClosed() stops each
        // account still listed, which would log out those just confirmed.
        for (const InfoPtr& info : m_infos) info->account->confirmSettlementInfo();
        dropAll();
        m_closing = true;
        wnd().destroyWnd();
    } else if (button == &m_close) {
        if (!showConfirm(&wnd(), kQuestion)) return;
        Logs::getInstance().addLogText(kLogTradeSettlementCancel, {}, {});
        stopAll();
        m_closing = true;
        wnd().destroyWnd();
    }
}

// Agreeing only sets the flag and lets the close go on; the accounts are stopped later, in
// onWndClosed(). Declining leaves the window and its records as they were.
bool DlgConfirmSettlement::confirmClose() {
    if (m_closing) return true;
    if (!showConfirm(&wnd(), kQuestion)) return false;
    Logs::getInstance().addLogText(kLogTradeSettlementCancel, {}, {});
    m_closing = true;
    return true;
}

void DlgConfirmSettlement::onWndClosed(int code) {
    // Refused by the frame's close: the accounts still listed are stopped.
    stopAll();
    // The one dialog object serves later logins as well, so the flag must not carry over and skip
    // their question.
    m_closing = false;
    VXUIBase::onWndClosed(code);
}

void DlgConfirmSettlement::stopAll() {
    // The list is moved out before the first stop(), so code that reaches back into the dialog
    // while an account stops finds no records and cannot disturb the loop.
    std::vector<InfoPtr> infos = std::move(m_infos);
    for (const InfoPtr& info : infos) info->account->stop();
    dropAll();
}

void DlgConfirmSettlement::dropAll() {
    m_infos.clear();
    m_current.reset();
    setText({});
}

void DlgConfirmSettlement::onSize() {
    const RECT r = getRect();
    const float sx = wnd().getScaleX(), sy = wnd().getScaleY();
    auto X = [&](int v) { return static_cast<int>(v * sx); };
    auto Y = [&](int v) { return static_cast<int>(v * sy); };
    m_tabs.setRect(RECT{r.left, r.top, r.right, r.top + Y(AccountTabs::kHeight)});
    // The buttons are placed from the bottom right corner inwards. For a body of 1024 by 768 at
    // scale 1, the close button spans 936 to 1016 across and 740 to 760 down, the confirm button
    // spans 848 to 928, and the text ends at 732.
    const RECT close{r.right - X(kConfirmGap) - X(kConfirmButtonW), r.bottom - Y(kConfirmGap) - Y(kConfirmButtonH), r.right - X(kConfirmGap),
                     r.bottom - Y(kConfirmGap)};
    m_close.setRect(close);
    m_confirm.setRect(RECT{close.left - X(kConfirmGap) - X(kConfirmButtonW), close.top, close.left - X(kConfirmGap), close.bottom});
    m_text.setRect(RECT{r.left, r.top + Y(AccountTabs::kHeight), r.right, close.top - Y(kConfirmGap)});
}
