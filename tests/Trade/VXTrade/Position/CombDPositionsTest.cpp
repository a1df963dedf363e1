// Combination detail positions: pairing leg fills of a combination order,
// loading the combination-detail answer, averages of complete pairs, and
// closes that move a combination to free details or break the pair.

#include <gtest/gtest.h>

#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/Position/OrderInfo.h"

using namespace books;

namespace {

// Feeds leg fills, closes and broker answer records to the combination details of one account and
// checks how pairs form, move and break. A fill passes through three books in turn: the trade is
// booked, it opens a leg detail, and that detail is attached to the combination. A close runs the
// other way: the leg details decide which contracts go, and the combination side then settles the
// pieces that were combined. Both sides share the leg objects, so the order of these calls
// matters.
class CombDPositionsTest : public BooksTest {
protected:
    LocalDPosInfos& details() { return suit().dposInfos(); }
    CombDPositions& combs() { return suit().combDPositions(); }
    TradedInfoPtr book(const Trade& t) { return suit().trades().onTrade(tradeReport(t), nullptr); }
    // A leg fill of the combination order: its detail, then the combination.
    std::tuple<uint32_t, CombDPosInfo::LegPtr, CombDPosInfoPtr> legFill(const Trade& t, const OrderInfo& order) {
        // The order of the steps is fixed by what each one needs: the detail is made from the
        // booked trade, and the combination links to that detail.
        auto trade = book(t);
        auto detail = details().onOpenTraded(*trade);
        return combs().onOpenTraded(detail, *trade, order);
    }
    // The sequence number 42 ends up in the combination's trade id, and the default direction '0'
    // makes the bought leg the first one.
    OrderInfoPtr combOrder() {
        return std::make_shared<OrderInfo>(orderReport(
            {.seq = 42, .code = "SP m2409&m2501", .volume = 2, .price = 2, .exchange = "DCE"}));
    }
};

TEST_F(CombDPositionsTest, FillsOneByOnePairUp) {
    auto order = combOrder();
    auto [inc1, leg1, comb1] = legFill({.id = "1", .code = "m2409", .volume = 1, .price = 50, .exchange = "DCE"}, *order);
    EXPECT_EQ(inc1, 0u);
    ASSERT_TRUE(comb1);
    // The id is the letter C, the day 20240612 and the order's sequence number padded to eight
    // digits.
    EXPECT_EQ(comb1->combTradeID, "C2024061200000042");
    EXPECT_EQ(leg1->legId, 0) << "the order's direction is the first leg";
    EXPECT_FALSE(comb1->isFullLegs());

    auto [inc2, leg2, comb2] =
        legFill({.id = "2", .code = "m2501", .direction = '1', .volume = 1, .price = 48, .exchange = "DCE"}, *order);
    EXPECT_EQ(leg2->legId, 1);
    EXPECT_EQ(comb2, comb1);
    // The first value returned counts pairs completed by this fill: 0 for the lone first leg, 1
    // once the second arrives.
    EXPECT_EQ(inc2, 1u);
    EXPECT_TRUE(comb1->isFullLegs());
    // The average is the first leg's price less the second's, 50 - 48 = 2.
    EXPECT_DOUBLE_EQ(comb1->calcAvgOpenPrice(), 2);

    vxtest::AssertCounter asserts;
    // A third fill leaves the sides at 2 and 1. While they differ the combination is not full and
    // has no valid average, and the imbalance is recorded.
    auto [inc3, leg3, comb3] = legFill({.id = "3", .code = "m2409", .volume = 1, .price = 50, .exchange = "DCE"}, *order);
    EXPECT_GE(asserts.delta(), 1u);
    EXPECT_EQ(inc3, 0u);
    EXPECT_FALSE(comb1->isFullLegs());
    EXPECT_EQ(comb1->calcAvgOpenPrice(), INVALID_VALUE);
    auto [inc4, leg4, comb4] =
        legFill({.id = "4", .code = "m2501", .direction = '1', .volume = 1, .price = 48, .exchange = "DCE"}, *order);
    EXPECT_EQ(inc4, 1u);
    EXPECT_TRUE(comb1->isFullLegs());
    EXPECT_EQ(comb1->calcPosVolume(), 2u);

    // The combination position follows the pairs.
    suit().positions().onCombDPosInfoUpdated(comb1, 2);
    auto pos = suit().positions().getPosInfo(comb1->getPosKey());
    ASSERT_TRUE(std::dynamic_pointer_cast<CombPosInfo>(pos));
    // Both pairs land in ydVolume although their fills belong to the current day.
    EXPECT_EQ(pos->ydVolume, 2);
    EXPECT_DOUBLE_EQ(pos->getOpenAvg(), 2);
}

// A close of 2 from the oldest detail, both combined: the combination moves to
// a younger detail's free contracts, or without them the pair breaks.
TEST_F(CombDPositionsTest, CloseMovesTheCombinationOrBreaksIt) {
    for (bool freeElsewhere : {true, false}) {
        SCOPED_TRACE(freeElsewhere ? "moves" : "breaks");
        // Both rounds use the same trade ids, so the second must start from empty books.
        suit().clear();
        auto order = combOrder();
        legFill({.id = "1", .code = "m2409", .volume = 2, .price = 50, .exchange = "DCE"}, *order);
        auto [inc, leg1, comb] =
            legFill({.id = "2", .code = "m2501", .direction = '1', .volume = 2, .price = 48, .exchange = "DCE"}, *order);
        ASSERT_EQ(inc, 2u);
        if (freeElsewhere) {
            // This fill goes to the leg details but not to the combinations, so its 2 contracts
            // stay free to take over the pair.
            auto younger = book({.id = "3", .code = "m2409", .volume = 2, .price = 51, .exchange = "DCE"});
            details().onOpenTraded(*younger);
        }
        auto trade = book({.id = "5", .code = "m2409", .direction = '1', .offset = '1', .volume = 2, .exchange = "DCE"});
        auto pieces = details().onCloseTraded(*trade);
        // The oldest detail has 2 contracts and both are combined, so the close of 2 yields one
        // piece, and that piece names its leg.
        ASSERT_EQ(pieces.size(), 1u);
        ASSERT_TRUE(pieces[0].leg);
        EXPECT_EQ(pieces[0].detail->tradeID.c_str(), std::string("1"));
        // The leg details have already given up the contracts; this call brings the combination in
        // line and returns the signed change in complete pairs.
        auto [c, change] = combs().onCloseTraded(pieces[0].detail, pieces[0].leg, pieces[0].volume);
        EXPECT_EQ(c, comb);
        if (freeElsewhere) {
            EXPECT_EQ(change, 0);
            EXPECT_EQ(comb->calcPosVolA(), 2u);
            // This lookup answers only with a detail that still has free contracts, so finding
            // none shows that the pair took over both.
            auto younger = details().findLocalDPosInfo(PosKey(m09, DirectionType('0'), HedgeType('1')));
            EXPECT_FALSE(younger) << "the younger detail is now fully combined";
        } else {
            // With no free contracts to move to, both pairs break: side B leaves the combination
            // too, and its contracts return to their own detail.
            EXPECT_EQ(change, -2);
            EXPECT_EQ(comb->calcPosVolB(), 0u);
            EXPECT_EQ(leg1->getVolume(), 0u);
            EXPECT_TRUE(details().findLocalDPosInfo(PosKey(m01, DirectionType('1'), HedgeType('1'))))
                << "the other leg's contracts are free";
        }
    }
}

// Records with the same combination trade id belong to one combination, and the leg id tells which
// side each fills.
CThostFtdcInvestorPositionCombineDetailField combRecord(const char* code, char dir, const char* id, int leg,
                                                        const char* comTradeId = "  77") {
    CThostFtdcInvestorPositionCombineDetailField r{};
    put(r.InstrumentID, code);
    put(r.CombInstrumentID, "SP m2409&m2501");
    put(r.OpenDate, "20240611");
    put(r.TradeID, id);
    put(r.ComTradeID, comTradeId);
    r.HedgeFlag = '1';
    r.Direction = dir;
    r.TotalAmt = 1;
    r.LegID = leg;
    r.LegMultiple = 1;
    return r;
}

TEST_F(CombDPositionsTest, AnswerRecordsAndBadOnes) {
    // The leg details come first, because a combination record is matched to an existing detail by
    // its instrument, direction, open date and trade id.
    for (auto [code, dir, id] : {std::tuple{"m2409", '0', "  10"}, std::tuple{"m2501", '1', "  11"}}) {
        CThostFtdcInvestorPositionDetailField d{};
        put(d.InstrumentID, code);
        put(d.OpenDate, "20240611");
        put(d.TradingDay, "20240612");
        put(d.TradeID, id);
        d.HedgeFlag = '1';
        d.Direction = dir;
        d.Volume = 1;
        d.OpenPrice = 50;
        d.LastSettlementPrice = 50;
        d.TradeType = '0';
        details().onQryData(d);
    }
    details().onReceiveFinishing();
    combs().onQryData(combRecord("m2409", '0', "  10", 0));
    combs().onQryData(combRecord("m2501", '1', "  11", 1));
    ASSERT_EQ(combs().getAll().size(), 1u);
    auto comb = *combs().getAll().begin();
    EXPECT_TRUE(comb->isFullLegs());
    EXPECT_EQ(comb->direction, '0');

    struct Case {
        const char* name;
        CThostFtdcInvestorPositionCombineDetailField rec;
    };
    // Apart from the repeated record, each row brings its own combination trade id or none, so it
    // fails for the reason in its name and not as a duplicate.
    const Case cases[] = {
        {"repeated record", combRecord("m2409", '0', "  10", 0)},
        {"leg id above 1", combRecord("m2409", '0', "  10", 2, "  78")},
        {"empty combination trade id", combRecord("m2409", '0', "  10", 0, "")},
        {"no such detail", combRecord("m2409", '0', "  99", 0, "  79")},
    };
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        combs().onQryData(c.rec);
        EXPECT_GE(asserts.delta(), 1u) << c.name;
    }
    EXPECT_EQ(comb->calcPosVolume(), 1u) << "nothing booked twice";

    // The leg holds 1 contract and is asked to give 5. The volume is unsigned, so a plain
    // subtraction would wrap to a huge number; it stops at 0 and writes one record.
    vxtest::AssertCounter clamp;
    auto leg = *comb->sideA().begin();
    leg->decPosVolume(5);
    EXPECT_EQ(clamp.delta(), 1u);
    EXPECT_EQ(leg->getVolume(), 0u) << "clamped, not wrapped round";
}

}  // namespace
