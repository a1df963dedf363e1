#pragma once
// What the order-panel tests against the simulators share: the headless
// toolkit with the application, the installation's folders, the built-in
// theme and a recorder that answers the boxes; and the end of a panel's
// account (the group lets go of it, it logs out, its orders go).

#include <gtest/gtest.h>

#include <memory>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Trade/VXTrade/Account/Account.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "Sim/TestAccount.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {

struct HeadlessPanel {
    void setUp() {
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        uiApp = std::make_unique<TestApp>();
        ASSERT_EQ(uiApp->init(), 0);
        PathConfig::getInstance().setInstallFolders();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        boxes = std::make_unique<BoxRecorder>(*hp);
    }
    void tearDown() {
        boxes.reset();
        MainThemes::release(theme);
        uiApp.reset();
        UIPlatform::install(nullptr);
    }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> uiApp;
    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<BoxRecorder> boxes;
};

// The window group lets go of the account, its orders end and the account
// lets go of its roots.
inline void logOutPanel(DlgTradeBase& frame, const std::shared_ptr<Account>& a) {
    frame.setGroupSelAccGroup(SelAccGroup());
    a->stop();
    EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
    a->clearOrders();
}

}  // namespace vxtest
