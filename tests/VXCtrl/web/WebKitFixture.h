#pragma once
// Web views on WebKitGTK under the X server: the GUI fixture with the web runtime
// installed (counting the environments asked for) and a pump that also runs the UI
// event queue, where the runtime's completions arrive.

#include <chrono>
#include <cstdlib>
#include <functional>

#include "VXCtrl/Platform/WebView/WebEngine.h"
#include "VXCtrl/Platform/WebView/WebEngineGtk.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace vxtest {

class WebKitFixture : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        // WebKit's web process runs without its sandbox and draws without GPU buffers
        // under Xvfb.
        ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
        ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        ::setenv("GSETTINGS_BACKEND", "memory", 0);
        GuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setWebEngine([this](EnvironmentDone done) {
            ++environments;
            return createWebKitEnvironment(std::move(done));
        });
    }
    void TearDown() override {
        setWebEngine(nullptr);
        GuiFixture::TearDown();
    }
    bool pumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return pumpUntil(
            [&] {
                app->uiThread().processEvents();
                return done();
            },
            limit);
    }

    int environments = 0;
};

}  // namespace vxtest
