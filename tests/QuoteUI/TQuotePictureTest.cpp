// The option T-quote painted headless at 96 and 144 DPI over the bent chain of
// 豆粕期权 2505, against reference pictures (VX_UPDATE_GOLDEN=1 rewrites them):
// both sides with their moneyness fills and the underlying exactly halfway
// between 2550 and 2600 (both underlined); calls only and puts only with the
// strike column at the left; and an underlying without a valid price (another
// chain), whose mark goes to the highest strike, shown first by a descending
// strike sort. No chain fits these windows: each picture has the scroll bar
// below the header, with the cells stopping at it.

#include <gtest/gtest.h>

#include <string>

#include "TQuoteFixture.h"
#include "tests/VXCtrl/GoldenImage.h"

namespace {

class TQuotePictureTest : public tquote::TQuoteTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // Options around the money quoted, and the underlying at `price`.
    void market(double price) {
        for (double k : {2500.0, 2550.0, 2600.0, 2650.0, 2700.0}) {
            quote(option(k, true), std::max(1.0, price - k + 40), 120);
            quote(option(k, false), std::max(1.0, k - price + 40), 80);
        }
        quote(chain()->getUnderlyingTradeCodeKey(), price, 5000);
    }
    bool matches(const std::string& name) {
        hp().dispatchPending();
        return vxtest::matchesGolden(hp().surface(wnd->getHWND()), "tquote-" + name + "-" + std::to_string(GetParam()),
                                     8);
    }
};

TEST_P(TQuotePictureTest, BothSidesWithFillsAndATieUnderlinedTwice) {
    market(2575);
    DlgTReport& panel = show(GetParam(), 1100, 420);
    panel.grid().setFilter(3);
    EXPECT_TRUE(matches("both"));
}

TEST_P(TQuotePictureTest, OneSideStandsRightOfTheStrike) {
    market(2575);
    DlgTReport& panel = show(GetParam(), 700, 300);
    panel.onButtonClicked(&panel.sideRadio(1));
    EXPECT_TRUE(matches("calls"));
    panel.onButtonClicked(&panel.sideRadio(2));
    EXPECT_TRUE(matches("puts"));
}

TEST_P(TQuotePictureTest, NoValidPriceMarksTheHighestStrike) {
    // A chain no other case quotes: its underlying's one snapshot has no price.
    const auto cu = chain(L"cu_o");
    quote(cu->getUnderlyingTradeCodeKey(), INVALID_VALUE, 0, INVALID_VALUE);
    DlgTReport& panel = show(GetParam(), 1100, 300);
    ASSERT_TRUE(panel.showOption(cu->getStrikeRows().front().call.getCodeInfo()));
    panel.grid().onHeaderClicked(TQuoteSortState::kSideStrike, -1);
    EXPECT_TRUE(matches("noprice"));
}

INSTANTIATE_TEST_SUITE_P(Dpi, TQuotePictureTest, ::testing::Values(96u, 144u));

}  // namespace
