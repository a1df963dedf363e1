#pragma once
// A headless UI thread with the process hub attached: tests post from any
// thread, drain the UI queue with run(), and read what the windows received.
// Each test ends with the hub stopped (groups released, registry empty).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/MsgCenter/MsgGroup.h"
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "Trade/VXTrade/Account/Account.h"
#include "VXCtrl/VXApp.h"

namespace hubtest {

// One call a window received.
struct Got {
    uint32_t id;
    const void* payload;
    friend bool operator==(const Got&, const Got&) = default;
};

// A window registered for some ids.
class RecWnd : public VXWndMsgHandler {
public:
    explicit RecWnd(std::vector<uint32_t> ids = {}) {
        if (!ids.empty()) regMsgs(ids.data(), ids.size());
    }
    void onUserWndMsg(uint32_t id, const void* payload) override {
        got.push_back({id, payload});
        if (hook) hook(id, payload);
    }
    std::vector<uint32_t> ids() const {
        std::vector<uint32_t> out;
        for (const Got& g : got) out.push_back(g.id);
        return out;
    }
    std::vector<Got> got;
    std::function<void(uint32_t, const void*)> hook;
};

// A window of group 0.
class RecGroupWnd : public VXWndMsgGroupHandler {
public:
    void onUserWndMsg(uint32_t id, const void* payload) override { got.push_back({id, payload}); }
    std::vector<uint32_t> ids() const {
        std::vector<uint32_t> out;
        for (const Got& g : got) out.push_back(g.id);
        return out;
    }
    std::vector<Got> got;
};

class TestApp : public VXAppBase {};

class HubTest : public ::testing::Test {
protected:
    HubTest() {
        UIPlatform::install(std::make_unique<HeadlessPlatform>());
        app = std::make_unique<TestApp>();
        TradeServers::getInstance().setServers({});
        hub().takePending();
        hub().attachUIThread(&app->uiThread());
    }
    ~HubTest() override {
        hub().stop();
        hub().attachUIThread(nullptr);
        app->uiThread().clearEvents();
        hub().takePending();
        MsgGroup::setPositionLookup(nullptr);
        app.reset();
        UIPlatform::install(nullptr);
    }
    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }
    // Runs every queued task on this (the UI) thread.
    void run() { app->uiThread().processEvents(); }
    static std::shared_ptr<Account> account(uint32_t id) {
        return std::make_shared<Account>(id, std::to_string(8000 + id).c_str(), L"", "pw");
    }

    std::unique_ptr<TestApp> app;
};

}  // namespace hubtest
