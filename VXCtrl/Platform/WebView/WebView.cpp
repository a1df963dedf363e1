/*
 * Carries a remembered page from window creation to display in steps: onWndCreated asks for the
 * environment, its completion asks for a browser, and that completion places the browser and
 * navigates. Both completions check a weak copy of m_life first, and release() replaces that token
 * to drop answers to an earlier request.
 */
#include "VXCtrl/Platform/WebView/WebView.h"

#include "Include/VXLog.h"
#include "VXCtrl/VXWnd.h"

WebView::~WebView() { release(); }

void WebView::release() {
    if (m_browser) m_browser->close();
    m_browser.reset();
    m_environment.reset();
    // Without a fresh token, a completion asked for before the close would attach a browser to a
    // view already closed.
    m_life = std::make_shared<char>(0);
}

void WebView::onWndCreated() {
    VXUIBase::onWndCreated();
    m_hwnd = getWnd() ? getWnd()->getHWND() : nullptr;
    std::weak_ptr<char> life = m_life;
    createWebEnvironment([this, life](int32_t result, std::shared_ptr<WebEnvironment> environment) {
        if (life.expired()) return;
        OnCreateEnvironmentCompleted(result, std::move(environment));
    });
}

int32_t WebView::OnCreateEnvironmentCompleted(int32_t result, std::shared_ptr<WebEnvironment> environment) {
    if (result != kWebOk || !environment) {
        VX_ASSERT_FAIL();
        return kWebOk;
    }
    m_environment = std::move(environment);
    std::weak_ptr<char> life = m_life;
    m_environment->createController(m_hwnd, WebOptions{}, [this, life](int32_t code, std::unique_ptr<WebBrowser> browser) {
        if (life.expired()) return;
        OnCreateCoreWebView2ControllerCompleted(code, std::move(browser));
    });
    return kWebOk;
}

int32_t WebView::OnCreateCoreWebView2ControllerCompleted(int32_t result, std::unique_ptr<WebBrowser> browser) {
    if (result != kWebOk || !browser) {
        VX_ASSERT_FAIL();
        return result;
    }
    if (m_browser) m_browser->close();
    m_browser = std::move(browser);
    m_browser->setBounds(getRect());
    // The page set while the browser was on its way.
    navigate();
    return kWebOk;
}

void WebView::navigate() {
    if (!m_browser) return;
    navigateBrowser(m_browser.get(), m_url, m_body);
}

void WebView::onSize() {
    if (m_browser) m_browser->setBounds(getRect());
}

void WebView::onWndClosed(int code) {
    release();
    // The page is forgotten with the window; setPage must be called again before a later window
    // can show it.
    m_url.clear();
    m_body.clear();
    VXUIBase::onWndClosed(code);
}
