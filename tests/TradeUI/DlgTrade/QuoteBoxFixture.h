#pragma once
// The quote boxes headless: the shared catalogue for the suite, the
// application theme with its limit images (read from the installation's Res
// folder), and the screen DPI of a picture.

#include <cstdint>
#include <memory>

#include "Halvane/Controls/Themes.h"
#include "VXConfig/Paths.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace ordertest {

class QuoteBoxFixture : public vxtest::UIFixture {
protected:
    static void SetUpTestSuite() { vxtest::CatalogueEnv::setUp(); }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }
    void SetUp() override {
        PathConfig::getInstance().setInstallFolders();
        MainThemes::load(theme, "/nonexistent/Themes.json");
    }
    void TearDown() override {
        MainThemes::release(theme);
        UIFixture::TearDown();
    }
    // The screen's DPI, with the theme built again for it.
    void useDpi(uint32_t dpi) {
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        MainThemes::release(theme);
        MainThemes::load(theme, "/nonexistent/Themes.json");
    }

    std::unique_ptr<MainThemes> theme;
};

}  // namespace ordertest
