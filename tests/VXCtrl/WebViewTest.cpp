// Web views against a fake browser runtime that records what it is asked and answers
// through the UI event queue, as the real one does: when pages load, how a form body is
// posted, what follows the view's rectangle, and that nothing runs on a host that is gone.
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "support/TestSupport.h"
#include "FakeWebRuntime.h"
#include "WebTestPanel.h"
#include "VXCtrl/Platform/WebView/WebView.h"
#include "VXCtrl/Platform/WebView/WebViewBase.h"

namespace {

using vxtest::Runtime;
using vxtest::FakeBrowser;
using vxtest::FakeEnvironment;
using Panel = vxtest::WebPanel;

class WebViewTest : public vxtest::UIFixture {
protected:
    void settle() {
        for (int i = 0; i < 4; ++i) {
            hp->dispatchPending();
            app->uiThread().processEvents();
        }
    }
    vxtest::FakeWebRuntime runtime;
    Runtime& rt = runtime.rt;
};

// A page set before the window exists loads once the browser is there, exactly once.
TEST_F(WebViewTest, PageSetBeforeTheWindowLoadsWhenReady) {
    auto* view = new __NewLife<WebView>();
    view->setPage(L"http://127.0.0.1/early");
    view->navigate();
    VXWnd wnd(L"web", view);
    EXPECT_TRUE(rt.navs.empty());
    wnd.show(nullptr, {100, 100, 500, 400}, 0);
    settle();
    ASSERT_EQ(rt.navs.size(), 1u);
    EXPECT_EQ(rt.navs[0].url, L"http://127.0.0.1/early");
    EXPECT_EQ(rt.navs[0].method, "GET");
    EXPECT_EQ(rt.bounds, view->getRect());
}

// No body and an empty body are a GET; a body is a POST of that body; without the
// runtime's POST support the request is refused with its record and the page stays.
TEST_F(WebViewTest, BodiesChooseTheMethod) {
    struct Case {
        const char* name;
        bool post;
        std::string body;
        const char* method;  // null: nothing loaded
        const char* record;
    };
    const Case cases[] = {
        {"empty body", true, "", "GET", nullptr},
        {"a body", true, "a=1&b=two+words", "POST", nullptr},
        {"runtime without POST", false, "a=1", nullptr, "WebView2 does not support POST data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt = Runtime{};
        rt.post = c.post;
        vxtest::LogCapture logs;
        auto* panel = new __NewLife<Panel>();
        panel->body = c.body;
        VXWnd wnd(L"web", panel);
        wnd.show(nullptr, {100, 100, 500, 400}, 0);
        settle();
        if (!c.method) {
            EXPECT_TRUE(rt.navs.empty());
            EXPECT_TRUE(logs.has(c.record));
            continue;
        }
        ASSERT_EQ(rt.navs.size(), 1u);
        EXPECT_EQ(rt.navs[0].method, c.method);
        EXPECT_EQ(rt.navs[0].body, c.body);
    }
}

// The browser follows the view's rectangle; before it exists resizing does nothing.
TEST_F(WebViewTest, BrowserFollowsTheViewsRectangle) {
    vxtest::RecView root(nullptr, "root");
    Panel* panel = root.addNewChild<Panel>();
    panel->setRect({10, 20, 110, 220});
    VXWnd wnd(L"web", &root);
    wnd.show(nullptr, {100, 100, 500, 400}, 0);
    panel->setRect({15, 25, 115, 225});
    EXPECT_EQ(panel->browser(), nullptr);
    settle();
    ASSERT_NE(panel->browser(), nullptr);
    EXPECT_EQ(rt.bounds, (RECT{15, 25, 115, 225}));
    panel->setRect({30, 40, 330, 240});
    EXPECT_EQ(rt.bounds, (RECT{30, 40, 330, 240}));
}

// Asking for the environment again while it is on its way or present asks nothing more.
TEST_F(WebViewTest, EnvironmentIsAskedForOnce) {
    auto* panel = new __NewLife<Panel>();
    VXWnd wnd(L"web", panel);
    wnd.show(nullptr, {100, 100, 500, 400}, 0);
    EXPECT_EQ(panel->createEnvironment(), kWebOk);
    settle();
    EXPECT_EQ(panel->createEnvironment(), kWebOk);
    EXPECT_EQ(rt.environments, 1);
    EXPECT_EQ(rt.controllers, 1);
}

// A host destroyed while its environment or its browser is on the way hears nothing
// after (a late completion would otherwise run on freed memory).
TEST_F(WebViewTest, DestroyedHostHearsNoLateCompletion) {
    for (int pending : {1, 2}) {
        SCOPED_TRACE(pending == 1 ? "environment pending" : "browser pending");
        rt = Runtime{};
        rt.holdControllers = true;
        auto* panel = new __NewLife<Panel>();
        auto wnd = std::make_unique<VXWnd>(L"web", panel);
        wnd->show(nullptr, {100, 100, 500, 400}, 0);
        hp->dispatchPending();
        if (pending == 2) {
            settle();  // the environment arrives, the browser is asked for
            ASSERT_EQ(rt.held.size(), 1u);
        }
        wnd.reset();  // the panel goes with its window
        Runtime* r = &rt;
        for (auto& done : rt.held)
            app->uiThread().post([r, done = std::move(done)] { done(kWebOk, std::make_unique<FakeBrowser>(r)); });
        settle();
        EXPECT_TRUE(rt.navs.empty());
        // A browser that arrived for nobody is closed at once.
        EXPECT_EQ(rt.closed, pending == 2 ? 1 : 0);
    }
}

// A browser that cannot be made leaves the view blank with one record.
TEST_F(WebViewTest, FailedControllerLeavesTheViewBlank) {
    rt.failController = true;
    vxtest::AssertCounter asserts;
    auto* panel = new __NewLife<Panel>();
    VXWnd wnd(L"web", panel);
    wnd.show(nullptr, {100, 100, 500, 400}, 0);
    settle();
    EXPECT_EQ(panel->browser(), nullptr);
    EXPECT_TRUE(rt.navs.empty());
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
