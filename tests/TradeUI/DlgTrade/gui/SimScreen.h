#pragma once
// What the order panels' screen tests over the in-process simulators share:
// the queue run until a condition holds (the broker's answers and the hub's
// deliveries come as queued UI events, besides the X events), the screen
// toolkit's X helpers for a fixture whose base is the simulator's, and the
// screen saved as a picture.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "Halvane/Controls/Themes.h"
#include "Platform/UI/GtkPlatform.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/VXApp.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace vxtest {

struct SimScreen : vxgui::GuiFixture {
    class App : public VXAppBase {};

    using GuiFixture::commandOutput;
    using GuiFixture::giveKeyboard;
    using GuiFixture::keyboardIsOn;
    using GuiFixture::pumpAppUntil;
    using GuiFixture::runWhilePumping;
    using GuiFixture::screenshot;

    // The GTK platform on the display, once its window manager runs, an
    // application on it, the installation's folders and the built-in theme;
    // false when the display cannot be opened.
    static bool openScreen(std::unique_ptr<VXAppBase>& app, std::unique_ptr<MainThemes>& theme) {
        auto p = std::make_unique<GtkPlatform>();
        if (!p->ready()) return false;
        for (int i = 0; i < 100 && !GtkPlatform::windowManagerRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        UIPlatform::install(std::move(p));
        app = std::make_unique<App>();
        if (app->init() != 0) return false;
        PathConfig::getInstance().setInstallFolders();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        return true;
    }
    // What openScreen opened, closed in the reverse order.
    static void closeScreen(std::unique_ptr<VXAppBase>& app, std::unique_ptr<MainThemes>& theme) {
        MainThemes::release(theme);
        app.reset();
        UIPlatform::install(nullptr);
    }

    // GuiFixture::placed on the installed GTK platform.
    static bool placed(HWND h) {
        const auto* gtk = dynamic_cast<const GtkPlatform*>(&UIPlatform::get());
        return gtk && placedOn(*gtk, h);
    }
    // False on time-out.
    static bool pumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return pumpAppUntil(done, limit);
    }
    // Runs an X client command (xdotool) while the queue keeps running, until
    // it ended and the condition holds or the limit passed; its exit code.
    static int runPumpingQueue(const std::string& cmd, const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::atomic<bool> ended{false};
        int rc = -1;
        std::thread t([&] {
            rc = std::system(cmd.c_str());
            ended = true;
        });
        pumpUntil([&] { return ended && done(); }, limit);
        // The command ends within its own time-out whatever the queue did.
        pumpUntil([&] { return ended.load(); }, std::chrono::minutes(2));
        t.join();
        return rc;
    }
    // From a driver thread: runs `f` on the UI thread (in a modal window's
    // own loop while one is open) and waits for its answer; nothing when it
    // did not run within 10 s.
    template <class F>
    static auto onUI(F f) -> std::optional<decltype(f())> {
        using R = decltype(f());
        auto answer = std::make_shared<std::promise<R>>();
        std::future<R> result = answer->get_future();
        VXAppBase::getApp()->uiThread().post([f, answer]() mutable { answer->set_value(f()); });
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
        return result.get();
    }
    // From a driver thread: polls the UI thread until `check` holds; false
    // after `limit`.
    template <class F>
    static bool untilOnUI(F check, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (onUI(check).value_or(false)) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The screen's top-left 1024 × 768 as dir/name.png, once the last
    // repaints reached it.
    static bool saveScreen(const std::filesystem::path& dir, const std::string& name) {
        pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        return GuiFixture::saveScreen((dir / (name + ".png")).string());
    }
};

}  // namespace vxtest
