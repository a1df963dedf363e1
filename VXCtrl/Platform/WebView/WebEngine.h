#pragma once
// The browser runtime behind the web views. An environment makes browsers as native
// children of a window; a browser (controller and web view in one) follows a client
// rect, navigates and closes. Every creation answers later, on the UI thread, through
// the UI event queue, as the runtime's completion handlers do. On a display the runtime
// is WebKitGTK; tests install a fake that records what it is asked.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/WinTypes.h"

// Result codes of the runtime's completions.
constexpr int32_t kWebOk = 0;
constexpr int32_t kWebFail = static_cast<int32_t>(0x80004005u);  // E_FAIL

// What a browser may do, fixed when it is made.
struct WebOptions {
    bool scripts = true;           // false: its pages run no script
    bool linksToLauncher = false;  // a followed link opens in the desktop's browser instead
    bool ephemeral = false;        // cookies and storage of its own, gone with it
};

class WebBrowser {
public:
    virtual ~WebBrowser() = default;
    // Where the browser lies over its window's client area.
    virtual void setBounds(const RECT& client) = 0;
    // A hidden browser keeps its page but draws nothing.
    virtual void setVisible(bool visible) = 0;
    virtual void navigate(const std::wstring& url) = 0;
    // False for a runtime that cannot post a form body (it lacks the newer interfaces).
    virtual bool supportsPost() const = 0;
    // Posts an url-encoded form body; false when the request could not be made.
    virtual bool navigatePost(const std::wstring& url, const std::string& body) = 0;
    // Shows an HTML text; its relative links resolve against `baseUrl` (empty: none).
    virtual void loadHtml(const std::wstring& html, const std::wstring& baseUrl) = 0;
    // Stops loading, lets go of the native child and of every signal; idempotent, and
    // run by the destructor too.
    virtual void close() = 0;
};

class WebEnvironment {
public:
    virtual ~WebEnvironment() = default;
    using ControllerDone = std::function<void(int32_t result, std::unique_ptr<WebBrowser> browser)>;
    // Asks for a browser as a child of the window.
    virtual void createController(HWND parent, const WebOptions& options, ControllerDone done) = 0;
};

using EnvironmentDone = std::function<void(int32_t result, std::shared_ptr<WebEnvironment> environment)>;
// Asks for an environment with default options; the code says whether the request went
// out (the answer comes later).
using WebEngineFactory = std::function<int32_t(EnvironmentDone done)>;

// Installs the runtime (none: WebKitGTK where the platform hosts native child
// widgets, else every request fails).
void setWebEngine(WebEngineFactory factory);
int32_t createWebEnvironment(EnvironmentDone done);

// The same request through the runtime's two navigation roads: an empty body is a GET.
// Used by both host forms; false when the page could not be asked for.
bool navigateBrowser(WebBrowser* browser, const std::wstring& url, const std::string& body);
