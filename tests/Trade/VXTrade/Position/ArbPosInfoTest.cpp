// Spread positions: sums over their detail positions, the volume closing
// spread orders freeze, status, RC trades and the list in key order.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ArbFixture.h"
#include "Trade/VXTrade/SelItemKey.h"
#include "support/TestSupport.h"

namespace arbtest {
namespace {

// Drives spread positions through detail positions made by the fixture and checks what the
// position and its list derive from them. Details enter through `list`, which groups those of one
// spread under one position; orders and leg fills then change a detail or its freeze, and the list
// is told afterwards so that its sums follow. The cases cover frozen and available volume, status,
// removal of emptied positions, RC trades and report fields, and at the end the keys that let
// orders, selections and details meet on the same position. SetUp registers a fresh 1:1 spread for
// each test.
class ArbPosInfoTest : public ArbTest {
protected:
    void SetUp() override {
        ArbTest::SetUp();
        arb = addSpread(1, 1);
    }
    // A closing spread order of the long position freezing a volume.
    std::shared_ptr<ArbSmartOrder> closingOrder(FrozenVolume frozen) {
        // An unknown freeze carries volume 0, yet the order is still made with one contract.
        auto o = newOrder(arb, '1', DirectionType::Sell, frozen.volume ? frozen.volume : 1);
        freeze(*o, frozen);
        return o;
    }


    std::shared_ptr<ArbCodeInfo> arb;
    ArbPosInfos list;
};

// The position caches each closing order's frozen volume, and an order with an unknown one must
// not lower the sum already known.
TEST_F(ArbPosInfoTest, ClosingOrdersFreezeAndAnUnknownFreezeKeepsThePreviousValue) {
    list.addDPosInfo(storedDetail(arb, 1, 5, 2, 2));
    list.addDPosInfo(storedDetail(arb, 2, 5, 3, 3));
    ASSERT_EQ(list.size(), 1u);
    const ArbPosInfoRef pos = list[0];
    EXPECT_EQ(pos->getPosVol(), 5);

    // Of the 5 held contracts this order freezes 4, so 1 stays available.
    const auto first = closingOrder({4, true});
    list.onDPosCloseOrder_rw(first);
    EXPECT_EQ(pos->getFrozenVolume(), 4);
    EXPECT_EQ(pos->getAvailable(), 1);

    // A second order whose legs have not answered yet: the position must not
    // look more closable than before.
    const auto second = closingOrder({0, false});
    list.onDPosCloseOrder_rw(second);
    EXPECT_EQ(pos->getFrozenVolume(), 4);
    EXPECT_EQ(pos->getAvailable(), 1);
    // No list call follows this change: the next read picks up the volume that was unknown before,
    // 4 + 1 = 5.
    freeze(*second, {1, true});
    EXPECT_EQ(pos->getFrozenVolume(), 5);
    EXPECT_EQ(pos->getAvailable(), 0);

    // A refreshed order changes the cache by its difference.
    freeze(*first, {2, true});
    // The first order falls from 4 to 2, so the sum goes from 5 to 3 and 2 of the 5 contracts
    // become available again.
    list.onDPosCloseOrder_rw(first);
    EXPECT_EQ(pos->getFrozenVolume(), 3);
    EXPECT_EQ(pos->getAvailable(), 2);
}

// The rows rank opening above closing, closing above a missing leg and a missing leg above normal;
// a position without details counts as deleted.
TEST_F(ArbPosInfoTest, StatusIsTheMostUrgentOfItsDetails) {
    struct Case {
        std::vector<int> statuses;
        char status;
    } cases[] = {
        {{5, 3}, APS_MISSING_LEG},
        {{2, 3}, APS_CLOSING},
        {{5, 1, 2}, APS_OPENING},
        {{5, 5}, APS_NORMAL},
        {{}, APS_DELETED},
    };
    int32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statuses.size());
        const ArbDPosInfoRef first = storedDetail(arb, ++id, 5, 1, 1);
        // A position can only be built here from a detail, so one is put in and taken out again to
        // reach the row's exact set, including the empty one.
        ArbPosInfo pos(first);
        // The calls ending in Unsafe rely on the caller holding this lock; it is released before
        // the status is read.
        std::unique_lock lock(pos.lock());
        pos.removeDetailUnsafe(first);
        for (int s : c.statuses) pos.addDetailUnsafe(storedDetail(arb, ++id, s, 1, 1));
        lock.unlock();
        EXPECT_EQ(pos.getStatus(), c.status);
    }
}

