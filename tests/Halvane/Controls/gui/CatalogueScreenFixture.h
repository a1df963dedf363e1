#pragma once
// A screen test over the shared trade-front list (installed for the suite)
// with the application's theme current for each case.

#include <memory>

#include "Halvane/Controls/Themes.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace vxgui {

class CatalogueScreenFixture : public GuiFixture {
protected:
    static void SetUpTestSuite() { vxtest::CatalogueEnv::setUp(); }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }

    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MainThemes::load(theme, "/nonexistent/Themes.json");
    }
    void TearDown() override {
        if (theme) MainThemes::release(theme);
        GuiFixture::TearDown();
    }

    std::unique_ptr<MainThemes> theme;
};

}  // namespace vxgui
