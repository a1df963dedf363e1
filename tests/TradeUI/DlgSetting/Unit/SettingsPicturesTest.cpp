// The three pages of the trade settings dialog painted headless at 96 and 144
// DPI against reference pictures (tests/TradeUI/DlgSetting/golden;
// VX_UPDATE_GOLDEN=1 rewrites them): the order page as stored, the default
// volumes with one changed row, the risk page with two limits set.

#include <string>

#include "Halvane/Controls/Themes.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "SettingsFixture.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureRiskControl.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_DefVol.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_Order.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TradeCatalogue.h"
#include "tests/VXCtrl/GoldenImage.h"

using namespace settingstest;

class SettingsPictures : public SettingsFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        hp().setSystemDpi(GetParam());
        hp().setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
        MainThemes::load(theme, "/nonexistent/Themes.json");
        vxtest::setCatalogueTradingDay();
        vxtest::installTradeCatalogue(vxtest::buildTradeCatalogue());
    }
    void TearDown() override {
        if (dialog) dialog->cancel();  // a modal window goes with a result
        dialog.reset();
        CodeInfos::getInstance().setTradeCodeInfos(0, nullptr);
        MainThemes::release(theme);
    }
    static HeadlessPlatform& hp() { return static_cast<HeadlessPlatform&>(UIPlatform::get()); }
    bool matches(const std::string& name) {
        dialog->repaint();
        hp().dispatchPending();
        return vxtest::matchesGolden(hp().surface(dialog->wnd().getHWND()),
                                     "settings-" + name + "-" + std::to_string(GetParam()), 8);
    }

    std::unique_ptr<MainThemes> theme;
};

TEST_P(SettingsPictures, ThreePages) {
    withGlobal(R"({"Trade":{"t2":false,"t8":false,"t14":false,"r1":true,"r2":20,"r15":true,"r16":75.5}})");
    open();
    ASSERT_TRUE(dialog->wnd().show(0));
    hp().dispatchPending();
    EXPECT_TRUE(matches("order"));

    auto& volumes = page<DlgTradeConfigure_DefVol>(1);
    volumes.grid().setDefVolume(TradeCodeInfos::Varietys::getVariety(1), 5);
    EXPECT_TRUE(matches("volumes"));

    page<DlgTradeConfigureRiskControl>(4);
    EXPECT_TRUE(matches("risk"));
}

INSTANTIATE_TEST_SUITE_P(Dpi, SettingsPictures, ::testing::Values(96u, 144u));
