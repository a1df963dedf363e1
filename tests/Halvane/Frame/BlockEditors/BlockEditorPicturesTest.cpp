// Both list editors painted headless at 96 and 144 DPI against reference
// pictures (tests/Halvane/Frame/BlockEditors/golden; VX_UPDATE_GOLDEN=1
// rewrites them): a user watch list with contracts, one checked on each
// side; a spread list with two spreads, one checked and the other selected.

#include <filesystem>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Frame/DlgBlockArbCustom.h"
#include "Halvane/Frame/DlgBlockCustom.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "VXConfig/Paths.h"
#include "tests/Halvane/Frame/BlockEditors/BlockEditorFixture.h"
#include "tests/Halvane/Frame/DialogPicture.h"

namespace {

class BlockEditorPictures : public blockedit::BlockEditorFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    BlockEditorPictures() {
        PathConfig::getInstance().resetToExecutable(std::filesystem::read_symlink("/proc/self/exe").wstring());
        PathConfig::getInstance().setInstallFolders();
        // The trade list's receiver registers the hedge texts the legs show
        // when first used, as at the program's start: made here, the picture
        // does not depend on whether an earlier test of the process made it.
        TradeCodesReceiver::getInstance();
    }
    void SetUp() override {
        const uint32_t dpi = GetParam();
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        MainThemes::load(theme, "/nonexistent/Themes.json");
        BlockEditorFixture::SetUp();
    }
    void TearDown() override {
        BlockEditorFixture::TearDown();
        MainThemes::release(theme);
    }
    std::unique_ptr<MainThemes> theme;
};

TEST_P(BlockEditorPictures, BothEditorsMatchTheReferences) {
    blocks->createCustomBlock(L"自选A")->addCodeList({key("rb2505"), key("cu2506"), key("m2505")});
    blocks->createCustomBlock(L"夜盘");
    {
        WndBlockCustom dlg(nullptr, DlgBlockCustom::kTitle, DlgBlockCustom::kWndStyle, *blocks, *menu);
        dlg.body.blockList().setSelectedRow(1);
        dlg.body.showSelectedBlock();
        dlg.body.availableList().toggleRow(1);
        dlg.body.customList().toggleRow(2);
        dlg.body.customList().setSelectedRow(0);
        EXPECT_TRUE(vxtest::wndMatchesGolden(*hp, dlg.wnd, "block-custom", GetParam()));
    }
    auto list = blocks->createArbCustomBlock(L"跨期");
    list->addCode(registerSpread(L"螺纹近远", "rb2505", "rb2506")->getCodeKey());
    list->addCode(registerSpread(L"螺纹远期", "rb2506", "rb2507", L"A-2*B")->getCodeKey());
    {
        WndBlockArbCustom dlg(nullptr, DlgBlockArbCustom::kTitle, DlgBlockArbCustom::kWndStyle, *blocks);
        dlg.body.selectBlock(list);
        dlg.body.grid().toggleRowCheck(0);
        dlg.body.grid().setSelectedRow(1);
        EXPECT_TRUE(vxtest::wndMatchesGolden(*hp, dlg.wnd, "block-arb-custom", GetParam()));
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, BlockEditorPictures, ::testing::Values(96u, 144u));

}  // namespace
