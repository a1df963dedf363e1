#pragma once
// Web pages inside the view tree. WebViewBase holds a browser runtime's environment and
// browser and performs creation, navigation and closing; WebViewT joins it with a view
// class, and derived panels decide when to navigate (for instance once the browser
// exists). Both follow the view's rectangle and close the browser with their window.
//
// Completions arrive later through the UI event queue. They hold only a weak token of
// the host, and the host closes its browser (signals disconnected, loads stopped) when
// it goes, so nothing runs on a host that is gone.

#include <memory>
#include <string>

#include "VXCtrl/Platform/WebView/WebEngine.h"
#include "VXCtrl/VXUIBase.h"

class WebViewBase {
public:
    virtual ~WebViewBase();
    WebViewBase() = default;
    WebViewBase(const WebViewBase&) = delete;
    WebViewBase& operator=(const WebViewBase&) = delete;

    // 0 at once when an environment exists or is being made; otherwise asks for one.
    int32_t createEnvironment();
    // A GET without a body (or with an empty one), else a POST of the url-encoded body.
    bool navigate(const std::wstring& url, const std::string* body = nullptr);
    // Shows an HTML text; false without a browser.
    bool loadHtml(const std::wstring& html, const std::wstring& baseUrl = {});
    // Closes the browser and lets go of the browser and the environment.
    void close();
    // Shows or hides the browser (a pane behind another tab keeps its page).
    void setBrowserVisible(bool visible) {
        if (m_browser) m_browser->setVisible(visible);
    }
    // For the browsers made from now on.
    void setWebOptions(const WebOptions& options) { m_options = options; }
    const WebOptions& webOptions() const { return m_options; }

    virtual int32_t OnCreateEnvironmentCompleted(int32_t result, std::shared_ptr<WebEnvironment> environment);
    virtual int32_t OnCreateCoreWebView2ControllerCompleted(int32_t result, std::unique_ptr<WebBrowser> browser);

    WebBrowser* browser() const { return m_browser.get(); }
    bool hasEnvironment() const { return m_environment != nullptr; }

protected:
    // The view the browser lies over.
    virtual VXUIBase& hostView() = 0;
    void followRect() {
        if (m_browser) m_browser->setBounds(hostView().getRect());
    }

private:
    std::shared_ptr<WebEnvironment> m_environment;
    std::unique_ptr<WebBrowser> m_browser;
    WebOptions m_options;
    bool m_requested = false;
    std::shared_ptr<char> m_life = std::make_shared<char>(0);  // completions hold it weakly
};

template <class View>
class WebViewT : public View, public WebViewBase {
public:
    using View::View;
    ~WebViewT() override { close(); }
    void onSize() override {
        View::onSize();
        followRect();
    }
    void onRectChanged() override {
        View::onRectChanged();
        followRect();
    }
    void onWndCreated() override {
        View::onWndCreated();
        createEnvironment();
    }
    void onWndClosed(int code) override {
        close();
        View::onWndClosed(code);
    }

protected:
    VXUIBase& hostView() override { return *this; }
};
