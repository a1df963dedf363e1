// The facts of spread orders that spread positions read: leg directions,
// the detail ids an order records, its account, and the state texts.

#include <gtest/gtest.h>

#include "Trade/VXTrade/Position/ArbFixture.h"
#include "support/TestSupport.h"
#include "VXQuotation/ArbFormula.h"
#include "VXUtility/Json/Json.h"

namespace arbtest {
namespace {

// Builds spreads and orders with the fixture's helpers and reads back what a spread order reports:
// leg directions, detail ids, accounts, leg volumes and status texts. Misuse is checked through
// AssertCounter, whose delta grows with the records a call leaves, so several tests expect both a
// neutral answer and an exact count. The leg price and state tests call free functions and need no
// fixture. The reload test goes further and feeds JSON, handwritten and saved, through
// newArbSmartOrder.
class ArbSmartOrderTest : public ArbTest {};

TEST_F(ArbSmartOrderTest, LegPositionDirectionSwapsForSellsThatOpenAndBuysThatClose) {
    const auto arb = addSpread(1, 1);  // A bought, B sold
    // A closing order names the side of the position it reduces. A closing sell therefore has the
    // same legs as the opening buy, '0' and '1', and a closing buy the same as the opening sell.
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
    vxtest::AssertCounter asserts;
    ArbInsertOrderInfoEx request;  // no spread instrument
    request.volume = 1;
    ArbSmartOrderNoPriority bare(request);
    // Counted after construction, so the check below sees only what the getter itself adds,
    // whatever the constructor recorded.
    const size_t made = asserts.delta();
    // The number 0, not the character '0', which is a real leg direction in the table above.
    EXPECT_EQ(bare.getLegPosDirType_s(0), 0);
    EXPECT_EQ(asserts.delta(), made + 1);
    // This order is a local that did not come from newOrder, so the test releases it before it
    // goes out of scope.
    bare.release();
}

TEST_F(ArbSmartOrderTest, DetailIdsAreRecordedOnceAndTheOpeningOnesOnlyOnOpeningOrders) {
    const auto arb = addSpread(1, 1);
    const auto opening = newOrder(arb);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(opening->getOpenArbDPosID_rs(), 0);
    opening->setOpenArbDPosID_rs(7);
    EXPECT_EQ(opening->getOpenArbDPosID_rs(), 7);
    EXPECT_EQ(asserts.delta(), 0u);
    // A second id on the same opening order leaves a record. Only the record is checked here, not
    // which id remains.
    opening->setOpenArbDPosID_rs(8);
    EXPECT_EQ(asserts.delta(), 1u) << "an opening order builds one detail";

    const auto closing = newOrder(arb, '1', DirectionType::Sell);
    closing->addCloseArbDPosID_rs(3);
    closing->addCloseArbDPosID_rs(5);
    // The repeated 3 adds one record and leaves the set at {3, 5}. The counter runs on from the
    // opening order above, hence 2.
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
    // Accounts are given per leg, so a spread order has no single one to return: the reference is
    // empty and a record is left.
    EXPECT_FALSE(spread->getAccRef());
    EXPECT_EQ(asserts.delta(), 1u);
    const auto rc = makeRCOrder(spread->arbPosKeyView(), account2, m01);
    EXPECT_EQ(rc->getAccRef(), account2);
    EXPECT_EQ(rc->getArbPosKey(), ArbPosKey(spread->arbPosKeyView()));
    // Still 1: reading the account and key of the RC order adds no record.
    EXPECT_EQ(asserts.delta(), 1u);
}

// The last leg's price: solved from the formula, on the tick by side, within
// the limit prices; a sell without a lower limit has no valid price.
TEST(ArbLegPriceTest, SolvedPricesRoundBySideAndStayWithinTheLimits) {
    constexpr double kNone = INVALID_VALUE;
    struct Case {
        const char* what;
        double solved;
        char direction;
        double tick, upper, lower;
        double price;  // INVALID_VALUE: not a valid price
    } cases[] = {
        {"buy rounds down", 100.3, '0', 0.5, 200, 50, 100.0},
        {"sell rounds up", 100.3, '1', 0.5, 200, 50, 100.5},
        {"on the tick stays", 100.5, '0', 0.5, 200, 50, 100.5},
        {"buy capped at the upper limit", 100.3, '0', 0.5, 99, 50, 99},
        {"sell raised to the lower limit", 100.3, '1', 0.5, 200, 101, 101},
        {"tick 0 keeps the solution", 100.3, '1', 0, 200, 50, 100.3},
        {"buy without limits", 100.3, '0', 0.5, kNone, kNone, 100.0},
        {"sell without a lower limit", 100.3, '1', 0.5, kNone, kNone, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rounding comes first, then the limits. 100.3 on a tick of 0.5 is 200.6 ticks: a buy
        // takes 200 (100.0), a sell 201 (100.5). An upper limit of 99 then pulls the buy to 99,
        // and a lower limit of 101 lifts the sell to 101.
        const double p = roundLegPrice(c.solved, c.direction, c.tick, c.upper, c.lower);
        // The table holds the constant itself, so an exact comparison picks out the row. The
        // result is judged by isValidSPLPrice and need not equal that constant.
        if (c.price == kNone) EXPECT_FALSE(isValidSPLPrice(p));
        else EXPECT_NEAR(p, c.price, 1e-9);
    }
}

// Each row can be checked by hand: 3001 - B = 50 gives 2951, 10 - 2*4 + C = 8 gives 6, and 100 / B
// = 2 gives 50.
TEST(ArbLegPriceTest, LastLegIsSolvedWithTheEarlierLegsBound) {
    struct Case {
        const wchar_t* formula;
        std::vector<double> bound;  // legs A.. before the last
        double spread;
        std::optional<double> last;
    } cases[] = {
        {L"A-B", {3001}, 50, 2951},
        {L"A-2*B+C", {10, 4}, 8, 6},
        {L"A/B", {100}, 2, 50},     // not linear in B: the solver
        {L"A*B", {0}, 5, std::nullopt},  // no B makes 0 x B = 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8String(c.formula));
        ArbFormula f;
        f.setFormula(c.formula);
        ASSERT_TRUE(f.parse());
        // Legs are indexed from 0, so the number of bound legs is also the index of the one to
        // solve: with {10, 4} bound, index 2 is C.
        for (size_t i = 0; i < c.bound.size(); ++i) f.setLegValue(i, c.bound[i]);
        vxtest::AssertCounter asserts;
        const std::optional<double> p = solveLastLegPrice(f, c.bound.size(), c.spread);
        // Stops the test on a mismatch, so that a present p guarantees *c.last can be read below.
        ASSERT_EQ(p.has_value(), c.last.has_value());
        if (p) EXPECT_NEAR(*p, *c.last, 1e-6);
    }
}

// The per-leg order volume column is ratio × volume: 1073741824 spreads at
// ratios 2 and 1 show 2^31 lots of A, one past 32 bits (in 32 bits the
// product overflowed; the sanitizer stops the test there).
TEST_F(ArbSmartOrderTest, PerLegVolumesAreCountedIn64Bits) {
    const auto arb = addSpread(2, 1);
    // The volume is 2^30 and fits in 32 bits by itself; only the product with ratio 2 does not.
    const auto order = newOrder(arb, '0', DirectionType::Buy, 1073741824);
    ASSERT_TRUE(order);
    ItemTextColor cell;
    EXPECT_STREQ(order->getText(8028, cell), L"2147483648 : 1073741824");
}

// Traded volumes 5 and 9 on ratios 1 and 2 make 4 spreads; the per-leg traded
// volumes come back from a reload, the ordered ones start again at 0, and a
// priority order keeps its priority leg.
TEST_F(ArbSmartOrderTest, ReloadKeepsTradedLegVolumesAndThePriorityLeg) {
    const auto arb = addSpread(1, 2);
    ArbInsertOrderInfoEx request;
    request.code = arb->getCodeKey();
    request.direction = '0';
    request.offsetFlag = '0';
    request.volume = 5;
    request.price = 50;
    // Counted from 1 in the request, while getPriorityLeg counts from 0 and answers 1 for the same
    // leg.
    request.priorityLeg = 2;
    request.legs = {{AccKey(account->getID()), '1'}, {AccKey(account2->getID()), '3'}};
    const ArbSmartOrderRef order = newArbSmartOrder(request);
    ASSERT_EQ(order->getType(), ArbSmartOrderPriority::kType);
    EXPECT_EQ(order->getPriorityLeg(), 1u);

    // In "loi" the first number is the character code of the leg's hedge flag, 49 for '1' and 51
    // for '3', and the second is its order condition. "aso5" holds the leg's traded volume and
    // "aso1" the detail ids.
    const std::string ctp = R"({"o0":336,"o1":77,"a":")" + std::string(arb->getCodeKey().asTradeCodeKey()->getTradeCode()) +
                            R"(","aso1":[4],"aso4":[{"r":)" + std::to_string(account->getID()) +
                            R"(,"loi":[49,0],"aso5":5},{"r":)" + std::to_string(account2->getID()) +
                            R"(,"loi":[51,2],"aso5":9}]})";
    JDoc doc(ctp.data(), ctp.size());
    ASSERT_TRUE(doc.isValid());
    const ArbSmartOrderRef back = newArbSmartOrder(doc.root());
    ASSERT_TRUE(back);
    // Only whole spreads count, and the leg that has filled the fewest decides: 5 / 1 is 5, 9 / 2
    // rounds down to 4, so 4.
    EXPECT_EQ(back->getArbTradedVolume(), 4u);
    ItemTextColor cell;
    EXPECT_STREQ(back->getText(8029, cell), L"5 : 9");
    EXPECT_STREQ(back->getText(8057, cell), L"0 : 0");
    EXPECT_STREQ(back->getText(348, cell), L"A:投机, B:保值");
    EXPECT_EQ(back->getLegOrderCondition(1), static_cast<OrderConditionType>(2));
    EXPECT_EQ(back->getArbDPosIDs_s(), std::set<int32_t>{4});

    // Saved and read again: the same keys, and "31" for the priority leg.
    JDocMut out;
    out.create();
    {
        // Saving only reads the tree, so a shared hold on the root's lock is enough.
        std::shared_lock lock(order->rootLock());
        order->save_rr(out);
    }
    JsonText text(out);
    JDoc again(text.text().data(), text.text().size());
    const ArbSmartOrderRef reloaded = newArbSmartOrder(again.root());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->getType(), ArbSmartOrderPriority::kType);
    EXPECT_EQ(reloaded->getPriorityLeg(), 1u);
    EXPECT_EQ(reloaded->getLegHedgeType(1), HedgeType::Hedge);
    EXPECT_EQ(reloaded->getLegAccKey(1)->getAccountID(), account2->getID());
    // These three were made by newArbSmartOrder directly, not by the fixture's newOrder, so the
    // test releases them itself.
    for (const ArbSmartOrderRef& o : {order, back, reloaded}) o->release();
}

TEST_F(ArbSmartOrderTest, StatusTextFollowsTheFlagsThenTheRootAction) {
    const auto order = newOrder(addSpread(1, 1));
    // The rows fix the precedence: an error hides waiting, finished and cancelled, and cancelled
    // hides finished. With no flag set the root action decides, which for this order, never
    // started, gives the unknown text.
    struct Case {
        uint16_t flags;
        const wchar_t* text;
    } cases[] = {
        {SmartOrderBase::kWaitTrigger, L"等待触发"},
        {SmartOrderBase::kWaitTrigger | SmartOrderBase::kError, L"错误"},
        {SmartOrderBase::kFinished, L"已完成"},
        {SmartOrderBase::kFinished | SmartOrderBase::kCancelled, L"已撤单"},
        {SmartOrderBase::kFinished | SmartOrderBase::kCancelled | SmartOrderBase::kError, L"错误"},
        {0, L"未知"},
    };
    for (const Case& c : cases) {
        // Replaces the whole flag set rather than adding to it, so one order can serve every row
        // without an earlier error showing through.
        order->assignFlags(c.flags);
        ItemTextColor cell;
        EXPECT_STREQ(order->getText(8030, cell), c.text) << c.flags;
    }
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
        // For states 0 and 7 the text and colour calls together leave one record, not one each.
        EXPECT_EQ(asserts.delta(), c.colour ? 0u : 1u);
    }
    vxtest::AssertCounter asserts;
    // One past the table's last state: the text lookup alone answers with an empty text and leaves
    // a record.
    EXPECT_STREQ(arb_state::toText(8), L"");
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
}  // namespace arbtest
