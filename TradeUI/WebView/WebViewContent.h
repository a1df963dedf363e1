#pragma once
// A web view that shows one HTML text: the text is kept and shown as soon as the
// browser exists, however early it was set. By default the text's scripts do not
// run and its links open in the desktop's browser: notices come from outside. A
// page of a program of our own is shown with the browser's usual options and the
// program's address as base, so that its links and images reach the program.

#include <memory>
#include <string>

#include "VXCtrl/Platform/WebView/WebViewBase.h"

class WebViewContent : public WebViewT<VXUIBase> {
public:
    WebViewContent();
    explicit WebViewContent(const WebOptions& options);

    void setContent(std::shared_ptr<const std::wstring> content, std::wstring baseUrl = {});
    const std::wstring& baseUrl() const { return m_base; }
    const std::shared_ptr<const std::wstring>& content() const { return m_content; }

    int32_t OnCreateCoreWebView2ControllerCompleted(int32_t result, std::unique_ptr<WebBrowser> browser) override;

private:
    std::shared_ptr<const std::wstring> m_content;
    std::wstring m_base;
};