TEST_F(ArbPosInfoTest, LastDetailClosedOutRemovesThePosition) {
    const auto opening = newOrder(arb, '0', DirectionType::Buy, 1);
    opening->setEnd(true);
    const auto d = std::make_shared<ArbDPosInfo>(*opening);
    // Each leg fills with its own trade id. The detail books the fill first and returns the change
    // in volume, which the list then applies to the position.
    for (uint32_t leg : {0u, 1u}) {
        const auto [booked, delta] = d->onLegOpenTraded_rs(*opening, *arbtest::legNode(leg), *legTrade(*d, leg, '0', 1, 100, leg ? "2" : "1"));
        ASSERT_TRUE(booked);
        list.onDPosOpenTraded(d, delta);
    }
    ASSERT_EQ(list.size(), 1u);
    // One contract on each leg makes one complete spread.
    EXPECT_EQ(list[0]->getPosVol(), 1);

    const auto closing = newOrder(arb, '1', DirectionType::Sell, 1);
    // Closing A alone leaves the detail with B, so the position has to stay in the list.
    const int32_t deltaA = d->onLegCloseTraded_rs(*closing, *arbtest::legNode(0), *legTrade(*d, 0, '1', 1, 99, "3"), 1);
    list.onDPosCloseTraded(d, deltaA);
    EXPECT_EQ(list.size(), 1u) << "B is still held";
    closing->setEnd(true);
    const int32_t deltaB = d->onLegCloseTraded_rs(*closing, *arbtest::legNode(1), *legTrade(*d, 1, '1', 1, 91, "4"), 1);
    EXPECT_TRUE(d->isEmpty());
    // The list is told after the detail has booked the fill: it finds the detail empty and drops
    // the position, which has no other.
    list.onDPosCloseTraded(d, deltaB);
    EXPECT_EQ(list.size(), 0u);
}

// An RC trade belongs to no spread order, so the position itself spreads the contracts over
// details that lack them. Both details miss 2 of B; the 3 traded contracts give 2 to detail 11 and
// the remaining 1 to detail 12.
TEST_F(ArbPosInfoTest, RCOpeningTradeFillsTheOldestMissingDetailsFirst) {
    list.addDPosInfo(storedDetail(arb, 11, 3, 2, 0));
    list.addDPosInfo(storedDetail(arb, 12, 3, 2, 0));
    const ArbPosInfoRef pos = list[0];
    const auto t = trade(1, "m2501", '1', '0', 3, 91, "21");
    const auto [booked, touched] = pos->onRCTrade_rs(*t);
    EXPECT_EQ(booked, 3);
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_EQ(touched[0]->getID(), 11);
    EXPECT_EQ(touched[0]->getLegInfo(1)->getVolume(), 2);
    EXPECT_EQ(touched[0]->getStatus(), APS_NORMAL);
    EXPECT_EQ(touched[1]->getLegInfo(1)->getVolume(), 1);
    EXPECT_EQ(touched[1]->getStatus(), APS_MISSING_LEG);
    // The counter starts before the volume is read, so a record written by that read would show.
    // Complete pairs are 2 + 1 = 3, though A holds 4.
    vxtest::AssertCounter asserts;
    EXPECT_EQ(pos->getPosVol(), 3) << "the running volume followed";
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST_F(ArbPosInfoTest, RCClosingTradeTouchesOnlyCompleteLegsOfMissingLegDetails) {
    list.addDPosInfo(storedDetail(arb, 21, 5, 2, 2));
    list.addDPosInfo(storedDetail(arb, 22, 3, 3, 2));
    const ArbPosInfoRef pos = list[0];
    // B misses a contract in 22: an RC close of B has nothing to take.
    EXPECT_EQ(pos->onRCTrade_rs(*trade(1, "m2501", '0', '1', 1, 91, "31")).first, 0);
    // A runs ahead in 22 only; 21 is normal and keeps its A.
    const auto [booked, touched] = pos->onRCTrade_rs(*trade(0, "m2409", '1', '1', 1, 99, "32"));
    // The booked volume is signed: a close counts negative, where the opening trade of the test
    // above gave a positive 3.
    EXPECT_EQ(booked, -1);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0]->getID(), 22);
    EXPECT_EQ(touched[0]->getLegInfo(0)->getVolume(), 2);
    EXPECT_EQ(touched[0]->getStatus(), APS_NORMAL);
    // The contract taken from A was the surplus one in 22, so the complete pairs stay 2 + 2 = 4.
    EXPECT_EQ(pos->getPosVol(), 4);
}

