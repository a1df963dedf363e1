// The spread quote panel painted headless at 96 and 144 DPI: the empty
// default list with its centred add button, and a list of three spreads whose
// legs have no prices (codes and names only), against reference pictures (tests/Halvane/Frame/Report/golden;
// VX_UPDATE_GOLDEN=1 rewrites them).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Halvane/Frame/Report/DlgReportQuoteArbitrage.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteSheetFixture.h"
#include "VXCtrl/VXWnd.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace {

class SpreadPanelPictureTest : public quotesheet::CustomListsTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        hp().setSystemDpi(GetParam());
        hp().setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        CustomListsTest::SetUp();
    }
    DlgReportQuoteArbitrage& open() {
        auto* panel = new __NewLife<DlgReportQuoteArbitrage>();
        const int w = 900 * static_cast<int>(GetParam()) / 96, h = 220 * static_cast<int>(GetParam()) / 96;
        show(panel, RECT{0, 0, w, h});
        return *panel;
    }
};

TEST_P(SpreadPanelPictureTest, EmptyListWithTheCentredButton) {
    DlgReportQuoteArbitrage& panel = open();
    ASSERT_FALSE(panel.centreButton().isHidden());
    EXPECT_TRUE(vxtest::matchesGolden(hp().surface(panel.getWnd()->getHWND()),
                                      "spread-panel-empty-" + std::to_string(GetParam()), 8));
}

TEST_P(SpreadPanelPictureTest, ThreeSpreadsWithoutPrices) {
    const CodeKey a = spread(9501, L"螺纹跨期"), b = spread(9502, L"豆粕价差"), c = spread(9503, L"铜铝比价");
    mine->addCodeList({a, b, c});
    run();
    DlgReportQuoteArbitrage& panel = open();
    ASSERT_EQ(panel.sheet().getRowCount(), 3);
    ASSERT_TRUE(panel.centreButton().isHidden());
    EXPECT_TRUE(vxtest::matchesGolden(hp().surface(panel.getWnd()->getHWND()),
                                      "spread-panel-three-" + std::to_string(GetParam()), 8));
}

INSTANTIATE_TEST_SUITE_P(Dpi, SpreadPanelPictureTest, ::testing::Values(96u, 144u));

}  // namespace
