// Positions of an account: generation from details, averages kept on open and
// recomputed on read, closes with and without the today/yesterday split,
// freezes by live closing orders (combination legs, swap orders), exercise
// freezes, the broker link, the money sums and the report lists.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "Trade/VXTrade/Position/ExecOrderInfo.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"

using namespace books;

namespace {

// Runs fills, start-up details and orders through an account's books and checks the positions that
// result. An opening fill goes to the trades, then the details, then the positions; a closing fill
// takes the same path, because the positions are adjusted from a trade already matched against the
// details. Yesterday's lots enter as details only and become positions once generate() builds
// them, together with the freezes of the given orders. Lookups go by instrument, side and hedge
// flag, and give null when no position is held.
class LocalPositionsTest : public BooksTest {
protected:
    LocalPositions& positions() { return suit().positions(); }
    LocalDPosInfos& details() { return suit().dposInfos(); }
    TradedInfoPtr book(const Trade& t) { return suit().trades().onTrade(tradeReport(t), nullptr); }
    // An opening fill: its detail joins the positions.
    LocalDPosInfoPtr open(const Trade& t) {
        auto trade = book(t);
        auto detail = details().onOpenTraded(*trade);
        positions().onOpenTraded(detail, static_cast<uint32_t>(t.volume));
        return detail;
    }
    // A detail opened yesterday, as the start-up answer gives it.
    void loadYesterday(const char* code, const char* id, int volume, double price) {
        CThostFtdcInvestorPositionDetailField r{};
        put(r.InstrumentID, code);
        // The open date lies before the trading day, and this is what makes the lots count as
        // yesterday's.
        put(r.OpenDate, "20240611");
        put(r.TradingDay, "20240612");
        put(r.TradeID, id);
        r.HedgeFlag = '1';
        r.Direction = '0';
        r.Volume = volume;
        r.OpenPrice = price;
        r.LastSettlementPrice = price;
        r.TradeType = '0';
        details().onQryData(r);
    }
    // A closing fill matched against the details, then applied to the positions.
    void close(const Trade& t) {
        auto trade = book(t);
        details().onCloseTraded(*trade);
        // The reference cast throws std::bad_cast if the booked trade isn't a closing one, so
        // callers must give a closing offset.
        positions().onCloseTraded(dynamic_cast<TradedInfoClose&>(*trade));
    }
    LocalPosInfoPtr pos(const CodeKey& code, char dir = '0') {
        // Direction '0' is the long side and '1' the short. A closing order or fill carries the
        // opposite direction to the position it closes.
        return positions().getPosInfo(PosKey(code, static_cast<DirectionType>(dir), HedgeType('1')));
    }
    void generate(const std::vector<OrderInfoPtr>& orders = {}) {
        details().onReceiveFinishing();
        // generateUnsafe takes no lock of its own, so the caller holds the positions' lock for the
        // whole rebuild.
        std::unique_lock lock(positions().lock());
        positions().generateUnsafe(details().getAll(), orders);
    }
};

TEST_F(LocalPositionsTest, AveragesKeptOnOpenAndAfterAMatchedClose) {
    open({.id = "     1", .code = "m2409", .volume = 2, .price = 100, .exchange = "DCE"});
    open({.id = "     2", .code = "m2409", .volume = 3, .price = 110, .exchange = "DCE"});
    auto p = pos(m09);
    ASSERT_TRUE(p);
    // This check has to come before the price getters below, since reading the price is what fills
    // the average in.
    EXPECT_FALSE(isValidNumber(p->getPosAvg())) << "recomputed on its first read only";
    // (2 * 100 + 3 * 110) / 5 = 530 / 5 = 106.
    EXPECT_DOUBLE_EQ(p->getOpenPrice(), 106);
    EXPECT_DOUBLE_EQ(p->getPosPrice(), 106);
    EXPECT_EQ(p->tdVolume, 5);

    close({.id = "     3", .code = "m2409", .direction = '1', .offset = '1', .volume = 1, .price = 120, .exchange = "DCE"});
    EXPECT_EQ(p->tdVolume, 4);
    // The close matches the earliest lot, opened at 100: (530 - 100) / 4 = 107.5. Its own price of
    // 120 plays no part in the average.
    EXPECT_DOUBLE_EQ(p->getOpenAvg(), 107.5) << "the matched detail's open cost leaves the average";
}

TEST_F(LocalPositionsTest, CloseWithoutTheSplitTakesYesterdaysFirst) {
    loadYesterday("m2409", "     1", 2, 100);
    generate();
    open({.id = "     5", .code = "m2409", .volume = 4, .price = 100, .exchange = "DCE"});
    auto p = pos(m09);
    ASSERT_EQ(p->ydVolume, 2);
    // Offset '1' doesn't say which day's lots to close on DCE. Of the 3 lots, 2 use up yesterday's
    // and the last one comes from today's 4, leaving 3.
    close({.id = "     6", .code = "m2409", .direction = '1', .offset = '1', .volume = 3, .exchange = "DCE"});
    EXPECT_EQ(p->ydVolume, 0);
    EXPECT_EQ(p->tdVolume, 3);
}

TEST_F(LocalPositionsTest, LiveClosingOrdersFreeze) {
    struct Case {
        const char* name;
        Order order;
        // Expected frozen lots: yesterday's of the long m2409 leg, of the short m2501 leg and of
        // the combination, then yesterday's and today's of rb2410.
        int legLong09, legShort01, combLong, rbYd, rbTd;
    };
    // Only the untraded part freezes: 5 lots with 2 traded leave 3. On SHFE the offset picks the
    // day, '1' for yesterday's lots and '3' for today's.
    const Case cases[] = {
        {"SHFE close freezes yesterday's", {.seq = 1, .direction = '1', .offset = '1', .status = '1', .volume = 5, .traded = 2}, 0, 0, 0, 3, 0},
        {"SHFE close-today freezes today's", {.seq = 1, .direction = '1', .offset = '3', .status = '1', .volume = 5, .traded = 2}, 0, 0, 0, 0, 3},
        {"a finished order freezes nothing", {.seq = 1, .direction = '1', .offset = '1', .status = '0', .volume = 5, .traded = 5}, 0, 0, 0, 0, 0},
        {"combination close freezes both legs and itself",
         {.seq = 2, .code = "SP m2409&m2501", .direction = '1', .offset = '1', .status = '3', .volume = 1, .exchange = "DCE"}, 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both books are emptied for each case; otherwise the previous case's details would be
        // loaded twice and add to the volumes.
        positions().clear();
        details().clear();
        loadYesterday("rb2410", "     1", 5, 3500);
        loadYesterday("m2409", "     2", 1, 3000);
        generate({std::make_shared<OrderInfo>(orderReport(c.order))});
        auto rb5 = pos(rb);
        EXPECT_EQ(rb5->ydCloseFrozen, c.rbYd);
        EXPECT_EQ(rb5->tdCloseFrozen, c.rbTd);
        auto leg0 = pos(m09);
        EXPECT_EQ(leg0->ydCloseFrozen, c.legLong09);
        auto leg1 = pos(m01, '1');
        // No m2501 or combination detail is loaded, so these entries exist only if an order's
        // freeze made them. A missing entry counts as nothing frozen.
        EXPECT_EQ(leg1 ? leg1->ydCloseFrozen : 0, c.legShort01);
        auto comb = pos(combo);
        EXPECT_EQ(comb ? comb->ydCloseFrozen : 0, c.combLong);
    }
    // A swap order freezes the first leg only.
    positions().clear();
    auto rec = orderReport({.seq = 3, .code = "SP m2409&m2501", .direction = '1', .offset = '1', .status = '3', .volume = 1, .exchange = "DCE"});
    rec.IsSwapOrder = 1;
    // The details of the last case are still loaded, so the long m2409 position is built again and
    // can take the freeze. The null second leg below shows that no entry was made for it.
    generate({std::make_shared<OrderInfo>(rec)});
    EXPECT_EQ(pos(m09)->ydCloseFrozen, 1);
    EXPECT_FALSE(pos(m01, '1'));
}

TEST_F(LocalPositionsTest, FrozenCombinationKeyBecomesACombinationPosition) {
    // No details are loaded, so the order alone brings the entries into being. Selling to close
    // the spread closes its long side, which means long m2409 and short m2501.
    generate({std::make_shared<OrderInfo>(
        orderReport({.seq = 2, .code = "SP m2409&m2501", .direction = '1', .offset = '1', .status = '3', .volume = 1, .exchange = "DCE"}))});
    ASSERT_TRUE(pos(combo));
    EXPECT_FALSE(std::dynamic_pointer_cast<CombPosInfo>(pos(combo)));
    std::shared_ptr<CombPosInfo> comb;
    {
        std::unique_lock lock(positions().lock());
        // Asking for the combination position swaps the plain entry for a CombPosInfo under the
        // same key. The call changes the positions, hence the exclusive lock. A pointer taken
        // earlier would still refer to the old entry.
        comb = positions().getCombPosInfoUnsafe(PosKey(combo, DirectionType('0'), HedgeType('1')));
    }
    ASSERT_TRUE(comb);
    EXPECT_EQ(pos(combo), comb) << "the plain entry was replaced";
    EXPECT_EQ(comb->ydCloseFrozen, 1) << "its freeze carried over";
    EXPECT_EQ(positions().getCount(LocalPositions::kAll), 3u) << "both legs and the combination";
}

TEST_F(LocalPositionsTest, EmptiedPositionLeavesTheListsAndComesBack) {
    open({.id = "     1", .code = "m2409", .volume = 1, .exchange = "DCE"});
    open({.id = "     2", .code = "m2409-C-3000", .volume = 1, .price = 50, .exchange = "DCE"});
    EXPECT_EQ(positions().getCount(LocalPositions::kNonOption), 1u);
    EXPECT_EQ(positions().getCount(LocalPositions::kOption), 1u);
    close({.id = "     3", .code = "m2409", .direction = '1', .offset = '1', .volume = 1, .exchange = "DCE"});
    // At zero volume the position leaves the lookup by key as well as the lists; the option is the
    // one entry left in kAll.
    EXPECT_FALSE(pos(m09));
    EXPECT_EQ(positions().getCount(LocalPositions::kAll), 1u);
    EXPECT_EQ(positions().getCount(LocalPositions::kNonOption), 0u);
    open({.id = "     4", .code = "m2409", .volume = 2, .exchange = "DCE"});
    ASSERT_TRUE(pos(m09));
    EXPECT_EQ(pos(m09)->tdVolume, 2);
    // The reopened position must be back in the list by index too, as the same object that the
    // lookup by key returns.
    EXPECT_EQ(positions().getPosInfoByIndex(LocalPositions::kNonOption, 0), pos(m09));
}

TEST_F(LocalPositionsTest, ExerciseRaisesYesterdaysExerciseFrozen) {
    loadYesterday("m2409-C-3000", "     1", 5, 50);
    generate();
    CThostFtdcExecOrderField r{};
    put(r.InstrumentID, "m2409-C-3000");
    put(r.ExchangeID, "DCE");
    put(r.ExecOrderSysID, "   9");
    r.HedgeFlag = '1';
    r.OffsetFlag = '1';
    r.ActionType = '1';
    r.PosiDirection = '2';
    r.Volume = 2;
    ExecOrderInfo exec(r);
    auto p = pos(option);
    const int32_t before = p->getAvailable();
    // The second argument is the change in frozen lots, as ExecOrderInfos::onExecOrder returns it,
    // and is added to what is already frozen.
    positions().onExecOrder(exec, 2);
    EXPECT_EQ(p->ydExecFrozen, 2);
    EXPECT_EQ(p->getAvailable(), before - 2);

    vxtest::LogCapture log;
    // No m2409 position exists here, so the change has nowhere to go: it is logged and dropped.
    put(r.InstrumentID, "m2409");
    positions().onExecOrder(ExecOrderInfo(r), 1);
    EXPECT_TRUE(log.has("not found exec pos key: m2409")) << log.text();
}

TEST_F(LocalPositionsTest, BrokerLinkAndMoneySums) {
    // With no positions the market value is INVALID_VALUE rather than 0, so a caller must test for
    // it before adding it up.
    EXPECT_EQ(std::get<0>(positions().calcMoneyInfo()), INVALID_VALUE);
    setQuote(m09, 3010);
    setQuote(option, 60);
    open({.id = "     1", .code = "m2409", .volume = 2, .price = 3000, .exchange = "DCE"});
    open({.id = "     2", .code = "m2409-C-3000", .volume = 1, .price = 50, .exchange = "DCE"});
    auto [marketValue, floating, position] = positions().calcMoneyInfo();
    // One option lot at 60 with a multiplier of 10 gives 600; the two futures lots add nothing.
    EXPECT_DOUBLE_EQ(marketValue, 600) << "options only";
    // Futures gain 10 points on 2 lots and the option 10 points on 1, each times 10: 200 + 100 =
    // 300.
    EXPECT_DOUBLE_EQ(floating, 2 * 10 * 10.0 + 10 * 10.0);

    // The grids and group money read while the trader thread books.
    std::atomic<bool> stop{false};
    // The sums are thrown away: the reader is there to overlap with the booking below, where each
    // round creates the m2501 position and empties it again.
    std::thread reader([&] {
        while (!stop.load()) positions().calcMoneyInfo();
    });
    for (int i = 0; i < 200; ++i) {
        // Opens use ids 100 to 299 and closes 1000 to 1199, so no trade id repeats within the loop
        // or clashes with the two fills above.
        const std::string id = std::to_string(100 + i);
        open({.id = id.c_str(), .code = "m2501", .volume = 1, .price = 3000, .exchange = "DCE"});
        close({.id = std::to_string(1000 + i).c_str(), .code = "m2501", .direction = '1', .offset = '1', .volume = 1,
               .exchange = "DCE"});
    }
    // The flag must be set before the join, or the reader would never leave its loop. An early
    // return before this point would destroy a joinable thread and end the program.
    stop.store(true);
    reader.join();

    CThostFtdcInvestorPositionField answer{};
    put(answer.InstrumentID, "m2409");
    // Position records write the long side as '2', whereas details and orders write a buy as '0'.
    // The link is found only if the two agree on the side.
    answer.PosiDirection = '2';
    answer.HedgeFlag = '1';
    answer.UseMargin = 1234;
    auto link = std::make_shared<AccPosInfo>(AccKey(account->getAccountID()), answer);
    positions().onPositionReceived(std::make_shared<LocalPositions::BrokerList>(LocalPositions::BrokerList{link}));
    EXPECT_EQ(pos(m09)->getMargin(), 1234);
    // Each answer replaces the previous one as a whole, so an empty list unlinks every position.
    positions().onPositionReceived(std::make_shared<LocalPositions::BrokerList>());
    EXPECT_EQ(pos(m09)->getMargin(), 0) << "no record in the answer clears the link";
}

// The stop-profit and stop-loss cells belong to the position's watcher: the
// cell holds it while drawn; without one the cell is left as it was.
TEST_F(LocalPositionsTest, StopProfitLossCellsComeFromThePositionsWatcher) {
    open({.id = "     1", .code = "m2409", .volume = 2, .price = 3000, .exchange = "DCE"});
    LocalPosInfoPtr p = pos(m09);
    ASSERT_TRUE(p);
    ItemTextColor cell;
    for (int field : {StopProfitLoss::kFieldStopProfit, StopProfitLoss::kFieldStopLoss}) {
        EXPECT_EQ(p->getText(field, cell), nullptr) << field;
        EXPECT_FALSE(cell.rowOwner) << field;
    }
    auto other = std::make_shared<StopProfitLoss>(AccKey(account->getAccountID()),
                                                  PosKey(m09, DirectionType::Sell, HedgeType('1')));
    // The position is itself a PosKey, so the cast gives the watcher exactly the instrument, side
    // and hedge flag of the position.
    auto mine = std::make_shared<StopProfitLoss>(AccKey(account->getAccountID()), static_cast<const PosKey&>(*p));
    // Listed as the start-up load lists them (the dialog's add would fit
    // them to the lots first).
    account->stopProfitLosses().loadStored({other});
    EXPECT_EQ(p->getText(StopProfitLoss::kFieldStopProfit, cell), nullptr) << "the other side's watcher";
    // The first list is cleared before the second load, since `other` is in both.
    account->stopProfitLosses().clearAll(3328);
    account->stopProfitLosses().loadStored({other, mine});
    for (int field : {StopProfitLoss::kFieldStopProfit, StopProfitLoss::kFieldStopLoss}) {
        // Without the reset, the owner left by the previous field would let the check below pass
        // even if this call set nothing.
        cell.reset();
        EXPECT_NE(p->getText(field, cell), nullptr) << field;
        EXPECT_EQ(cell.rowOwner, mine) << field;
    }
    EXPECT_NE(p->getText(135, cell), nullptr) << "other fields as before";
    account->stopProfitLosses().clearAll(3328);
}

// The broker's position answer can come before the positions are generated;
// generation then links them to it rather than leaving them unlinked until
// the next query.
TEST_F(LocalPositionsTest, AnAnswerBeforeGenerationLinksThePositionsItNames) {
    // Only the detail is loaded. Until generate() runs there is no position, so the answer must be
    // kept for later.
    loadYesterday("m2409", "     1", 2, 3000);
    CThostFtdcInvestorPositionField answer{};
    put(answer.InstrumentID, "m2409");
    answer.PosiDirection = '2';
    answer.HedgeFlag = '1';
    answer.UseMargin = 1234;
    auto link = std::make_shared<AccPosInfo>(AccKey(account->getAccountID()), answer);
    {
        vxtest::AssertCounter records;
        positions().onPositionReceived(std::make_shared<LocalPositions::BrokerList>(LocalPositions::BrokerList{link}));
        EXPECT_EQ(records.delta(), 1u) << "no position to link yet";
    }
    generate();
    ASSERT_TRUE(pos(m09));
    // The link is the very object from the answer, so margin reads go through to the broker's
    // record.
    EXPECT_EQ(pos(m09)->getBrokerLink(), link);
    EXPECT_EQ(pos(m09)->getMargin(), 1234);
}

// The average takes a price and volume held, then a price and volume added; a negative volume
// takes lots out.
TEST(WeightedAvgPriceTest, Cases) {
    EXPECT_DOUBLE_EQ(weightedAvgPrice(100, 2, 110, 3), 106);
    // Removing one lot at 100 from five at 106 gives (530 - 100) / 4 = 107.5.
    EXPECT_DOUBLE_EQ(weightedAvgPrice(106, 5, 100, -1), 107.5);
    // The volumes cancel out, so the result is 0 instead of a division by zero.
    EXPECT_EQ(weightedAvgPrice(106, 1, 106, -1), 0);
    // An average not yet computed can't be built upon: the result is INVALID_VALUE even though the
    // volume comes to 1.
    EXPECT_EQ(weightedAvgPrice(NOTYET_VALUE, 0, 100, 1), INVALID_VALUE);
}

}  // namespace
