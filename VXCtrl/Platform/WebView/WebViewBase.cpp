/*
 * Creates a browser for a host view in two asynchronous steps, environment then controller, and
 * passes navigation and closing on to it. m_requested and m_environment together keep a second
 * request from starting, while m_life lets late completions recognise that they are stale. A
 * finished browser takes on the host's hidden state and rectangle as it arrives.
 */
#include "VXCtrl/Platform/WebView/WebViewBase.h"

#include "Include/VXLog.h"
#include "VXCtrl/VXWnd.h"

// close() must not call hostView(), which is pure virtual by the time this destructor runs.
WebViewBase::~WebViewBase() { close(); }

int32_t WebViewBase::createEnvironment() {
    if (m_environment || m_requested) return kWebOk;
    m_requested = true;
    std::weak_ptr<char> life = m_life;
    return createWebEnvironment([this, life](int32_t result, std::shared_ptr<WebEnvironment> environment) {
        if (life.expired()) return;
        OnCreateEnvironmentCompleted(result, std::move(environment));
    });
}

int32_t WebViewBase::OnCreateEnvironmentCompleted(int32_t result, std::shared_ptr<WebEnvironment> environment) {
    // Cleared before the result is looked at, so that after a failure createEnvironment can ask
    // again.
    m_requested = false;
    if (result != kWebOk) {
        VX_ASSERT_FAIL();
        return result;
    }
    m_environment = std::move(environment);
    if (!m_environment) return kWebFail;
    VXWnd* wnd = hostView().getWnd();
    std::weak_ptr<char> life = m_life;
    m_environment->createController(wnd ? wnd->getHWND() : nullptr, m_options,
                                    [this, life](int32_t code, std::unique_ptr<WebBrowser> browser) {
                                        if (life.expired()) return;
                                        OnCreateCoreWebView2ControllerCompleted(code, std::move(browser));
                                    });
    return kWebOk;
}

int32_t WebViewBase::OnCreateCoreWebView2ControllerCompleted(int32_t result, std::unique_ptr<WebBrowser> browser) {
    if (result != kWebOk || !browser) {
        VX_ASSERT_FAIL();
        // A success code without a browser becomes kWebFail, so kWebOk means that a browser is in
        // place.
        return result != kWebOk ? result : kWebFail;
    }
    if (m_browser) m_browser->close();
    m_browser = std::move(browser);
    // A host hidden meanwhile (a pane behind another tab) keeps its browser hidden.
    if (hostView().isHidden()) m_browser->setVisible(false);
    followRect();
    return kWebOk;
}

bool WebViewBase::navigate(const std::wstring& url, const std::string* body) {
    return navigateBrowser(m_browser.get(), url, body ? *body : std::string());
}

bool WebViewBase::loadHtml(const std::wstring& html, const std::wstring& baseUrl) {
    if (!m_browser) return false;
    m_browser->loadHtml(html, baseUrl);
    return true;
}

void WebViewBase::close() {
    if (m_browser) m_browser->close();
    m_browser.reset();
    m_environment.reset();
    // The completion of an abandoned request finds its token expired and returns without clearing
    // the flag; left set, it would block later requests.
    m_requested = false;
    // Completions still on their way belong to the closed browser.
    m_life = std::make_shared<char>(0);
}
