#include "TradeUI/WebView/WebViewContent.h"

WebViewContent::WebViewContent() {
    WebOptions options;
    options.scripts = false;
    options.linksToLauncher = true;
    setWebOptions(options);
}

void WebViewContent::setContent(std::shared_ptr<const std::wstring> content) {
    m_content = std::move(content);
    if (m_content) loadHtml(*m_content);
}

int32_t WebViewContent::OnCreateCoreWebView2ControllerCompleted(int32_t result, std::unique_ptr<WebBrowser> browser) {
    const int32_t done = WebViewT::OnCreateCoreWebView2ControllerCompleted(result, std::move(browser));
    if (done == kWebOk && m_content) loadHtml(*m_content);
    return done;
}
