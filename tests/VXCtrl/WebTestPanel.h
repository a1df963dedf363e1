#pragma once
// A web panel in the manner of the terminal's: it navigates once its browser exists, and
// counts the completions it hears. Shared by the headless and the WebKitGTK tests.

#include <memory>
#include <string>

#include "VXCtrl/Platform/WebView/WebViewBase.h"

namespace vxtest {

class WebPanel : public WebViewT<VXUIBase> {
public:
    std::wstring url = L"http://127.0.0.1/page";
    std::string body;
    int completions = 0;
    int32_t OnCreateEnvironmentCompleted(int32_t r, std::shared_ptr<WebEnvironment> e) override {
        ++completions;
        return WebViewBase::OnCreateEnvironmentCompleted(r, std::move(e));
    }
    int32_t OnCreateCoreWebView2ControllerCompleted(int32_t r, std::unique_ptr<WebBrowser> b) override {
        ++completions;
        const int32_t result = WebViewBase::OnCreateCoreWebView2ControllerCompleted(r, std::move(b));
        if (result == kWebOk) navigate(url, &body);
        return result;
    }
};

}  // namespace vxtest
