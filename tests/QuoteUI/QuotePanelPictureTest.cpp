// The market-watch panel painted headless at 96 and 144 DPI over a small
// market: rising, falling and unchanged prices, a main and a second main
// contract with their marks, a code the catalogue does not know, and both
// trend columns of instruments whose day series arrived, against reference
// pictures (tests/QuoteUI/golden; VX_UPDATE_GOLDEN=1 rewrites them).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteSheetFixture.h"
#include "QuoteUI/DlgReportQuote.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/Trend/TrendDatas.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace {

class QuotePanelPictureTest : public quotesheet::ShownQuoteTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        hp().setSystemDpi(GetParam());
        hp().setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        ShownQuoteTest::SetUp();
    }
    // The instrument's day: closes from `from` rising by `step` a minute.
    static void trend(const CodeKey& key, double from, double step, int minutes) {
        auto day = std::make_shared<DayTrendData>(DayTrendData::kTrendTypeDay, key, 100, 225);
        day->tradingDay = TradeDates::getInstance().getLocalTradingDayNow();
        day->preClose = 100;
        for (int i = 0; i < minutes; ++i) {
            TrendData bar;
            bar.date = day->tradingDay;
            bar.time = static_cast<int16_t>(900 + i % 60 + (i / 60) * 100);
            bar.close = from + step * i;
            day->appendRow(bar);
        }
        TrendDatasManager::getInstance().addDayTrendDatas(key, day, 0);
    }
};

TEST_P(QuotePanelPictureTest, MainContractsWithMarksPricesAndTrends) {
    const CodeKey up = instrument("pu2509", L"上涨合约"), down = instrument("pd2509", L"下跌合约");
    const CodeKey flat = instrument("pf2509", L"平盘合约");
    up.asVXCodeKey()->_setMasterType(1);
    down.asVXCodeKey()->_setMasterType(2);
    quote(up, 104.5), quote(down, 96), quote(flat, 100);
    trend(up, 100, 0.1, 50);
    trend(down, 100, -0.2, 20);
    block(L"1000", {up, down, flat, unknown("zq9999")});
    {
        const auto holder = TrendDatasManager::getInstance().getTrendDatas(up);
        const auto days = holder ? holder->getDayTrendDatas() : nullptr;
        const auto day = days ? days->getCurrent() : nullptr;
        ASSERT_TRUE(day) << "holder " << bool(holder) << " days " << bool(days);
        ASSERT_EQ(day->datas.pointCount(), 50u);
    }
    auto* panel = new __NewLife<DlgReportQuote>();
    const int w = 1280 * static_cast<int>(GetParam()) / 96, h = 220 * static_cast<int>(GetParam()) / 96;
    VXWnd& wnd = show(panel, RECT{0, 0, w, h});
    ASSERT_EQ(panel->sheet().getRowCount(), 4);
    EXPECT_TRUE(vxtest::matchesGolden(hp().surface(wnd.getHWND()), "quote-panel-" + std::to_string(GetParam()), 8));
}

INSTANTIATE_TEST_SUITE_P(Dpi, QuotePanelPictureTest, ::testing::Values(96u, 144u));

}  // namespace
