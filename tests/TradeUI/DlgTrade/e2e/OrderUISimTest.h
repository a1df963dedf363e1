#pragma once
// The order panels against the simulated broker, headless: the account
// simulation's fixture with a headless platform, the application, the theme
// and a recorder answering the boxes the calls under test show.

#include <fstream>
#include <memory>
#include <string>

#include "AccountSim/OrdersSimFixture.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/LocalData/LocalData.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {

class OrderUISimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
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
        AccountMgr::getInstance().attachStore(nullptr);
        boxes.reset();
        MainThemes::release(theme);
        uiApp.reset();
        UIPlatform::install(nullptr);
        OrdersSimTest::TearDown();
    }
    // The trade settings of "Global.json".
    void settings(const char* trade) {
        const std::string path = (settingsDir / "Global.json").string();
        std::ofstream(path) << R"({"Trade":)" << trade << "}";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }

    // The local store ("local.db") the rules queue themselves with.
    LocalData& attachStore() {
        store = std::make_unique<LocalData>(to_wideFromUtf8(storeFolder.str()));
        AccountMgr::getInstance().attachStore(store.get());
        return *store;
    }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> uiApp;
    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<BoxRecorder> boxes;
    TempDir settingsDir;
    TempDir storeFolder;
    std::unique_ptr<LocalData> store;
};

}  // namespace vxtest
