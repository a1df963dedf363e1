/*
 * Sends environment requests to the installed factory, or to WebKitGTK when there is none, and
 * picks between a plain load and a form post for a page.
 */
#include "VXCtrl/Platform/WebView/WebEngine.h"

#include "Include/VXLog.h"
#include "VXCtrl/Platform/WebView/WebEngineGtk.h"

namespace {

WebEngineFactory& engine() {
    // Built on first use, so setWebEngine works even during static initialisation.
    static WebEngineFactory factory;
    return factory;
}

}  // namespace

void setWebEngine(WebEngineFactory factory) { engine() = std::move(factory); }

int32_t createWebEnvironment(EnvironmentDone done) {
    if (engine()) return engine()(std::move(done));
    return createWebKitEnvironment(std::move(done));
}

bool navigateBrowser(WebBrowser* browser, const std::wstring& url, const std::string& body) {
    if (!browser || url.empty()) return false;
    if (body.empty()) {
        browser->navigate(url);
        return true;
    }
    // Asked before posting, so a runtime without the feature gets its own log record.
    if (!browser->supportsPost()) {
        VXLOG_ERR("WebView2 does not support POST data.");
        return false;
    }
    if (!browser->navigatePost(url, body)) {
        VXLOG_ERR("WebView2 Failed to create web resource request for POST data.");
        return false;
    }
    return true;
}
