#include "VXCtrl/Platform/WebView/WebEngineGtk.h"

#include <webkit2/webkit2.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Platform/WebView/WebPostForm.h"
#include "VXCtrl/VXApp.h"

namespace {

bool postToUi(UIEvent event) {
    VXAppBase* app = VXAppBase::getApp();
    if (!app) return false;
    app->uiThread().post(std::move(event));
    return true;
}

class WebKitBrowser final : public WebBrowser {
public:
    explicit WebKitBrowser(WebKitWebView* view) : m_view(view) {
        // Ours until close(), even when the window that holds it goes first.
        g_object_ref_sink(m_view);
        m_failed = g_signal_connect(m_view, "load-failed", G_CALLBACK(onLoadFailed), this);
        m_destroyed = g_signal_connect(m_view, "destroy", G_CALLBACK(onDestroy), this);
    }
    ~WebKitBrowser() override { close(); }

    void setBounds(const RECT& client) override {
        if (m_view && m_alive) UIPlatform::get().placeChildWidget(GTK_WIDGET(m_view), client);
    }
    void navigate(const std::wstring& url) override {
        if (m_view && m_alive) webkit_web_view_load_uri(m_view, to_utf8String(url).c_str());
    }
    bool supportsPost() const override { return true; }
    bool navigatePost(const std::wstring& url, const std::string& body) override {
        if (!m_view || !m_alive) return false;
        const std::string target = to_utf8String(url);
        const std::string page = vxweb::postFormPage(target, body);
        // The form's page takes the target's origin, so its request is the page's own.
        webkit_web_view_load_html(m_view, page.c_str(), target.c_str());
        return true;
    }
    void close() override {
        if (!m_view) return;
        // Nothing of the page may call back into a host that is going.
        g_signal_handler_disconnect(m_view, m_failed);
        g_signal_handler_disconnect(m_view, m_destroyed);
        if (m_alive) {
            webkit_web_view_stop_loading(m_view);
            gtk_widget_destroy(GTK_WIDGET(m_view));
        }
        g_object_unref(m_view);
        m_view = nullptr;
    }

private:
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
        // An unreachable page: the browser shows its own error page; we note it.
        VXLOG_WARN("web page \"{}\" failed to load: {}", uri ? uri : "", error ? error->message : "");
        return FALSE;
    }
    static void onDestroy(GtkWidget*, gpointer data) { static_cast<WebKitBrowser*>(data)->m_alive = false; }

    WebKitWebView* m_view;
    bool m_alive = true;
    gulong m_failed = 0, m_destroyed = 0;
};

class WebKitEnvironment final : public WebEnvironment {
public:
    void createController(HWND parent, ControllerDone done) override {
        postToUi([parent, done = std::move(done)]() mutable {
            UIPlatform& platform = UIPlatform::get();
            if (!parent || !platform.isWindow(parent)) {
                done(kWebFail, nullptr);
                return;
            }
            auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(webkit_web_context_get_default()));
            auto browser = std::make_unique<WebKitBrowser>(view);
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
    const bool posted = postToUi([done = std::move(done)]() mutable {
        done(kWebOk, std::make_shared<WebKitEnvironment>());
    });
    return posted ? kWebOk : kWebFail;
}
