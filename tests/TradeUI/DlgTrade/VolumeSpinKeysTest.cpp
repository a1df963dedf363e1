// The order panels' volume spin typed into through the key path, as a trader
// types: a '.' shows where it was typed and the order refuses the volume
// instead of sending the digits joined (27 lots for "2.7"); the spin's buttons
// hold at the volume's bounds.

#include <climits>
#include <optional>
#include <string>

#include "ThreeKeyFixture.h"
#include "tests/VXCtrl/TypingSupport.h"

namespace threekey {
namespace {

class VolumeSpinKeys : public ThreeKeyFixture {
protected:
    void SetUp() override {
        ThreeKeyFixture::SetUp();
        book(m, 3499, 3500);
        open(m);
        wnd = std::make_unique<VXWnd>(L"three", 0u, frame.get());
        wnd->show(nullptr, RECT{0, 0, 900, 380}, 0);
    }
    void TearDown() override {
        wnd->destroyWnd();
        wnd.reset();
        ThreeKeyFixture::TearDown();
    }
    void type(const std::wstring& text) {
        DlgSubTradeFutureBase::SpinEdit& spin = form().volumeEdit();
        if (!spin.edit().isFocus()) ASSERT_TRUE(spin.edit().setFocus());
        spin.edit().selAll();
        vxtest::typeKeys(*hp, wnd->getHWND(), text);
    }
    std::unique_ptr<VXWnd> wnd;
};

TEST_F(VolumeSpinKeys, APointShowsAsTypedAndNoOrderGoes) {
    const struct {
        const wchar_t* typed;
        const wchar_t* refusal;
    } cases[] = {
        {L"2.7", L"数量：须为整数，“2.7”不是整数"},
        {L"10.5", L"数量：须为整数，“10.5”不是整数"},
        {L"3000000000", L"数量：不能大于2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
        type(c.typed);
        EXPECT_EQ(form().volumeEdit().edit().getText(), c.typed);
        EXPECT_EQ(form().volumeEdit().edit().readValue(), std::nullopt);
        seen.clear();
        form().started.clear();
        answerBoxes({L"确定"});  // whatever the panel says is recorded, not waited for
        form().onButtonClicked(&form().buyButton());
        EXPECT_TRUE(form().started.empty()) << "an order went for the volume typed as " << testing::PrintToString(c.typed);
        ASSERT_EQ(seen.size(), 1u) << "refused without a word";
        EXPECT_EQ(seen[0].text, c.refusal) << "the refusal names the field and what was typed";
        // Not put back to the last volume unseen: the trader sees what was refused.
        EXPECT_EQ(form().volumeEdit().edit().getText(), c.typed);
    }
}

TEST_F(VolumeSpinKeys, ButtonsHoldAtTheBounds) {
    struct Case {
        const wchar_t* typed;
        bool plus;
        const wchar_t* text;
    } cases[] = {{L"1", false, L"1"}, {L"2147483647", true, L"2147483647"}, {L"2147483646", true, L"2147483647"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
        type(c.typed);
        form().volumeEdit().onButtonClicked(c.plus ? static_cast<VXButtonView*>(&form().volumeEdit().plusButton())
                                                   : &form().volumeEdit().minusButton());
        EXPECT_EQ(form().volumeEdit().edit().getText(), c.text);
    }
}

}  // namespace
}  // namespace threekey
