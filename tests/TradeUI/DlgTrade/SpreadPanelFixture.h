/*
 * Prepares the instruments, spreads, account and theme that the spread panel tests share, and
 * builds the panel on request. SetUp registers the legs first, because both spreads are made from
 * their keys and the account's id, and then logs the account in. A test calls open() with one of
 * the spreads, or fills frame itself when it needs a window, and reaches the recording form
 * through form().
 */
#pragma once
// The spread order panel headless over one logged-in account: spreads of two
// and four legs over DCE instruments with names (leg A's is long), the
// panel's form recording each request instead of starting it, boxes answered
// and recorded.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConfirmFixture.h"
#include "Halvane/Controls/Themes.h"
#include "tests/Trade/VXTrade/Position/ArbTestSpreads.h"
#include "tests/TradeUI/DlgTrade/RecordingArbForm.h"

namespace spreadpanel {

using ordertest::ArbFrame;
using ordertest::RecordingArbForm;

class SpreadPanelFixture : public confirmtest::ConfirmFixture {
public:
    void SetUp() override {
        ConfirmFixture::SetUp();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        const wchar_t* names[4] = {L"豆粕期货二零二四年九月合约", L"豆粕2501", L"豆粕2505", L"豆粕2509"};
        const char* codes[4] = {"m2409", "m2501", "m2505", "m2509"};
        for (int n = 0; n < 4; ++n)
            legs[n] = addInstrument(codes[n], "DCE", 10, CT_FUTURE, 0, [&](CodeInfo& i) {
                i.priceTick = 1;
                i.name = names[n];
            });
        const int32_t acc = static_cast<int32_t>(account->getID());
        two = arbtest::registerSpread(L"两腿", {{legs[0], acc}, {legs[1], acc}}, L"A-B");
        four = arbtest::registerSpread(L"四腿", {{legs[0], acc}, {legs[1], acc}, {legs[2], acc}, {legs[3], acc}},
                                       L"A-B+C-D");
        account->setLogined(true);
        settings(R"({"t16":false})");
    }
    // The frame goes first, while the theme, the account and the rest of the base fixture still
    // exist.
    void TearDown() override {
        frame.reset();
        MainThemes::release(theme);
        ConfirmFixture::TearDown();
    }

    static SelItemKey itemOf(const ArbCodeInfo& arb) {
        SelItemKey item;
        item.kind = SelItemKey::KindCode;
        item.code = arb.getCodeKey();
        return item;
    }
    // Replaces the frame of an earlier call, so references taken from that one are dead
    // afterwards. The account is set before the spread is selected.
    ArbFrame& open(const ArbCodeInfo& arb) {
        frame = std::make_unique<ArbFrame>();
        frame->setRect({0, 0, 900, 380});
        frame->setGroupSelAccGroup(SelAccGroup(account));
        frame->setSelItemKey(itemOf(arb));
        return *frame;
    }
    // Needs a frame: the pointer is null until open() or the test itself has made one.
    RecordingArbForm& form() { return frame->subPanel(); }

    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<ArbFrame> frame;
    CodeKey legs[4];
    std::shared_ptr<ArbCodeInfo> two, four;
};

}  // namespace spreadpanel
