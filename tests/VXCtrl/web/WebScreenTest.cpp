// Web views on WebKitGTK under the X server, against the simulated web server, which
// records every request (method, path, content type, body): when pages load, GET and
// POST, the browser following the view's rectangle on the screen, and hosts destroyed
// while their browser is on its way.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "tests/VXCtrl/WebTestPanel.h"
#include "tests/VXCtrl/web/WebKitFixture.h"
#include "VXCtrl/Platform/WebView/WebEngineGtk.h"
#include "VXCtrl/Platform/WebView/WebView.h"
#include "VXCtrl/Platform/WebView/WebViewBase.h"
#include "tools/sim/web/SimWebServer.h"

namespace {

// Every path answers a red page; "/slow" answers after a second.
class RedPages : public vxsim::SimWebServer {
public:
    RedPages() {
        const std::string red = "<html><body style=\"margin:0;background:#ff0000\"></body></html>";
        setDefaultPage({"text/html", red, {}});
        setPage("/slow", {"text/html", red, std::chrono::milliseconds(1000)});
        start();
    }
    std::wstring url(const std::string& path) const {
        const std::string u = SimWebServer::url(path);
        return std::wstring(u.begin(), u.end());
    }
    bool find(const std::string& path, vxsim::SimHttpRequest* out) const {
        const auto r = SimWebServer::find(path);
        if (r && out) *out = *r;
        return r.has_value();
    }
};

using Panel = vxtest::WebPanel;

class WebScreenTest : public vxtest::WebKitFixture {
protected:
    static bool red(int x, int y) {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
        if (!shot) return false;
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        const bool is = p[0] == 255 && p[1] == 0 && p[2] == 0;
        g_object_unref(shot);
        return is;
    }

    RedPages server;
};

TEST_F(WebScreenTest, PageSetBeforeTheWindowLoadsWhenReady) {
    auto* view = new __NewLife<WebView>();
    view->setPage(server.url("/early"));
    view->navigate();
    VXWnd wnd(L"web early", view);
    wnd.show(nullptr, {200, 200, 600, 500}, 0);
    vxsim::SimHttpRequest r;
    ASSERT_TRUE(pumpEventsUntil([&] { return server.find("/early", &r); })) << "the page never loaded";
    EXPECT_EQ(r.method, "GET");
}

// A body is posted as a form; an empty body is a GET. The environment is asked for once
// however often the panel asks.
TEST_F(WebScreenTest, BodyIsPostedAndEmptyBodyIsAGet) {
    struct Case {
        const char* path;
        std::string body;
        const char* method;
    };
    const Case cases[] = {{"/post", "a=1&b=two+words&c=%E4%B8%AD", "POST"}, {"/get", "", "GET"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        environments = 0;
        auto* panel = new __NewLife<Panel>();
        panel->url = server.url(c.path);
        panel->body = c.body;
        VXWnd wnd(L"web post", panel);
        wnd.show(nullptr, {200, 200, 600, 500}, 0);
        EXPECT_EQ(panel->createEnvironment(), kWebOk);
        vxsim::SimHttpRequest r;
        ASSERT_TRUE(pumpEventsUntil([&] { return server.find(c.path, &r); })) << "no request";
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.body, c.body);
        if (!c.body.empty()) EXPECT_EQ(r.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(environments, 1);
    }
}

// The browser lies over the view's rectangle and moves with it.
TEST_F(WebScreenTest, BrowserFollowsTheViewsRectangle) {
    auto* root = new __NewLife<VXUIBase>();
    Panel* panel = root->addNewChild<Panel>();
    panel->url = server.url("/red");
    panel->setRect({20, 20, 120, 120});
    VXWnd wnd(L"web rect", root);
    wnd.show(nullptr, {200, 200, 700, 600}, 0);
    HWND h = wnd.getHWND();
    ASSERT_TRUE(pumpUntil([&] { return placed(h); }));
    // The client origin is asked afresh each time: the window manager may still shift
    // the window while it decorates it.
    auto at = [&](int x, int y) {
        POINT o{0, 0};
        UIPlatform::get().clientToScreen(h, &o);
        return red(o.x + x, o.y + y);
    };
    ASSERT_TRUE(pumpEventsUntil([&] { return at(70, 70) && !at(250, 250); })) << "the page is not where the view is";
    panel->setRect({200, 200, 400, 350});
    EXPECT_TRUE(pumpEventsUntil([&] { return at(205, 205) && at(395, 345) && !at(405, 355) && !at(70, 70); }))
        << "the page did not follow the view";
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) {
        if (GdkPixbuf* shot = screenshot(150, 150, 600, 500)) {
            gdk_pixbuf_save(shot, (std::string(dir) + "/web-rect.png").c_str(), "png", nullptr, nullptr);
            g_object_unref(shot);
        }
    }
}

// Hosts destroyed while the browser is on its way, or while a page loads, hear nothing
// after; an unreachable page is written down and the view stays.
TEST_F(WebScreenTest, DestroyedHostsAndUnreachablePages) {
    {
        auto* panel = new __NewLife<Panel>();
        panel->url = server.url("/never");
        auto wnd = std::make_unique<VXWnd>(L"web gone", panel);
        wnd->show(nullptr, {200, 200, 600, 500}, 0);
        wnd.reset();
    }
    {
        auto* panel = new __NewLife<Panel>();
        panel->url = server.url("/slow");
        auto wnd = std::make_unique<VXWnd>(L"web slow", panel);
        wnd->show(nullptr, {200, 200, 600, 500}, 0);
        ASSERT_TRUE(pumpEventsUntil([&] { return server.find("/slow", nullptr); }));
        wnd.reset();  // mid-load
    }
    vxtest::LogCapture logs;
    auto* panel = new __NewLife<Panel>();
    // A port nobody listens on: one the system gave us and we closed again.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(probe);
    const std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/closed";
    panel->url = std::wstring(closed.begin(), closed.end());
    VXWnd wnd(L"web unreachable", panel);
    wnd.show(nullptr, {200, 200, 600, 500}, 0);
    EXPECT_TRUE(pumpEventsUntil([&] { return logs.has("failed to load"); })) << logs.text();
    pumpFor(std::chrono::milliseconds(1500));
    EXPECT_FALSE(server.find("/never", nullptr));
    EXPECT_NE(panel->browser(), nullptr);
}

}  // namespace
