#pragma once
// A web view that keeps its page (address and form body) and asks for it again once
// its browser exists, however early the page was set: a GET without a body, else a
// form POST of the url-encoded body.

#include <memory>
#include <string>

#include "VXCtrl/Platform/WebView/WebViewBase.h"

template <class View>
class WebViewURLT : public WebViewT<View> {
public:
    using WebViewT<View>::WebViewT;

    // Keeps the page and asks for it now when the browser exists.
    void setPage(std::wstring url, std::string body) {
        m_url = std::move(url);
        m_body = std::move(body);
        if (this->browser()) this->navigate(m_url, &m_body);
    }
    const std::wstring& pageUrl() const { return m_url; }
    const std::string& pageBody() const { return m_body; }

    int32_t OnCreateCoreWebView2ControllerCompleted(int32_t result, std::unique_ptr<WebBrowser> browser) override {
        const int32_t done = WebViewT<View>::OnCreateCoreWebView2ControllerCompleted(result, std::move(browser));
        if (done == kWebOk && !m_url.empty()) this->navigate(m_url, &m_body);
        return done;
    }

private:
    std::wstring m_url;
    std::string m_body;
};
