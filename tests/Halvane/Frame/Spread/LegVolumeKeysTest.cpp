// The spread editor's leg volume typed into through the key path: "2.5" shows
// as typed and reads as no volume (25 before, when the '.' was dropped), and
// its buttons hold at the least volume.

#include <string>

#include "Halvane/Frame/ArbNewCodes.h"
#include "Halvane/Frame/DlgSubArbitrageInterPages.h"
#include "tests/VXCtrl/TypingSupport.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace legvolumekeys {
namespace {

class LegVolumeKeys : public vxtest::UIFixture {
protected:
    LegVolumeKeys() : wnd(L"leg", 0u, &root) {
        spin = root.addNewChild<VXSpinEdit>(&root, nullptr);
        wnd.show(nullptr, RECT{0, 0, 300, 60}, 0);
        root.setRect({0, 0, 300, 60});
        spin->setRect({10, 10, 110, 34});
        // The production setup is applied to a bare spin box, so the rules under test are the
        // editor's own and not a copy.
        setupLegVolumeSpin(*spin);
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    void type(const std::wstring& text) {
        if (!spin->edit().isFocus()) ASSERT_TRUE(spin->edit().setFocus());
        // Selecting everything first makes the typed keys replace the old text; otherwise the
        // second case would add to the first.
        spin->edit().selAll();
        vxtest::typeKeys(*hp, wnd.getHWND(), text);
    }

    // Declared before the window, which takes its address: members are built in this order and
    // destroyed in reverse, so the root outlives the window.
    VXUIBase root;
    VXWnd wnd;
    VXSpinEdit* spin = nullptr;
};

TEST_F(LegVolumeKeys, TypedPointShowsAndReadsAsNoVolume) {
    struct Case {
        const wchar_t* typed;
        std::optional<uint32_t> volume;
    } cases[] = {{L"2.5", std::nullopt}, {L"25", 25u}, {L"0", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
        type(c.typed);
        EXPECT_EQ(spin->edit().getText(), c.typed);
        EXPECT_EQ(parseLegVolume(spin->edit().getText()), c.volume);
        // The box must show a refusal exactly when the text gives no volume: 25 has none, while
        // 2.5 and 0 each have one.
        EXPECT_EQ(spin->edit().refusal().empty(), c.volume.has_value());
    }
}

// Minus at 1 stays at 1 and does not reach 0, which parses as no volume; plus then gives 2, so the
// buttons still work after the stop.
TEST_F(LegVolumeKeys, MinusHoldsAtTheLeastVolume) {
    type(L"1");
    spin->onButtonClicked(&spin->minusButton());
    EXPECT_EQ(spin->edit().getText(), L"1");
    spin->onButtonClicked(&spin->plusButton());
    EXPECT_EQ(spin->edit().getText(), L"2");
}

}  // namespace
}  // namespace legvolumekeys
