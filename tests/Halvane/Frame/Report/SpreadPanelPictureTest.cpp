// The spread quote panel painted headless at 96 and 144 DPI: the empty
// default list with its centred add button, and a list of three spreads whose
// legs have no prices (codes and names only), against reference pictures (tests/Halvane/Frame/Report/golden;
// VX_UPDATE_GOLDEN=1 rewrites them).

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "Halvane/Frame/Report/DlgReportQuoteArbitrage.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteSheetFixture.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace {

class SpreadPanelPictureTest : public quotesheet::ShownQuoteTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        hp().setSystemDpi(GetParam());
        hp().setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        ShownQuoteTest::SetUp();
        ASSERT_TRUE(PathConfig::getInstance().setAccount(L"quotes"));
        Blocks& blocks = Blocks::getInstance();
        if (!blocks.getUserBlock()) blocks.loadCustomBlocks();
        mine = std::dynamic_pointer_cast<BlockCustomBase>(blocks.findBlock(L"U_1"));
        ASSERT_NE(mine, nullptr);
        mine->clearCodes();
        run();
    }
    void TearDown() override {
        if (mine) mine->clearCodes();
        run();
        ShownQuoteTest::TearDown();
    }
    static CodeKey spread(uint32_t id, const wchar_t* name) {
        auto arb = std::make_shared<ArbCodeInfo>();
        arb->id = id;
        arb->name = name;
        char text[16];
        std::snprintf(text, sizeof text, "!A%08u", id);
        CodeInfos& infos = CodeInfos::getInstance();
        arb->tradeCodeKey = infos.getArbTradeCodeKey(text);
        std::unique_lock lock(infos.spreadLock());
        infos.addArbCodeUnsafe(arb);
        return arb->getCodeKey();
    }
    DlgReportQuoteArbitrage& open() {
        auto* panel = new __NewLife<DlgReportQuoteArbitrage>();
        const int w = 900 * static_cast<int>(GetParam()) / 96, h = 220 * static_cast<int>(GetParam()) / 96;
        show(panel, RECT{0, 0, w, h});
        return *panel;
    }
    std::shared_ptr<BlockCustomBase> mine;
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
