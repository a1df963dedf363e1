/*
 * Logs each added account into the centre's pages in a pane of its own. addAccount builds a Web,
 * which sets the home page and queues a token request; the answer reaches a call-back, is posted
 * to the UI thread and ends in onTokenReceived, which replaces the page with the login POST. The
 * panes are listed in m_webs, while the base class keeps the current index and the shown pane, so
 * emptying the window has to reset both.
 */
#include "TradeUI/WebView/DlgWebCFMMC.h"

#include <glib.h>

#include <fmt/format.h>

#include "Halvane/Configure/Configs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/TradeAccountRequests.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXApp.h"

namespace {

// An empty string means no override, so setCentreUrl with an empty address goes back to the
// setting.
std::wstring& centreUrlOverride() {
    static std::wstring url;
    return url;
}

template <size_t N>
std::string fieldText(const char (&field)[N]) {
    // A field filled to its last byte has no terminator, so the length is capped at N: a char[4]
    // holding "abcd" gives four characters.
    return std::string(field, strnlen(field, N));
}

// Everything but the unreserved characters escaped, so no value can end its
// field or start another.
std::string escaped(const std::string& value) {
    // FALSE has non-ASCII bytes escaped as well; "a&b+c" becomes "a%26b%2Bc", where a bare plus
    // would be read as a space in a form.
    gchar* e = g_uri_escape_string(value.c_str(), nullptr, FALSE);
    std::string out = e ? e : "";
    g_free(e);
    return out;
}

}  // namespace

// ---- one pane ----

DlgWebCFMMC::Web::Web(std::shared_ptr<AccountBase> account, DlgWebCFMMC& owner) : m_account(std::move(account)) {
    WebOptions options;
    options.ephemeral = true;  // each pane logs in on its own: no shared cookies
    setWebOptions(options);
    owner.adoptView(*this);
    // Before the window exists no browser is started here; setPage keeps the page until there is
    // one.
    if (owner.wnd().getHWND()) createEnvironment();
}

void DlgWebCFMMC::Web::nagivate() {
    setPage(centreUrl(), std::string());
    if (!m_account) {
        VX_ASSERT_FAIL();
        return;
    }
    // A shared_ptr must already own the pane, or this pointer is empty and the token is dropped.
    // Being weak, it lets the tab close while the request is under way.
    std::weak_ptr<Web> weak = weak_from_this();
    auto callback = [weak](CTP_677::CThostFtdcCFMMCTradingAccountTokenField* token, bool timedOut) {
        if (weak.expired() || !token || timedOut) return;
        VXAppBase* app = VXAppBase::getApp();
        if (!app) return;
        // The lambda is mutable so that its copy of the token can be wiped after use, also when
        // the pane has gone by then.
        app->uiThread().post([weak, copy = *token]() mutable {
            if (auto pane = weak.lock()) pane->onTokenReceived(copy);
            explicit_bzero(copy.Token, sizeof copy.Token);
        });
    };
    if (!m_account->addRequest<ReqQueryCFMMCTradingAccountTokenRequest>(std::move(callback)))
        VXLOG_WARN("margin centre of {}: the token request was not queued", m_account->getUserId());
}

void DlgWebCFMMC::Web::onTokenReceived(const CTP_677::CThostFtdcCFMMCTradingAccountTokenField& token) {
    std::wstring url = centreUrl();
    if (url.empty()) return;
    while (!url.empty() && url.back() == L'/') url.pop_back();
    // Trailing slashes were cut because kLoginPath starts with one.
    setPage(url + to_wide(kLoginPath), loginForm(token));
}

// ---- the dialog ----

DlgWebCFMMC& DlgWebCFMMC::getInstance() {
    static DlgWebCFMMC* dlg = new DlgWebCFMMC();  // lives with the process
    return *dlg;
}

DlgWebCFMMC::DlgWebCFMMC() : DlgWebViews(kTitle) {}

void DlgWebCFMMC::addAccount(const std::shared_ptr<AccountBase>& account, VXWnd* parent) {
    if (!account) {
        showError(wnd().getHWND() ? &wnd() : nullptr, kNoAccount);
        return;
    }
    auto web = std::make_shared<Web>(account, *this);
    web->nagivate();
    m_webs.push_back(std::move(web));
    updateTabs();
    wnd().createDefault(parent);
    showCurrent();
}

std::string DlgWebCFMMC::loginForm(const CTP_677::CThostFtdcCFMMCTradingAccountTokenField& token) {
    return fmt::format(
        "companyID={}&userid={}&keyid={}&passwd={}&pcompinfo=VEXO&productinfo=VEXO8&productversion=V8.8.888",
        escaped(fieldText(token.ParticipantID)), escaped(fieldText(token.AccountID)), token.KeyID,
        escaped(fieldText(token.Token)));
}

void DlgWebCFMMC::setCentreUrl(std::wstring url) { centreUrlOverride() = std::move(url); }

std::wstring DlgWebCFMMC::centreUrl() {
    if (!centreUrlOverride().empty()) return centreUrlOverride();
    const JValue value = Configs::getInstance().getLicense().root().get(kAddressKey);
    return value.isStr() ? to_wideFromUtf8(value.toUtf8()) : std::wstring();
}

DlgWebViews::ViewPtr DlgWebCFMMC::getView(uint32_t index) {
    return index < m_webs.size() ? m_webs[index] : nullptr;
}

void DlgWebCFMMC::removeAllView() {
    DlgWebViews::removeAllView();
    for (const WebPtr& web : m_webs) {
        web->close();
        removeChild(web.get(), true);
    }
    m_webs.clear();
}

void DlgWebCFMMC::removeView(uint32_t index) {
    if (index >= m_webs.size()) return;
    // Keeps the pane alive through close and removeChild once the list has let go of it.
    WebPtr web = m_webs[index];
    m_webs.erase(m_webs.begin() + index);
    web->close();
    removeChild(web.get(), true);
}

void DlgWebCFMMC::drawTab(VXDC& dc, int index, const RECT& rect) {
    if (index < 0 || static_cast<size_t>(index) >= m_webs.size()) return;
    AccountTabs::drawText(dc, m_webs[static_cast<size_t>(index)]->account()->getShowName(), rect);
}

SIZE DlgWebCFMMC::getInitSize() {
    return SIZE{static_cast<int32_t>(1288 * wnd().getScaleX()), static_cast<int32_t>(880 * wnd().getScaleY())};
}
