#pragma once
// Drives a login-window dialog headless from inside its modal loop: a thread
// hands a step to the UI thread every few milliseconds (a task that posted
// itself again would keep the loop from ever being idle). Each step finds
// the topmost window: an error or message box is recorded ("text") and
// closed; the dialog itself gets the next scripted action. The dialog's
// pictures can be written as PNG files for review (VX_SHOT_DIR).

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Login/DlgModalBase.h"
#include "Include/VXFunctions.h"
#include "VXConfig/Paths.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace logintest {

struct Driven {
    int result = 0;
    std::vector<std::string> boxes;
    size_t actionsRun = 0;
};

// The process's folders in an installation under `root` that keeps its
// data beside it: the user folder ("Login.json", "Proxy.json") is
// root/inst/User.
inline void useInstallation(const std::filesystem::path& root) {
    PathConfig& paths = PathConfig::getInstance();
    paths.resetToExecutable((root / "inst" / "bin" / "x").wstring());
    paths.setInstallFolders();
    paths.setUseLocalDataPath(true);
    paths.chooseDataRoot();
    paths.setDataRoot();
}

// Runs the dialog; after the actions, a dialog still open is closed with 99
// so that a test sees that it stayed open.
inline Driven drive(vxtest::UIFixture& fixture, HeadlessPlatform& hp, DlgModalBase& dlg,
                    std::vector<std::function<void()>> actions) {
    (void)fixture;
    Driven out;
    if (!dlg.wnd().show(0)) return out;
    VXAppBase* app = VXAppBase::getApp();
    std::atomic<bool> stop{false};
    int idleAfter = 0;
    const VXWnd* closing = nullptr;  // the box whose close was asked
    std::thread pump([&] {
        // Until the dialog ends: a loaded machine may take seconds to show it
        // or to run a step. The bound only ends the pumping of a hung dialog.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!stop.load() && std::chrono::steady_clock::now() < end) {
            app->uiThread().post([&] {
                VXWnd* top = vxtest::topWnd(hp);
                if (!top || !dlg.wnd().isRunning()) return;
                if (auto* box = dynamic_cast<DlgConfirmMultiLineBase*>(top->getRoot())) {
                    // Closed already: its close is on its way.
                    if (closing == top) return;
                    closing = top;
                    std::wstring text;
                    for (const auto& [p, n] : box->lines()) text.append(p, static_cast<size_t>(n));
                    out.boxes.push_back(to_utf8String(text));
                    top->closeWnd(4);
                    return;
                }
                closing = nullptr;
                if (top != &dlg.wnd()) return;
                if (out.actionsRun < actions.size()) {
                    actions[out.actionsRun++]();
                } else if (dlg.wnd().getResult() == DlgResult::None && ++idleAfter > 5) {
                    // Still open, and not closing, after the script.
                    dlg.wnd().closeWnd(99);
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    out.result = dlg.wnd().doModal();
    stop.store(true);
    pump.join();
    app->uiThread().clearEvents();
    dlg.wnd().destroyWnd();
    return out;
}

// Writes the dialog's picture to $VX_SHOT_DIR/<name>.png when that is set.
inline void shot(HeadlessPlatform& hp, DlgModalBase& dlg, const std::string& name) {
    const char* dir = std::getenv("VX_SHOT_DIR");
    if (!dir || !*dir || !dlg.wnd().getHWND()) return;
    hp.dispatchPending();  // the picture as it stands now, painted
    hp.writePng(dlg.wnd().getHWND(), std::string(dir) + "/" + name + ".png");
}

}  // namespace logintest
