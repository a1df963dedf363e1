#pragma once
// The trade settings dialog over a headless UI thread with the message hub, and
// a store of its own over a fixture installation: each case writes the user's
// "Global.json", loads it as the start-up does, drives the dialog and reads
// back what the store saves.

#include <memory>
#include <string>

#include "Halvane/Configure/Configs.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Configure/ConfigFixture.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace settingstest {

class SettingsFixture : public hubtest::HubTest, protected cfgtest::ConfigInstall {
protected:
    SettingsFixture() {
        EXPECT_EQ(app->init(), 0);
        setUpInstall();
    }

    // A store over the user's "Global.json" holding `json` (no file when empty).
    void withGlobal(const std::string& json) {
        if (!json.empty()) cfgtest::writePlain(user() / "Global.json", json);
        dialog.reset();
        configs = std::make_unique<Configs>(*m_paths);
        ASSERT_EQ(loadAll(*configs), L"");
    }
    // The text the store writes.
    std::string saved() {
        EXPECT_TRUE(configs->save());
        return vxtest::readFile(user() / "Global.json");
    }
    DlgTradeConfigure& open() {
        dialog = std::make_unique<DlgTradeConfigure>(nullptr, *configs);
        return *dialog;
    }
    // Shows a page (building it the first time) and answers it as its class.
    template <class Page>
    Page& page(int32_t index) {
        dialog->list().setCurSub(index);
        auto* p = dynamic_cast<Page*>(dialog->list().page(index));
        EXPECT_NE(p, nullptr);
        return *p;
    }

    std::unique_ptr<Configs> configs;
    std::unique_ptr<DlgTradeConfigure> dialog;
};

}  // namespace settingstest
