#pragma once
// The main frame's panels headless: the application theme, an account manager
// of the test's own with a few accounts and groups, the report field lists of
// the accounts grid and the funds header, and one window that hosts the view
// under test as its root.

#include <memory>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXCtrl/VXApp.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace paneltest {

// Name, login dot, mode and default marker; the funds header's captions.
constexpr const char* kReport =
    R"({"MultiMode":{},"AccountStatus":"账户,8000,120,1|状态,8001,40|倍数,8002,70|默认,8003,40|",)"
    R"("QueryMoney":"权益,97,90,2|可用,93,90,2|平仓盈亏,104,90,2|交易日,75,80,2|无此字段,9999,60|"})";

class PanelFixture : public vxtest::UIFixture {
protected:
    PanelFixture() { Configs::getInstance().setReportText(kReport); }
    void SetUp() override {
        MainThemes::load(theme, "/nonexistent/Themes.json");
        AccountMgr::setMaxAccID(0);
    }
    void TearDown() override {
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        hp->dispatchPending();
        mgr.clear();
        CompanyMsgCenter::getInstance().takePending();
        MainThemes::release(theme);
        // The field lists are the process's: later views find none, as in a
        // process that never read a report file.
        Configs::getInstance().setReportText("{}");
        UIFixture::TearDown();
    }

    AccountRef account(const char* userId, const wchar_t* nick, const AccGroupRef& group = nullptr) {
        auto acc = std::make_shared<Account>(AccountMgr::newAccID(), userId, nick, "pw");
        mgr.addAcc(acc, group);
        return acc;
    }

    // The view becomes the root of a window of the size; the window releases it.
    template <class V>
    V* host(V* view, SIZE size) {
        wnd = std::make_unique<VXWnd>(L"panel", 0u, view);
        wnd->show(nullptr, RECT{0, 0, size.cx, size.cy}, 0);
        view->setRect(RECT{0, 0, size.cx, size.cy});
        hp->dispatchPending();
        return view;
    }

    std::unique_ptr<MainThemes> theme;
    AccountMgr mgr;
    std::unique_ptr<VXWnd> wnd;
};

}  // namespace paneltest
