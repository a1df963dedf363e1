#pragma once
// The trade settings dialog over a headless UI thread with the message hub, and
// a store of its own over a fixture installation: each case writes the user's
// "Global.json", loads it as the start-up does, drives the dialog and reads
// back what the store saves.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Include/VXFunctions.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "tests/VXCtrl/BoxDriver.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Configure/ConfigFixture.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace settingstest {

// Closes every message box that opens while it lives and keeps "title|text"
// of each: a thread hands the UI thread a look at the top window every few
// milliseconds, which runs inside the box's own loop.
class BoxCloser {
public:
    explicit BoxCloser(HeadlessPlatform& hp) : m_state(std::make_shared<State>()) {
        m_pump = std::thread([s = m_state, &hp] {
            while (!s->stop.load()) {
                VXAppBase::getApp()->uiThread().post([s, &hp] { closeTop(*s, hp); });
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~BoxCloser() {
        m_state->stop.store(true);
        m_pump.join();
    }
    // UI thread only (the boxes are recorded there).
    const std::vector<std::string>& boxes() const { return m_state->boxes; }

private:
    struct State {
        std::atomic<bool> stop{false};
        std::vector<std::string> boxes;
    };
    static void closeTop(State& s, HeadlessPlatform& hp) {
        VXWnd* top = vxtest::topWnd(hp);
        auto* box = top ? dynamic_cast<DlgConfirmMultiLineBase*>(top->getRoot()) : nullptr;
        if (!box) return;
        std::wstring text;
        for (const auto& [p, n] : box->lines()) text.append(p, static_cast<size_t>(n));
        s.boxes.push_back(to_utf8String(top->getTitle()) + "|" + to_utf8String(text));
        top->closeWnd(4);
        top->destroyWnd();
    }
    std::shared_ptr<State> m_state;
    std::thread m_pump;
};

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
    DlgTradeConfigure& open(AudioPlayer* player = nullptr) {
        dialog = std::make_unique<DlgTradeConfigure>(nullptr, *configs, player);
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

    static HeadlessPlatform& hp() { return static_cast<HeadlessPlatform&>(UIPlatform::get()); }

    std::unique_ptr<Configs> configs;
    std::unique_ptr<DlgTradeConfigure> dialog;
};

}  // namespace settingstest
