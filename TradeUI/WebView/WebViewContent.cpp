/*
 * Keeps one HTML text with its base address and loads it both when it is set and when the browser
 * arrives.
 */
#include "TradeUI/WebView/WebViewContent.h"

WebViewContent::WebViewContent() {
    WebOptions options;
    options.scripts = false;
    options.linksToLauncher = true;
    setWebOptions(options);
}

WebViewContent::WebViewContent(const WebOptions& options) { setWebOptions(options); }

void WebViewContent::setContent(std::shared_ptr<const std::wstring> content, std::wstring baseUrl) {
    m_content = std::move(content);
    m_base = std::move(baseUrl);
    // Null content loads nothing now or later, but does not blank a page already shown.
    if (m_content) loadHtml(*m_content, m_base);
}

int32_t WebViewContent::OnCreateCoreWebView2ControllerCompleted(int32_t result, std::unique_ptr<WebBrowser> browser) {
    // The base class must take the browser first, since loadHtml needs it.
    const int32_t done = WebViewT::OnCreateCoreWebView2ControllerCompleted(result, std::move(browser));
    if (done == kWebOk && m_content) loadHtml(*m_content, m_base);
    return done;
}
