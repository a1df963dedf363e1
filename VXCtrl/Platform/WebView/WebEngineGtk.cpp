#include "VXCtrl/Platform/WebView/WebEngineGtk.h"

#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <iterator>
#include <mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/Shell/UriLauncher.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Platform/WebView/WebPostForm.h"
#include "VXCtrl/VXApp.h"

namespace {

// WebKitGTK is loaded when the first web environment is asked for: the
// library and what it pulls in (its script engine, the speech libraries) are
// the largest part of a start otherwise, for the many programs and windows
// that never show a page.
struct WebKitCalls {
    GType (*viewType)() = nullptr;
    WebKitWebContext* (*defaultContext)() = nullptr;
    GtkWidget* (*newView)(WebKitWebContext*) = nullptr;
    void (*loadUri)(WebKitWebView*, const gchar*) = nullptr;
    void (*loadHtml)(WebKitWebView*, const gchar*, const gchar*) = nullptr;
    void (*stopLoading)(WebKitWebView*) = nullptr;
    WebKitSettings* (*getSettings)(WebKitWebView*) = nullptr;
    void (*setScripts)(WebKitSettings*, gboolean) = nullptr;
    WebKitNavigationAction* (*decisionAction)(WebKitNavigationPolicyDecision*) = nullptr;
    WebKitNavigationType (*actionType)(WebKitNavigationAction*) = nullptr;
    WebKitURIRequest* (*actionRequest)(WebKitNavigationAction*) = nullptr;
    const gchar* (*requestUri)(WebKitURIRequest*) = nullptr;
    void (*ignore)(WebKitPolicyDecision*) = nullptr;
    // Absent from some builds: browsers then share the default context (one record).
    WebKitWebContext* (*ephemeralContext)() = nullptr;
};

template <typename Fn>
bool bind(void* module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(module, name));
    if (!fn) VXLOG_ERR("web runtime: no {} in the WebKitGTK library", name);
    return fn != nullptr;
}

// The calls, or nullptr when the library is missing (one record, once).
const WebKitCalls* webKit() {
    static WebKitCalls calls;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* module = dlopen("libwebkit2gtk-4.1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            VXLOG_ERR("web runtime: cannot load WebKitGTK: {}", why ? why : "");
            return;
        }
        // Each bind writes its own record; all of them are tried.
        const bool bound[] = {bind(module, "webkit_web_view_get_type", calls.viewType),
                              bind(module, "webkit_web_context_get_default", calls.defaultContext),
                              bind(module, "webkit_web_view_new_with_context", calls.newView),
                              bind(module, "webkit_web_view_load_uri", calls.loadUri),
                              bind(module, "webkit_web_view_load_html", calls.loadHtml),
                              bind(module, "webkit_web_view_stop_loading", calls.stopLoading),
                              bind(module, "webkit_web_view_get_settings", calls.getSettings),
                              bind(module, "webkit_settings_set_enable_javascript", calls.setScripts),
                              bind(module, "webkit_navigation_policy_decision_get_navigation_action",
                                   calls.decisionAction),
                              bind(module, "webkit_navigation_action_get_navigation_type", calls.actionType),
                              bind(module, "webkit_navigation_action_get_request", calls.actionRequest),
                              bind(module, "webkit_uri_request_get_uri", calls.requestUri),
                              bind(module, "webkit_policy_decision_ignore", calls.ignore)};
        bind(module, "webkit_web_context_new_ephemeral", calls.ephemeralContext);
        loaded = std::all_of(std::begin(bound), std::end(bound), [](bool b) { return b; });
        // The library stays loaded: its types are registered with GLib for good.
    });
    return loaded ? &calls : nullptr;
}

bool postToUi(UIEvent event) {
    VXAppBase* app = VXAppBase::getApp();
    if (!app) return false;
    app->uiThread().post(std::move(event));
    return true;
}

