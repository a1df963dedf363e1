// The buy/sell column's staggered boxes: "买" ends at the cell's centre, "卖"
// starts there, each at most the width of "中", cut at the edges of a narrow
// cell; any other text has no box (it is drawn plainly, with a record).

#include <gtest/gtest.h>

#include "Halvane/Frame/Report/DlgReportBase.h"

namespace {

TEST(DirectionBox, BuyEndsAndSellStartsAtTheCentre) {
    struct Case {
        const wchar_t* text;
        RECT cell;
        int32_t w;
        bool boxed;
        RECT want;
        uint8_t align;
    } cases[] = {
        {L"买", {0, 0, 100, 20}, 12, true, {38, 0, 50, 20}, 2},
        {L"卖", {0, 0, 100, 20}, 12, true, {50, 0, 62, 20}, 1},
        {L"买", {40, 5, 56, 25}, 12, true, {40, 5, 48, 25}, 2},  // narrower than two "中": cut at the left edge
        {L"卖", {40, 5, 56, 25}, 12, true, {48, 5, 56, 25}, 1},  // and at the right edge
        {L"买", {0, 0, 24, 20}, 12, true, {0, 0, 12, 20}, 2},    // exactly two wide: nothing cut
        {L"开", {0, 0, 100, 20}, 12, false, {}, 0},
        {L"买入", {0, 0, 100, 20}, 12, false, {}, 0},
        {L"", {0, 0, 100, 20}, 12, false, {}, 0},
    };
    for (const Case& c : cases) {
        const std::optional<DirectionBox> box = directionTextBox(c.text, c.cell, c.w);
        ASSERT_EQ(box.has_value(), c.boxed) << static_cast<int>(c.text[0]);
        if (!box) continue;
        EXPECT_EQ(box->rect.left, c.want.left);
        EXPECT_EQ(box->rect.right, c.want.right);
        EXPECT_EQ(box->rect.top, c.want.top);
        EXPECT_EQ(box->rect.bottom, c.want.bottom);
        EXPECT_EQ(box->align, c.align);
    }
}

}  // namespace
