#pragma once
// A complete web view that remembers the page to show (address and optional form body)
// and shows it as soon as the browser is ready, however early the page was set.

#include <memory>
#include <string>

#include "VXCtrl/Platform/WebView/WebEngine.h"
#include "VXCtrl/VXUIBase.h"

class WebView : public VXUIBase {
public:
    explicit WebView(VXUIBase* parent = nullptr) : VXUIBase(parent) {}
    ~WebView() override;

    // The page; an empty body is a plain GET.
    void setPage(std::wstring url, std::string body = {}) {
        m_url = std::move(url);
        m_body = std::move(body);
    }
    const std::wstring& url() const { return m_url; }
    // Shows the page now, or once the browser exists.
    void navigate();

    virtual int32_t OnCreateEnvironmentCompleted(int32_t result, std::shared_ptr<WebEnvironment> environment);
    virtual int32_t OnCreateCoreWebView2ControllerCompleted(int32_t result, std::unique_ptr<WebBrowser> browser);

    void onWndCreated() override;
    void onSize() override;
    void onRectChanged() override { onSize(); }
    void onWndClosed(int code) override;

    WebBrowser* browser() const { return m_browser.get(); }

private:
    void release();

    HWND m_hwnd = nullptr;
    std::wstring m_url;
    std::string m_body;
    std::shared_ptr<WebEnvironment> m_environment;
    std::unique_ptr<WebBrowser> m_browser;
    std::shared_ptr<char> m_life = std::make_shared<char>(0);  // completions hold it weakly
};
