#pragma once
// A fake browser runtime that records what it is asked (pages, form posts, HTML texts,
// the options of each browser) and answers through the UI event queue, as the real one
// does. Shared by the tests of the web views and of the panels built on them.

#include <memory>
#include <string>
#include <vector>

#include "Include/VXFunctions.h"
#include "VXCtrl/Platform/WebView/WebEngine.h"
#include "VXCtrl/VXApp.h"

namespace vxtest {

struct Runtime {
    bool post = true;       // the runtime has the newer interfaces
    bool failController = false;
    bool holdControllers = false;  // answers wait in `held` until the test lets them go
    std::vector<WebEnvironment::ControllerDone> held;
    int environments = 0;   // environment requests
    int controllers = 0;
    struct Nav {
        std::wstring url;
        std::string method, body;  // "GET", "POST" or "HTML" (body: the text in UTF-8)
        std::wstring base;         // "HTML": the base address
    };
    std::vector<WebOptions> options;  // of every browser asked for
    std::vector<Nav> navs;
    RECT bounds{};
    int closed = 0;
};

class FakeBrowser : public WebBrowser {
public:
    explicit FakeBrowser(Runtime* rt) : m_rt(rt) {}
    // As the runtime's: a browser let go is closed.
    ~FakeBrowser() override { close(); }
    void setBounds(const RECT& client) override { m_rt->bounds = client; }
    void setVisible(bool visible) override { visibleNow = visible; }
    void navigate(const std::wstring& url) override { m_rt->navs.push_back({url, "GET", ""}); }
    bool supportsPost() const override { return m_rt->post; }
    bool navigatePost(const std::wstring& url, const std::string& body) override {
        m_rt->navs.push_back({url, "POST", body});
        return true;
    }
    void loadHtml(const std::wstring& html, const std::wstring& baseUrl) override {
        m_rt->navs.push_back({L"", "HTML", to_utf8String(html), baseUrl});
    }
    void close() override {
        if (!m_closed) ++m_rt->closed;
        m_closed = true;
    }

    bool visibleNow = true;

private:
    Runtime* m_rt;
    bool m_closed = false;
};

class FakeEnvironment : public WebEnvironment {
public:
    explicit FakeEnvironment(Runtime* rt) : m_rt(rt) {}
    void createController(HWND, const WebOptions& options, ControllerDone done) override {
        ++m_rt->controllers;
        m_rt->options.push_back(options);
        Runtime* rt = m_rt;
        if (rt->holdControllers) {
            rt->held.push_back(std::move(done));
            return;
        }
        VXAppBase::getApp()->uiThread().post([rt, done = std::move(done)] {
            if (rt->failController) done(kWebFail, nullptr);
            else done(kWebOk, std::make_unique<FakeBrowser>(rt));
        });
    }

private:
    Runtime* m_rt;
};

// Installs the fake runtime for the life of the object.
class FakeWebRuntime {
public:
    FakeWebRuntime() {
        setWebEngine([this](EnvironmentDone done) {
            ++rt.environments;
            Runtime* r = &rt;
            VXAppBase::getApp()->uiThread().post(
                [r, done = std::move(done)] { done(kWebOk, std::make_shared<FakeEnvironment>(r)); });
            return kWebOk;
        });
    }
    ~FakeWebRuntime() { setWebEngine(nullptr); }
    Runtime rt;
};

}  // namespace vxtest
