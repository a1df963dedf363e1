#pragma once
// An order panel headless over a simulated-broker fixture: the headless
// platform and application, the built-in theme, boxes answered and recorded,
// the trade settings written for the test, and the account logged out at the
// end with the panel's group letting go of it first.

#include <fstream>
#include <memory>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "VXConfig/Paths.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/TradeUI/DlgTrade/PanelSession.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace vxtest {

template <class Base>
class HeadlessPanelSim : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        uiApp = std::make_unique<TestApp>();
        ASSERT_EQ(uiApp->init(), 0);
        PathConfig::getInstance().setInstallFolders();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        boxes = std::make_unique<BoxRecorder>(*hp);
    }
    void TearDown() override {
        boxes.reset();
        MainThemes::release(theme);
        uiApp.reset();
        UIPlatform::install(nullptr);
        Base::TearDown();
    }
    void settings(const char* trade) {
        const std::string path = (settingsDir / "Global.json").string();
        std::ofstream(path) << R"({"Trade":)" << trade << "}";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }
    template <class Frame>
    static void logOut(Frame& frame, const std::shared_ptr<Account>& a) {
        logOutPanel(frame, a);
    }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> uiApp;
    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<BoxRecorder> boxes;
    TempDir settingsDir;
};

}  // namespace vxtest