class WebKitBrowser final : public WebBrowser {
public:
    WebKitBrowser(WebKitWebView* view, WebKitWebContext* ownContext, const WebOptions& options)
        : m_view(view), m_context(ownContext) {
        // Ours until close(), even when the window that holds it goes first.
        g_object_ref_sink(m_view);
        m_failed = g_signal_connect(m_view, "load-failed", G_CALLBACK(onLoadFailed), this);
        m_destroyed = g_signal_connect(m_view, "destroy", G_CALLBACK(onDestroy), this);
        if (!options.scripts) webKit()->setScripts(webKit()->getSettings(m_view), FALSE);
        if (options.linksToLauncher)
            m_policy = g_signal_connect(m_view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    }
    ~WebKitBrowser() override { close(); }

    void setBounds(const RECT& client) override {
        if (m_view && m_alive) UIPlatform::get().placeChildWidget(GTK_WIDGET(m_view), client);
    }
    void setVisible(bool visible) override {
        if (m_view && m_alive) gtk_widget_set_visible(GTK_WIDGET(m_view), visible);
    }
    void navigate(const std::wstring& url) override {
        if (m_view && m_alive) webKit()->loadUri(m_view, to_utf8String(url).c_str());
    }
    bool supportsPost() const override { return true; }
    bool navigatePost(const std::wstring& url, const std::string& body) override {
        if (!m_view || !m_alive) return false;
        const std::string target = to_utf8String(url);
        const std::string page = vxweb::postFormPage(target, body);
        // The form's page takes the target's origin, so its request is the page's own.
        webKit()->loadHtml(m_view, page.c_str(), target.c_str());
        return true;
    }
    void loadHtml(const std::wstring& html, const std::wstring& baseUrl) override {
        if (!m_view || !m_alive) return;
        const std::string base = to_utf8String(baseUrl);
        webKit()->loadHtml(m_view, to_utf8String(html).c_str(), base.empty() ? nullptr : base.c_str());
    }
    void close() override {
        if (!m_view) return;
        // Nothing of the page may call back into a host that is going.
        // A widget destroyed with its window has let go of its handlers already.
        for (gulong* id : {&m_failed, &m_destroyed, &m_policy}) {
            if (*id && g_signal_handler_is_connected(m_view, *id)) g_signal_handler_disconnect(m_view, *id);
            *id = 0;
        }
        if (m_alive) {
            webKit()->stopLoading(m_view);
            gtk_widget_destroy(GTK_WIDGET(m_view));
        }
        g_object_unref(m_view);
        m_view = nullptr;
        if (m_context) g_object_unref(m_context);
        m_context = nullptr;
    }

private:
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
        // An unreachable page: the browser shows its own error page; we note it.
        VXLOG_WARN("web page \"{}\" failed to load: {}", uri ? uri : "", error ? error->message : "");
        return FALSE;
    }
    static void onDestroy(GtkWidget*, gpointer data) { static_cast<WebKitBrowser*>(data)->m_alive = false; }
    // A followed link leaves the page for the desktop's browser; the page's own
    // loads (its text, its frames) go on.
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        const WebKitCalls* calls = webKit();
        WebKitNavigationAction* action =
            calls->decisionAction(reinterpret_cast<WebKitNavigationPolicyDecision*>(decision));
        if (!action || calls->actionType(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return FALSE;
        WebKitURIRequest* request = calls->actionRequest(action);
        const gchar* uri = request ? calls->requestUri(request) : nullptr;
        calls->ignore(decision);
        if (uri) {
            const UriLauncher::Status status = UriLauncher::launch(uri);
            if (!status.ok) VXLOG_WARN("web page link \"{}\" not opened: {}", uri, status.why);
        }
        return TRUE;
    }

    WebKitWebView* m_view;
    WebKitWebContext* m_context;  // an ephemeral browser's own, else null
    bool m_alive = true;
    gulong m_failed = 0, m_destroyed = 0, m_policy = 0;
};

class WebKitEnvironment final : public WebEnvironment {
public:
    void createController(HWND parent, const WebOptions& options, ControllerDone done) override {
        postToUi([parent, options, done = std::move(done)]() mutable {
            UIPlatform& platform = UIPlatform::get();
            if (!parent || !platform.isWindow(parent)) {
                done(kWebFail, nullptr);
                return;
            }
            const WebKitCalls* calls = webKit();
            WebKitWebContext* own = nullptr;
            if (options.ephemeral) {
                if (calls->ephemeralContext) own = calls->ephemeralContext();
                else VXLOG_WARN("web runtime: no private context; the browser shares the default one");
            }
            auto* view = G_TYPE_CHECK_INSTANCE_CAST(calls->newView(own ? own : calls->defaultContext()),
                                                    calls->viewType(), WebKitWebView);
            auto browser = std::make_unique<WebKitBrowser>(view, own, options);
            if (!platform.addChildWidget(parent, GTK_WIDGET(view), RECT{0, 0, 1, 1})) {
                done(kWebFail, nullptr);
                return;
            }
            done(kWebOk, std::move(browser));
        });
    }
};

}  // namespace

int32_t createWebKitEnvironment(EnvironmentDone done) {
    if (!UIPlatform::get().hostsChildWidgets()) {
        VXLOG_ERR("no web runtime without a display");
        return kWebFail;
    }
    if (!webKit()) return kWebFail;
    const bool posted = postToUi([done = std::move(done)]() mutable {
        done(kWebOk, std::make_shared<WebKitEnvironment>());
    });
    return posted ? kWebOk : kWebFail;
}
