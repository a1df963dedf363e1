// The spread editor's three pages and the modification dialog painted
// headless at 96 and 144 DPI against reference pictures
// (tests/Halvane/Frame/Spread/golden; VX_UPDATE_GOLDEN=1 rewrites them):
// ticked contracts with market values, volumes and a formula, a three-leg
// custom spread with its directions, a spread opened for modification.

#include <filesystem>
#include <memory>
#include <string>

#include "Halvane/Controls/Themes.h"
#include "VXConfig/Paths.h"
#include "tests/Halvane/Frame/Spread/SpreadEditorFixture.h"
#include "tests/Halvane/Frame/DialogPicture.h"

namespace spreadtest {
namespace {

// Paints each dialog state once per DPI and compares it with a stored picture. SetUp fixes what
// could change the pixels: DPI, monitor, theme and two prices. Each block then builds a dialog,
// fills it through its page, and hands it to matches(), which picks the reference by name and DPI.
// The fixture's theme has to outlive the dialogs and is released in TearDown.
class SpreadPicturesTest : public SpreadEditorFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    SpreadPicturesTest() {
        // Takes the folder from the running binary through /proc, so the paths do not depend on
        // the directory the test is started from.
        PathConfig::getInstance().resetToExecutable(std::filesystem::read_symlink("/proc/self/exe").wstring());
        PathConfig::getInstance().setInstallFolders();
    }
    void SetUp() override {
        SpreadEditorFixture::SetUp();
        const uint32_t dpi = GetParam();
        // System and monitor get the same DPI, so a dialog scales alike whichever of the two it
        // asks.
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        // The path does not exist on purpose: no themes file on the machine can alter the colours
        // in the pictures.
        MainThemes::load(theme, "/nonexistent/Themes.json");
        // Fixed prices keep the market value texts the same from run to run.
        quote("rb2505", 3120);
        quote("hc2505", 3350);
    }
    void TearDown() override {
        // Undone in reverse order: the theme was loaded after the base was set up.
        MainThemes::release(theme);
        SpreadEditorFixture::TearDown();
    }
    bool matches(DlgModalBase& dlg, const std::string& name) {
        return vxtest::dialogMatchesGolden(*hp, dlg, name, GetParam());
    }

    std::unique_ptr<MainThemes> theme;
};

// Each dialog lives in its own block and is destroyed before the next is built, so two never exist
// at once.
TEST_P(SpreadPicturesTest, PagesAndModificationMatchTheReferences) {
    {
        DlgSetArbitrage dlg(nullptr);
        auto* page = dynamic_cast<DlgSubArbitrageIntertemporal*>(dlg.page(0));
        pickVariety(page->varietyCombo(), L"rb");
        tick(page->legA(), {"rb2505", "rb2506"});
        tick(page->legB(), {"rb2507"});
        EXPECT_TRUE(matches(dlg, "spread-intertemporal"));
    }
    {
        DlgSetArbitrage dlg(nullptr);
        dlg.selectPage(1);
        auto* page = dynamic_cast<DlgSubArbitrageIntercommodity*>(dlg.page(1));
        pickVariety(page->varietyComboA(), L"rb");
        pickVariety(page->varietyComboB(), L"hc");
        page->volumeA().edit().setText(L"2");
        page->formulaEdit().setText(L"A-B");
        // Called after the volume is set, so that the painted market value counts 2 lots.
        page->refreshMarketValues();
        tick(page->legA(), {"rb2505"});
        tick(page->legB(), {"hc2505", "hc2506"});
        EXPECT_TRUE(matches(dlg, "spread-intercommodity"));
    }
    {
        DlgSetArbitrage dlg(nullptr);
        dlg.selectPage(2);
        auto* page = dynamic_cast<DlgSubArbitrageCustom*>(dlg.page(2));
        choose(*page, 0, "rb2505");
        choose(*page, 1, "hc2505");
        choose(*page, 3, "i2505");  // a gap at C
        setFormula(*page, L"A+B-C");
        EXPECT_TRUE(matches(dlg, "spread-custom"));
    }
    {
        // The spread must be registered first, since this dialog opens on an existing one. The
        // factor in 2*A-B puts a formula with a coefficient into the picture.
        auto arb = registerSpread(L"螺纹热卷", "rb2505", "hc2505", L"2*A-B");
        DlgModArbitrage dlg(nullptr);
        dlg.fill(makeList(), arb);
        EXPECT_TRUE(matches(dlg, "spread-modify"));
    }
}

// 96 DPI is 100 percent scaling and 144 is 150 percent. The suffix, such as "144dpi", tells in the
// test name which size failed.
INSTANTIATE_TEST_SUITE_P(Dpi, SpreadPicturesTest, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
}  // namespace spreadtest