TEST_F(ArbPosInfoTest, DaySwitchDropsEmptyDetailsAndPositionsLeftWithoutAny) {
    const auto other = addSpread(1, 1);
    list.addDPosInfo(storedDetail(arb, 1, 5, 1, 1));
    // This empty detail shares its position with a held one, while the next is the sole detail of
    // its own position; the switch must drop both details but only the second position.
    list.addDPosInfo(storedDetail(arb, 2, 3, 0, 0));
    list.addDPosInfo(storedDetail(other, 3, 3, 0, 0));
    ASSERT_EQ(list.size(), 2u);
    vxtest::AssertCounter asserts;
    list.onNewTradingDay();
    EXPECT_EQ(asserts.delta(), 2u) << "one record per empty detail";
    ASSERT_EQ(list.size(), 1u);
    // Reading the details without a copy needs at least the shared lock.
    std::shared_lock lock(list[0]->lock());
    EXPECT_EQ(list[0]->getDetailsUnsafe().size(), 1u);
}

TEST_F(ArbPosInfoTest, ReportFieldsSumTheDetails) {
    list.addDPosInfo(storedDetail(arb, 1, 5, 2, 2));
    list.addDPosInfo(storedDetail(arb, 2, 3, 3, 2));
    const ArbPosInfoRef pos = list[0];
    // A sums to 5 and B to 4, so 4 spreads are complete; the text in field 8123 shows both legs
    // and B's shortfall of 1.
    EXPECT_EQ(pos->getValue(135).getInt(), 4);
    EXPECT_DOUBLE_EQ(pos->getValue(136).getDouble(), 10);
    EXPECT_EQ(pos->getValue(8020).getByte(), APS_MISSING_LEG);
    EXPECT_EQ(std::wstring(pos->getValue(8123).getWText()), L"5 : 4(-1)");
    EXPECT_EQ(pos->getValue(101).getDouble(), INVALID_VALUE) << "no quotes";
    // Both quotes move in the position's favour by 1: A earns 5 * 1 * 10 = 50 and the short B
    // earns 4 * 1 * 10 = 40.
    setQuote(m09, 101);
    setQuote(m01, 89);
    // Long A 5 at 100 → 101, short B 4 at 90 → 89, multiple 10.
    EXPECT_DOUBLE_EQ(pos->getValue(101).getDouble(), 50 + 40);
}

// --- keys ---------------------------------------------------------------------

TEST_F(ArbPosInfoTest, EveryViewOfTheSameSpreadPositionIsTheSameKey) {
    const ArbDPosInfoRef d = storedDetail(arb, 1, 5, 1, 1);
    const ArbPosKey key(*d);
    const auto opening = newOrder(arb, '0', DirectionType::Buy);
    const auto closingSell = newOrder(arb, '1', DirectionType::Sell);
    const auto closingBuy = newOrder(arb, '1', DirectionType::Buy);
    // An order's view names the position it acts on, not its own direction: an opening buy and a
    // closing sell both lead to the long position, a closing buy to the short one.
    EXPECT_EQ(ArbPosKey(opening->arbPosKeyView()), key);
    EXPECT_EQ(ArbPosKey(closingSell->arbPosKeyView()), key) << "a closing sell addresses the long position";
    EXPECT_EQ(ArbPosKey(closingBuy->arbPosKeyView()).getDirection(), DirectionType::Sell);
    const HedgeTypes hedges{HedgeType::Speculation, HedgeType::Speculation};
    const AccKeys accounts{account, account2};
    const CodeKey code = arb->getCodeKey();
    // The same key put together from its parts, with one hedge type and one account for each leg
    // in leg order.
    EXPECT_EQ(compareArbPosKey(ArbCodePosKeyView(code, DirectionType::Buy, hedges, accounts), key), 0);
    SelItemKey sel;
    sel.setArbPosKey(key);
    EXPECT_EQ(compareArbPosKey(sel.arbPosKeyView(), key), 0);

    list.addDPosInfo(d);
    // The list can be searched with a view, without building a key or a detail; the opposite
    // direction is another position and is not found.
    EXPECT_EQ(list.find(ArbCodePosKeyView(code, DirectionType::Buy, hedges, accounts)), list[0]);
    EXPECT_FALSE(list.find(ArbCodePosKeyView(code, DirectionType::Sell, hedges, accounts)));
}

TEST_F(ArbPosInfoTest, AnEmptyReferenceInAnOrderedListWritesOneRecord) {
    const ArbPosInfoRef pos = std::make_shared<ArbPosInfo>(storedDetail(arb, 1, 5, 1, 1));
    vxtest::AssertCounter asserts;
    // An empty reference sorts before a real one and never after it, which keeps the order
    // consistent; each comparison writes its own record.
    EXPECT_TRUE(LessArbPosKey()(ArbPosInfoRef(), pos));
    EXPECT_FALSE(LessArbPosKey()(pos, ArbPosInfoRef()));
    EXPECT_EQ(asserts.delta(), 2u);
}

}  // namespace
}  // namespace arbtest
