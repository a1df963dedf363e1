#pragma once
// The accounts' simulator fixture with what an order panel's gate needs around
// it: a headless platform whose boxes a recorder answers, an application for
// the UI thread, the installation's folders, and the trade settings written
// as a user's "Global.json".

#include <fstream>
#include <memory>
#include <string>

#include "AccountSim/OrdersSimFixture.h"
#include "Halvane/Configure/Configs.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "VXConfig/Paths.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace vxtest {

class GateSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        uiApp = std::make_unique<TestApp>();
        ASSERT_EQ(uiApp->init(), 0);
        PathConfig::getInstance().setInstallFolders();
        boxes = std::make_unique<BoxRecorder>(*hp);
    }
    void TearDown() override {
        boxes.reset();
        uiApp.reset();
        UIPlatform::install(nullptr);
        OrdersSimTest::TearDown();
    }
    // `trade` is the JSON of the settings' "Trade" object.
    void settings(const char* trade) {
        const std::string path = (settingsDir / "Global.json").string();
        std::ofstream(path) << R"({"Trade":)" << trade << "}";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> uiApp;
    std::unique_ptr<BoxRecorder> boxes;
    TempDir settingsDir;
};

}  // namespace vxtest
