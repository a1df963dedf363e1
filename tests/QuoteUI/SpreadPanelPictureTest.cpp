// The spread quote panel painted headless at 96 and 144 DPI: the empty
// default list with its centred add button, a list of three spreads whose
// legs have no prices (codes and names only), and three spreads priced from
// leg quotes that arrive while the panel is shown, against reference pictures
// (tests/QuoteUI/golden; VX_UPDATE_GOLDEN=1 rewrites them).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteSheetFixture.h"
#include "QuoteUI/DlgReportQuoteArbitrage.h"
#include "VXCtrl/VXWnd.h"
#include "tests/Trade/VXTrade/Position/ArbTestSpreads.h"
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

// A leg's snapshot as the quote server's answer brings it: stored by the
// facade, then handed to the catalogue, which reprices the spreads over the
// leg and posts the quote change. Last and previous close, one book level of
// 10 lots each side.
void legQuote(const CodeKey& key, double last, double bid, double ask) {
    auto q = std::make_shared<QuoteData>(QS_VEXO_REPLY);
    q->codeKey = key.getTradeCodeKey();
    q->tradingDay = q->actionDay = 20250415;
    q->updateTime = 100000;
    q->lastPrice = last;
    q->preClosePrice = last - 4;
    AskBidLevel& level = q->getAskBid(0);
    level.bidPrice = bid;
    level.askPrice = ask;
    level.bidVolume = level.askVolume = 10;
    if (VXQuotation::getInstance().onQuoteDataReply(q)) CodeInfos::getInstance().onQuoteDataUpdated(false, q);
}

// The spreads' prices come from the legs' quotes: the first quotes arrive
// after the panel is painted, so the picture shows the recomputed spread
// quotes that reached the sheet, not values read at the first paint.
TEST_P(SpreadPanelPictureTest, ThreeSpreadsPricedFromTheirLegs) {
    const CodeKey rb05 = instrument("rb2505", L"螺纹2505"), rb10 = instrument("rb2510", L"螺纹2510");
    const CodeKey m05 = instrument("m2505", L"豆粕2505"), m09 = instrument("m2509", L"豆粕2509");
    const CodeKey cu = instrument("cu2505", L"沪铜2505"), al = instrument("al2505", L"沪铝2505");
    ArbCodeInfo::setLastArbId(9600);  // the codes in the picture, whatever ran before
    // Legs are filed under their trade codes, as the spread editor files them.
    auto leg = [](const CodeKey& key) { return arbtest::SpreadLeg{key.getTradeCodeKey(), 1}; };
    const auto a = arbtest::registerSpread(L"螺纹跨期", {leg(rb05), leg(rb10)}, L"A-B");
    const auto b = arbtest::registerSpread(L"豆粕价差", {leg(m05), leg(m09)}, L"A-B");
    const auto c = arbtest::registerSpread(L"铜铝比价", {leg(cu), leg(al)}, L"A/B");
    ASSERT_TRUE(a && b && c);
    mine->addCodeList({a->getCodeKey(), b->getCodeKey(), c->getCodeKey()});
    run();
    DlgReportQuoteArbitrage& panel = open();
    DlgSheetBlock& sheet = panel.sheet();
    ASSERT_EQ(sheet.getRowCount(), 3);
    legQuote(rb05, 3520, 3519, 3521);
    legQuote(rb10, 3480, 3479, 3481);
    legQuote(m05, 2910, 2909, 2911);
    legQuote(m09, 2950, 2949, 2951);
    legQuote(cu, 76000, 75990, 76010);
    legQuote(al, 19000, 18995, 19005);
    run();
    hp().dispatchPending();
    for (const auto& spread : {a, b, c}) ASSERT_TRUE(spread->getCurrentQuote()) << "a spread was not priced";
    EXPECT_TRUE(vxtest::matchesGolden(hp().surface(panel.getWnd()->getHWND()),
                                      "spread-panel-live-" + std::to_string(GetParam()), 8));
}

INSTANTIATE_TEST_SUITE_P(Dpi, SpreadPanelPictureTest, ::testing::Values(96u, 144u));

}  // namespace
