// Web views on WebKitGTK under the X server, against a loopback HTTP server that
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
#include "tests/VXCtrl/gui/GuiFixture.h"
#include "VXCtrl/Platform/WebView/WebEngineGtk.h"
#include "VXCtrl/Platform/WebView/WebView.h"
#include "VXCtrl/Platform/WebView/WebViewBase.h"

namespace {

// One request at a time, answered with a red page; "/slow" answers after a second.
class HttpRecorder {
public:
    struct Request {
        std::string method, path, contentType, body;
    };
    HttpRecorder() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 16);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~HttpRecorder() {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    std::wstring url(const std::string& path) const {
        const std::string u = "http://127.0.0.1:" + std::to_string(m_port) + path;
        return std::wstring(u.begin(), u.end());
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(m_lock);
        return m_requests;
    }
    // The first request for a path, if any.
    bool find(const std::string& path, Request* out) const {
        std::lock_guard lock(m_lock);
        for (const Request& r : m_requests)
            if (r.path == path) {
                if (out) *out = r;
                return true;
            }
        return false;
    }

private:
    void run() {
        while (!m_stop) {
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            std::string in;
            char buf[4096];
            size_t headerEnd = std::string::npos;
            size_t length = 0;
            while (true) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                in.append(buf, static_cast<size_t>(n));
                if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
                    std::string h = lower(in.substr(0, headerEnd));
                    if (size_t p = h.find("content-length:"); p != std::string::npos)
                        length = std::strtoul(h.c_str() + p + 15, nullptr, 10);
                }
                if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + length) break;
            }
            if (headerEnd == std::string::npos) {
                ::close(c);
                continue;
            }
            Request r;
            const std::string head = in.substr(0, headerEnd);
            r.method = head.substr(0, head.find(' '));
            const size_t p0 = head.find(' ') + 1;
            r.path = head.substr(p0, head.find(' ', p0) - p0);
            const std::string h = lower(head);
            if (size_t p = h.find("content-type:"); p != std::string::npos) {
                size_t e = h.find("\r\n", p);
                r.contentType = head.substr(p + 13, e == std::string::npos ? std::string::npos : e - p - 13);
                while (!r.contentType.empty() && r.contentType.front() == ' ') r.contentType.erase(0, 1);
            }
            r.body = in.substr(headerEnd + 4, length);
            {
                std::lock_guard lock(m_lock);
                m_requests.push_back(r);
            }
            if (r.path == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            const std::string page = "<html><body style=\"margin:0;background:#ff0000\"></body></html>";
            const std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                    std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
            ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    static std::string lower(std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }

    int m_fd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

using Panel = vxtest::WebPanel;

class WebScreenTest : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        // WebKit's web process runs without its sandbox and draws without GPU buffers
        // under Xvfb.
        ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
        ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        ::setenv("GSETTINGS_BACKEND", "memory", 0);
        GuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setWebEngine([this](EnvironmentDone done) {
            ++environments;
            return createWebKitEnvironment(std::move(done));
        });
    }
    void TearDown() override {
        setWebEngine(nullptr);
        GuiFixture::TearDown();
    }
    bool pumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return pumpUntil(
            [&] {
                app->uiThread().processEvents();
                return done();
            },
            limit);
    }
    static bool red(int x, int y) {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
        if (!shot) return false;
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        const bool is = p[0] == 255 && p[1] == 0 && p[2] == 0;
        g_object_unref(shot);
        return is;
    }

    HttpRecorder server;
    int environments = 0;
};

TEST_F(WebScreenTest, PageSetBeforeTheWindowLoadsWhenReady) {
    auto* view = new __NewLife<WebView>();
    view->setPage(server.url("/early"));
    view->navigate();
    VXWnd wnd(L"web early", view);
    wnd.show(nullptr, {200, 200, 600, 500}, 0);
    HttpRecorder::Request r;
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
        HttpRecorder::Request r;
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
