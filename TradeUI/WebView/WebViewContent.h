#pragma once
// A web view that shows one HTML text: the text is kept and shown as soon as the
// browser exists, however early it was set. The text's scripts do not run and its
// links open in the desktop's browser: notices come from outside.

#include <memory>
#include <string>

#include "VXCtrl/Platform/WebView/WebViewBase.h"

class WebViewContent : public WebViewT<VXUIBase> {
public:
    WebViewContent();

    void setContent(std::shared_ptr<const std::wstring> content);
    const std::shared_ptr<const std::wstring>& content() const { return m_content; }

    int32_t OnCreateCoreWebView2ControllerCompleted(int32_t result, std::unique_ptr<WebBrowser> browser) override;

private:
    std::shared_ptr<const std::wstring> m_content;
};
