// Started without a reachable X display: the platform says so, the application's
// initialisation fails with its code, and creating a window, a browser or a file chooser
// is refused without a crash.

#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/UI/GtkPlatform.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/Platform/WebView/WebEngine.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"

namespace {

class App : public VXAppBase {};

// Runs in a child process: GTK starts once per process.
int startWithoutDisplay() {
    ::setenv("DISPLAY", ":9876", 1);  // no server there
    auto p = std::make_unique<GtkPlatform>();
    bool ready = p->ready();
    UIPlatform::install(std::move(p));
    int rc = 0;
    {
        App app;
        rc = app.init();
        VXWnd wnd(L"none");
        RECT r{10, 10, 200, 100};
        // No window without a display, and no crash either.
        if (ready || wnd._createWnd(nullptr, r, 1, 1)) rc = 100;
        // The backend decides what such a run gets: no browser, no file chooser.
        if (UIPlatform::get().hostsChildWidgets()) rc = 101;
        if (createWebEnvironment([](int32_t, std::shared_ptr<WebEnvironment>) {}) != kWebFail) rc = 102;
        if (!showOpenFileDialog(nullptr, L"t", L"/tmp/", L"", 1).empty()) rc = 103;
    }
    UIPlatform::install(nullptr);
    return rc;
}

TEST(NoDisplayDeathTest, InitFailsWithItsCodeAndWindowsAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(startWithoutDisplay()), ::testing::ExitedWithCode(VXAppBase::kNoDisplay),
                "");
}

}  // namespace
