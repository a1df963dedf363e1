// The facts of spread orders that spread positions read: leg directions,
// the detail ids an order records, its account, and the state texts.

#include <gtest/gtest.h>

#include "Trade/VXTrade/Position/ArbFixture.h"
#include "support/TestSupport.h"

namespace arbtest {
namespace {

class ArbSmartOrderTest : public ArbTest {};

TEST_F(ArbSmartOrderTest, LegPositionDirectionSwapsForSellsThatOpenAndBuysThatClose) {
    const auto arb = addSpread(1, 1);  // A bought, B sold
    struct Case {
        DirectionType direction;
        char offset;
        char legA, legB;
    } cases[] = {
        {DirectionType::Buy, '0', '0', '1'},
        {DirectionType::Sell, '0', '1', '0'},
        {DirectionType::Buy, '1', '1', '0'},
        {DirectionType::Sell, '1', '0', '1'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.direction)) + c.offset);
        const auto order = newOrder(arb, c.offset, c.direction);
        EXPECT_EQ(order->getLegPosDirType_s(0), c.legA);
        EXPECT_EQ(order->getLegPosDirType_s(1), c.legB);
    }
    ArbSmartOrder::Params p;  // no spread instrument
    ArbSmartOrder bare(p);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(bare.getLegPosDirType_s(0), 0);
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(ArbSmartOrderTest, DetailIdsAreRecordedOnceAndTheOpeningOnesOnlyOnOpeningOrders) {
    const auto arb = addSpread(1, 1);
    const auto opening = newOrder(arb);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(opening->getOpenArbDPosID_rs(), 0);
    opening->setOpenArbDPosID_rs(7);
    EXPECT_EQ(opening->getOpenArbDPosID_rs(), 7);
    EXPECT_EQ(asserts.delta(), 0u);
    opening->setOpenArbDPosID_rs(8);
    EXPECT_EQ(asserts.delta(), 1u) << "an opening order builds one detail";

    const auto closing = newOrder(arb, '1', DirectionType::Sell);
    closing->addCloseArbDPosID_rs(3);
    closing->addCloseArbDPosID_rs(5);
    closing->addCloseArbDPosID_rs(3);
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(closing->getArbDPosIDs_s(), (std::set<int32_t>{3, 5}));
    (void)closing->getOpenArbDPosID_rs();
    EXPECT_EQ(asserts.delta(), 3u) << "a closing order has no opened detail";
}

TEST_F(ArbSmartOrderTest, OnlyAnRCOrderHasAnAccount) {
    const auto arb = addSpread(1, 1);
    const auto spread = newOrder(arb);
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(spread->getAccRef());
    EXPECT_EQ(asserts.delta(), 1u);
    ArbSmartOrder::Params p;
    p.type = RCArbSmartOrder::kType;
    RCArbSmartOrder rc(p, account2, ArbPosKey(spread->arbPosKeyView()));
    EXPECT_EQ(rc.getAccRef(), account2);
    EXPECT_EQ(rc.getArbPosKey(), ArbPosKey(spread->arbPosKeyView()));
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST(ArbStateTest, TextsAndColoursOfEveryState) {
    struct Case {
        uint8_t state;
        const wchar_t* text;
        uint32_t colour;  // 0: none, with a record
    } cases[] = {
        {0, L"", 0},          {1, L"建仓中", 0xFF3357FF}, {2, L"平仓中", 0xFF424242},
        {3, L"缺腿", 0xFFD98418}, {4, L"准备", 0xFF424242},   {5, L"正常", 0xFF424242},
        {6, L"已删除", 0xFF808080}, {7, L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        vxtest::AssertCounter asserts;
        EXPECT_STREQ(arb_state::toText(c.state), c.text);
        EXPECT_EQ(arb_state::toColor(c.state), c.colour);
        EXPECT_EQ(asserts.delta(), c.colour ? 0u : 1u);
    }
    vxtest::AssertCounter asserts;
    EXPECT_STREQ(arb_state::toText(8), L"");
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
}  // namespace arbtest
