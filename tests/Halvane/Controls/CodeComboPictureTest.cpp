// The code combo's drop-down painted headless at 96 and 144 DPI against
// reference pictures (tests/Halvane/Controls/golden; VX_UPDATE_GOLDEN=1
// rewrites them): filtered by "rb25", and browsing the rebar variety, whose
// 2509 contract carries the main-contract mark.

#include <memory>
#include <string>

#include "Halvane/Controls/ComboCodeView.h"
#include "Halvane/Controls/Themes.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

// Runs once per DPI given as the parameter. The catalogue is built once for the suite and only
// read here, so both runs draw the same instruments.
class CodeComboPictureTest : public vxtest::UIFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    static void SetUpTestSuite() { vxtest::CatalogueEnv::setUp(); }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }
};

TEST_P(CodeComboPictureTest, FilteredAndBrowseDropDownsMatchTheReference) {
    const uint32_t dpi = GetParam();
    // System and monitor DPI are set to the same value before the window exists, so it is created
    // and laid out at that scale.
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    std::unique_ptr<MainThemes> theme;
    MainThemes::load(theme, "/nonexistent/Themes.json");
    // Scales 96-DPI units to pixels, dropping the fraction: at 144 DPI, 240 becomes 360 and 33
    // becomes 49 (49.5 cut).
    auto px = [dpi](int units) { return static_cast<int>(units * static_cast<int>(dpi) / 96); };
    {
        VXUIBase root;
        VXWnd wnd(L"code", 0u, &root);
        auto combo = std::make_unique<ComboCode>(&root, nullptr);
        const int w = px(240), h = px(40);
        wnd.show(nullptr, RECT{100, 100, 100 + w, 100 + h}, 0);
        ASSERT_NE(wnd.getHWND(), nullptr);
        root.setRect({0, 0, w, h});
        combo->setRect({px(10), px(7), px(230), px(33)});
        hp->dispatchPending();

        // The test calls the change handler itself after setting the text, which runs the search
        // and opens the drop-down.
        combo->edit().setText(L"rb25");
        combo->onEditChanged(&combo->edit());
        root.repaint();
        hp->dispatchPending();
        ASSERT_TRUE(combo->isDropped());
        EXPECT_TRUE(vxtest::matchesGolden(hp->surface(combo->dropWnd().getHWND()),
                                          "code-combo-filtered-" + std::to_string(dpi), 8));

        combo->closeDropDown();
        hp->dispatchPending();
        combo->dropDown();
        ComboCodeList& list = combo->dropList();
        // While browsing starts, a row's index is also its variety's index. Choosing rb replaces
        // the varieties with its contracts, so the loop must stop there: later indices would no
        // longer name varieties.
        for (int32_t row = 0; row < list.getRowCount(); ++row) {
            std::wstring code;
            TradeCodeInfos::Varietys::getVarietyCode(static_cast<size_t>(row), code);
            if (code == L"rb") {
                combo->setCurSel(row);
                break;
            }
        }
        list.visibleRow(4);
        hp->dispatchPending();
        ASSERT_TRUE(combo->isDropped());
        EXPECT_TRUE(vxtest::matchesGolden(hp->surface(combo->dropWnd().getHWND()),
                                          "code-combo-browse-" + std::to_string(dpi), 8));
        // The combo goes while its parent and the window still exist; the block then ends before
        // the theme is released.
        combo.reset();
        wnd.destroyWnd();
        hp->dispatchPending();
    }
    MainThemes::release(theme);
}

INSTANTIATE_TEST_SUITE_P(Dpi, CodeComboPictureTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
