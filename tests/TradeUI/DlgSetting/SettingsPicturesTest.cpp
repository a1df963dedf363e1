// The three pages of the trade settings dialog painted headless at 96 and 144
// DPI against reference pictures (tests/TradeUI/DlgSetting/golden;
// VX_UPDATE_GOLDEN=1 rewrites them): the order page as stored, the default
// volumes with one changed row, the risk page with two limits set.

#include <filesystem>
#include <string>

#include "Halvane/AudioPlayer.h"
#include "Halvane/Controls/Themes.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "SettingsFixture.h"
#include "support/SavedCatalogueServices.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureAudio.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureKeyboard.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureRiskControl.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_DefVol.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_Order.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TradeCatalogue.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/Json.h"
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
    bool matches(const std::string& name) {
        dialog->repaint();
        hp().dispatchPending();
        return vxtest::matchesGolden(hp().surface(dialog->wnd().getHWND()),
                                     "settings-" + name + "-" + std::to_string(GetParam()), 8);
    }

    std::unique_ptr<MainThemes> theme;
    vxtest::SavedCatalogueServices services{&CatalogueServices::tradingDay};  // SetUp sets the catalogue's day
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

// The keyboard page over the default shortcuts with one row of its own (the
// order action's arrows, a selected row), and the sound page with one empty
// row (its box unticked and disabled).
TEST_P(SettingsPictures, KeyboardAndSoundPages) {
    // The play buttons' image: the tests' Res folder lies two levels above this program.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    PathConfig::getInstance().resetToExecutable((exe.parent_path().parent_path().parent_path() / "bin" / "x").wstring());
    ASSERT_TRUE(PathConfig::getInstance().setInstallFolders());
    withGlobal(R"({"aus":[[true,"/sounds/order.wav"],[false,""]]})");
    AudioPlayer player(nullptr, L"/nonexistent/Res");
    const std::string defaults =
        R"({"aus":[[true,"order.wav"],[true,"refused.wav"],[true,"cancelled.wav"],[false,"cancel-failed.wav"],)"
        R"([true,"trade.wav"],[false,"open.wav"],[false,"close.wav"],[true,"stop-loss.wav"],)"
        R"([true,"take-profit.wav"],[true,"condition.wav"],[true,"missing-leg.wav"]]})";
    player.load(JDoc(defaults.c_str(), defaults.size()));
    player.loadFromSettings(configs->global().doc());
    open(&player);
    ASSERT_TRUE(dialog->wnd().show(0));
    hp().dispatchPending();

    auto& keyboard = page<DlgTradeConfigureKeyboard>(2);
    keyboard.addRow();
    keyboard.grid().setSelectedRow(13);
    keyboard.grid().onActionChanged(1);
    keyboard.grid().onDirTypeChanged('1');
    EXPECT_TRUE(matches("keyboard"));

    page<DlgTradeConfigureAudio>(3);
    EXPECT_TRUE(matches("sounds"));
}

INSTANTIATE_TEST_SUITE_P(Dpi, SettingsPictures, ::testing::Values(96u, 144u));
