// Spread detail positions and their legs: the bookings of spread orders' leg
// trades, the units, status and average price they give, and the stored row.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ArbFixture.h"
#include "Halvane/AudioPlayer.h"
#include "Halvane/LocalData/LocalIds.h"
#include "support/TestSupport.h"

namespace arbtest {
namespace {

// Checks how fills of a spread's two legs become a detail position, first on a single leg and then
// on the whole detail. A leg keeps batches of contracts and price, oldest first, and its ratio
// says how many contracts make one spread unit. The detail derives its whole units, its ceiling,
// status and average price from both legs, and the order's finished flag decides whether a gap
// between the legs still counts as work in progress. The later tests store details as JSON and
// read them back, with good rows and bad ones. An assertion counter shows that each bad input is
// recorded once.
constexpr double kDash = NAN;  // the average has no value

class ArbDPosInfoTest : public ArbTest {};

// --- legs ---------------------------------------------------------------

class ArbLegTest : public ArbTest {
protected:
    ArbDPosLegInfo leg(uint32_t ratio) { return ArbDPosLegInfo(nullptr, *account, m09, DirectionType::Buy, HedgeType::Speculation, ratio); }
};

// With ratio 2, three contracts are one whole unit (3 / 2 rounded down) and two begun ones.
// Reaching 2 units takes 2 × 2 = 4 contracts, so one is missing. The lock is taken first because
// the Unsafe methods expect the caller to hold it.
TEST_F(ArbLegTest, UnitsRoundDownForWholeAndUpForBegun) {
    ArbDPosLegInfo l(nullptr, *account, m09, DirectionType::Buy, HedgeType::Speculation, 2);
    std::unique_lock lock(l.lock());
    l.addOpenInfoUnsafe(3, 100);
    EXPECT_EQ(l.getArbPosVol(), 1u);
    EXPECT_EQ(l.getArbPosVolCeil(), 2u);
    EXPECT_EQ(l.getMissVol(2), 1);
}

// The result is the change in volume, so it is negative or 0. Closing 5 of {2 at 100, 4 at 101}
// uses up the first batch and takes 3 from the second, leaving 1 at 101. Closing 7 removes only
// the 6 held and raises one assertion with a log line, while closing 0 changes nothing and records
// nothing.
TEST_F(ArbLegTest, ClosesTakeTheOldestBatchesAndNeverMoreThanHeld) {
    struct Case {
        int32_t close;
        int32_t result;
        std::deque<ArbDPosLegInfo::Batch> left;
        bool overClose;
    } cases[] = {
        {5, -5, {{1, 101}}, false},
        {2, -2, {{4, 101}}, false},
        {6, -6, {}, false},
        {7, -6, {}, true},
        {0, 0, {{2, 100}, {4, 101}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.close);
        ArbDPosLegInfo l(nullptr, *account, m09, DirectionType::Buy, HedgeType::Speculation, 1);
        vxtest::LogCapture log;
        vxtest::AssertCounter asserts;
        {
            std::unique_lock lock(l.lock());
            l.addOpenInfoUnsafe(2, 100);
            l.addOpenInfoUnsafe(4, 101);
            EXPECT_EQ(l.addCloseInfoUnsafe(c.close), c.result);
        }
        EXPECT_EQ(l.getBatches(), c.left);
        EXPECT_EQ(l.getVolume(), 6 + c.result);
        EXPECT_EQ(asserts.delta(), c.overClose ? 1u : 0u);
        // The expected text carries the numbers of the over-close case, 7 against 6, so the other
        // cases must not produce it.
        EXPECT_EQ(log.has("ArbDPosLegInfo::addCloseInfoUnsafe volClose(7) > volPos(6)"), c.overClose);
    }
}

// The sum starts at the newest batch and goes back until the count is reached. Asking for 4 uses
// only the batch at 101. Asking for 8 with 6 held still divides by 8, giving 604 / 8 = 75.5, so a
// caller must not ask for more than the leg holds if it wants a true average. A count of 0 gives 0
// without dividing.
TEST_F(ArbLegTest, AverageOfTheNewestContractsDividesByTheCountAsked) {
    ArbDPosLegInfo l(nullptr, *account, m09, DirectionType::Buy, HedgeType::Speculation, 1);
    std::unique_lock lock(l.lock());
    l.addOpenInfoUnsafe(2, 100);
    l.addOpenInfoUnsafe(4, 101);
    EXPECT_DOUBLE_EQ(l.getAvgOpenPriceUnsafe(4), 101);
    EXPECT_DOUBLE_EQ(l.getAvgOpenPriceUnsafe(6), (2 * 100 + 4 * 101) / 6.0);
    EXPECT_DOUBLE_EQ(l.getAvgOpenPriceUnsafe(8), (2 * 100 + 4 * 101) / 8.0);
    EXPECT_EQ(l.getAvgOpenPriceUnsafe(0), 0);
}

TEST_F(ArbLegTest, RepairTopsUpToTheCeilingOnly) {
    ArbDPosLegInfo l(nullptr, *account, m09, DirectionType::Buy, HedgeType::Speculation, 1);
    {
        std::unique_lock lock(l.lock());
        l.addOpenInfoUnsafe(1, 100);
    }
    auto t = trade(0, "m2409", '0', '0', 3, 102, "9");
    // The trade offers 3 contracts, but a ceiling of 2 units at ratio 1 needs 2 in all and 1 is
    // held, so only 1 is booked. The same call again finds nothing missing and returns 0.
    EXPECT_EQ(l.onRepairOpenTraded(*t, 3, 2), 1);
    EXPECT_EQ(l.getVolume(), 2);
    EXPECT_EQ(l.onRepairOpenTraded(*t, 3, 2), 0) << "complete";
    EXPECT_TRUE(l.getOpenTradeIDs().empty()) << "repairs record no trade id";
}

// Opening 4 and closing 1 leaves 3 contracts, and both trade ids must survive the text form. Their
// leading blanks are part of the id: trimmed on one side only, a repeated fill would no longer
// match the stored one. The ratio is compared on its own, next to the position key.
TEST_F(ArbLegTest, SavedLegReadsBackTheSame) {
    ArbDPosLegInfo l(nullptr, *account2, m01, DirectionType::Sell, HedgeType::Hedge, 3);
    auto open = trade(1, "m2501", '1', '0', 4, 50.5, "  11");
    auto close = trade(1, "m2501", '0', '1', 1, 49, "  12");
    ASSERT_TRUE(l.onOpenTraded_rs(*open, true));
    EXPECT_EQ(l.onCloseTraded_rs(*close, 1, true), -1);
    JDocMut doc;
    doc.create();
    l.save(doc);
    const std::string text = JsonText(doc).text();
    EXPECT_NE(text.find(R"("adl4":["  12"])"), std::string::npos) << text;
    JDoc read(text.data(), text.size());
    ArbDPosLegInfo back(nullptr, JObj(read.root()));
    EXPECT_EQ(back.getBatches(), l.getBatches());
    EXPECT_EQ(back.getVolume(), 3);
    EXPECT_EQ(back.getOpenTradeIDs(), l.getOpenTradeIDs());
    EXPECT_EQ(back.getCloseTradeIDs(), l.getCloseTradeIDs());
    EXPECT_EQ(AccPosKey::compare(back, l), 0);
    EXPECT_EQ(back.getRatio(), 3u);
}

// --- detail positions: the table of leg-trade sequences ---------------------

struct Step {
    const char* what;
    uint32_t leg;
    // Picks the order and the booking call as well: '0' goes through the opening path, anything
    // else through the closing path.
    char offset;  // '0' the opening order's fill, '1' the closing order's
    int volume;
    double price;
    const char* id;
    bool orderEnds;  // the order has finished when this fill arrives
    // Whole units of the spread, the smaller of the two legs' rounded-down units.
    int32_t volumeAfter;
    // The larger of the two legs' rounded-up units, so a unit begun on either leg counts in full.
    int32_t ceiling;
    // Contracts each leg lacks to reach the ceiling: ceiling × ratio minus the contracts held. In
    // the 2:3 sequence, 5 of A and 3 of B give a ceiling of 3, so A lacks 6 - 5 = 1 and B lacks 9
    // - 3 = 6.
    int64_t missA, missB;
    // 1 is opening, 2 closing, 3 missing a leg and 5 normal.
    char status;
    double avg;  // kDash: no value
    // Assertions the booking raises; a step that repeats a trade id expects 1 and leaves the
    // numbers of the step before.
    uint64_t asserts = 0;
};

struct Sequence {
    const char* name;
    uint32_t ratioA, ratioB;
    std::vector<Step> steps;
};

// Each leg is averaged over its own whole units, newest contracts first, and the spread price is A
// minus B. In the 2:3 sequence, 5 of A are 2 whole units, so the newest 4 count: (3 × 101 + 100) /
// 4 = 403 / 4. Four of B are 1 whole unit, so the newest 3 count: (52 + 2 × 50) / 3 = 152 / 3.
// While a leg has no whole unit there is no price. In the last sequence the status stays 3 during
// the close, because a leg was already missing when it began.
const Sequence kSequences[] = {
    {"A:B 1:1, A trades 2 before B", 1, 1,
     {
         {"A 2", 0, '0', 2, 100, "1", false, 0, 2, 0, 2, 1, kDash},
         {"B 2", 1, '0', 2, 90, "2", true, 2, 2, 0, 0, 5, 10},
     }},
    {"A = 1, B = 2, then A trades 2 at once", 1, 1,
     {
         {"A 1", 0, '0', 1, 100, "1", false, 0, 1, 0, 1, 1, kDash},
         {"B 2", 1, '0', 2, 90, "2", false, 1, 2, 1, 0, 1, 10},
         // A = 3 passes B's 2 whole units: the volume is 2 at once, as a reload computes.
         {"A 2 at once", 0, '0', 2, 103, "3", false, 2, 3, 0, 1, 1, 306 / 3.0 - 90},
         {"B 1, order done", 1, '0', 1, 91, "4", true, 3, 3, 0, 0, 5, 306 / 3.0 - 271 / 3.0},
         {"B's trade id again", 1, '0', 1, 91, "4", true, 3, 3, 0, 0, 5, 306 / 3.0 - 271 / 3.0, 1},
     }},
    {"ratios 2:3", 2, 3,
     {
         {"A 2", 0, '0', 2, 100, "1", false, 0, 1, 0, 3, 1, kDash},
         {"B 3", 1, '0', 3, 50, "2", false, 1, 1, 0, 0, 1, 50},
         {"A 3", 0, '0', 3, 101, "3", false, 1, 3, 1, 6, 1, 403 / 4.0 - 50},
         {"B 1, order done", 1, '0', 1, 52, "4", true, 1, 3, 1, 5, 3, 403 / 4.0 - 152 / 3.0},
     }},
    {"closes take the oldest batches first", 1, 1,
     {
         {"A 2", 0, '0', 2, 100, "1", false, 0, 2, 0, 2, 1, kDash},
         {"A 1", 0, '0', 1, 101, "2", false, 0, 3, 0, 3, 1, kDash},
         {"B 3, order done", 1, '0', 3, 90, "3", true, 3, 3, 0, 0, 5, 301 / 3.0 - 90},
         {"close A 2", 0, '1', 2, 99, "91", false, 1, 3, 2, 0, 2, 101 - 90},
         {"close B 2, order done", 1, '1', 2, 89, "92", true, 1, 1, 0, 0, 5, 101 - 90},
         {"close B's trade id again", 1, '1', 1, 89, "92", true, 1, 1, 0, 0, 5, 101 - 90, 1},
     }},
    {"the ceiling follows the legs when the larger leg closes", 1, 1,
     {
         {"A 3", 0, '0', 3, 100, "1", false, 0, 3, 0, 3, 1, kDash},
         {"B 2, order done", 1, '0', 2, 90, "2", true, 2, 3, 0, 1, 3, 10},
         // B still has 2 begun units, A 1: the ceiling is 2, as a reload computes.
         {"close A 2", 0, '1', 2, 99, "91", false, 1, 2, 1, 0, 3, 10},
     }},
};

TEST_F(ArbDPosInfoTest, LegTradeSequencesGiveUnitsStatusAndPriceAndReloadEqual) {
    for (const Sequence& s : kSequences) {
        SCOPED_TRACE(s.name);
        const auto arb = addSpread(s.ratioA, s.ratioB);
        const auto opening = newOrder(arb, '0', DirectionType::Buy, 3);
        const auto closing = newOrder(arb, '1', DirectionType::Sell, 3);
        const auto d = std::make_shared<ArbDPosInfo>(*opening);
        for (const Step& st : s.steps) {
            SCOPED_TRACE(st.what);
            ArbSmartOrder& order = st.offset == '0' ? *opening : *closing;
            // The flag has to be set before the booking, since the booking works out the status
            // from it. A gap between the legs is 1 while the opening order runs and 3 once it has
            // ended.
            order.setEnd(st.orderEnds);
            const auto t = legTrade(*d, st.leg, st.offset, st.volume, st.price, st.id);
            const auto partNode = arbtest::legNode(st.leg);
            const ArbLegSmartOrder& part = *partNode;
            // Created after the trade is built, so only what the booking itself records is
            // counted.
            vxtest::AssertCounter asserts;
            if (st.offset == '0') d->onLegOpenTraded_rs(order, part, *t);
            else d->onLegCloseTraded_rs(order, part, *t, st.volume);
            EXPECT_EQ(asserts.delta(), st.asserts);

            // Reloading after every step, not just the last, shows that units, ceiling, status and
            // price can be rebuilt from the stored row at any point, half-filled orders included.
            const ArbDPosInfoRef back = fromJson(jsonOf(*d));
            for (const ArbDPosInfo* x : {d.get(), back.get()}) {
                SCOPED_TRACE(x == d.get() ? "live" : "read back");
                EXPECT_EQ(x->getPosVol(), st.volumeAfter);
                EXPECT_EQ(x->getPosVolCeil(), st.ceiling);
                EXPECT_EQ(x->getLegInfo(0)->getMissVol(x->getPosVolCeil()), st.missA);
                EXPECT_EQ(x->getLegInfo(1)->getMissVol(x->getPosVolCeil()), st.missB);
                EXPECT_EQ(x->getStatus(), st.status);
                if (std::isnan(st.avg)) EXPECT_EQ(x->getAvgOpenPrice(), INVALID_VALUE);
                else EXPECT_NEAR(x->getAvgOpenPrice(), st.avg, 1e-9);
            }
            // Saving the reloaded detail must give the same text, which also covers stored values
            // that the checks above do not ask for.
            EXPECT_EQ(jsonOf(*back), jsonOf(*d));
            EXPECT_EQ(asserts.delta(), st.asserts) << "reading back records nothing";
        }
    }
}

TEST_F(ArbDPosInfoTest, NewDetailTakesTheOrdersFactsAndLegsFromTheSpread) {
    const auto arb = addSpread(1, 2);
    const auto order = newOrder(arb, '0', DirectionType::Sell, 4);
    // Read before the constructor runs, because building a detail from an order draws the next
    // number from this shared counter.
    const int32_t lastId = LocalIds::ArbDPosID.load();
    ArbDPosInfo d(*order);
    EXPECT_EQ(d.getID(), lastId + 1);
    EXPECT_EQ(d.getStatus(), APS_OPENING);
    EXPECT_EQ(d.getTradingDay(), kDay);
    EXPECT_EQ(d.getOrderVolume(), 4);
    EXPECT_EQ(d.getOpenTime(), order->getCreateTime());
    EXPECT_EQ(d.getDirection(), DirectionType::Sell);
    ASSERT_EQ(d.getLegCount(), 2);
    // A short spread holds each leg the other way round.
    EXPECT_EQ(d.getLegInfo(0)->direction, DirectionType::Sell);
    EXPECT_EQ(d.getLegInfo(1)->direction, DirectionType::Buy);
    EXPECT_EQ(d.getLegInfo(1)->getRatio(), 2u);
    EXPECT_EQ(d.getLegInfo(1)->getAccountID(), account2->getID());
    EXPECT_EQ(d.getLegInfo(1)->code, m01);
    EXPECT_EQ(d.getFormula().getText(), L"A-B");
    EXPECT_EQ(ArbPosKey(d), ArbPosKey(order->arbPosKeyView()));
    EXPECT_EQ(d.getLegVolumeText(), L"0 : 0");
}

// A holds 2 and B holds 1 when the order ends, so the ceiling is 2 and B's text shows (-1). The
// first fill came while the order was still running and played nothing; the sound belongs to the
// change into the missing-leg status, not to being in it.
TEST_F(ArbDPosInfoTest, FinishedOpeningMissingALegPlaysTheSoundOnceAndARepairMakesItNormal) {
    AudioPlayer& player = AudioPlayer::getInstance();
    const auto arb = addSpread(1, 1);
    const auto order = newOrder(arb);
    const auto d = std::make_shared<ArbDPosInfo>(*order);
    d->onLegOpenTraded_rs(*order, *arbtest::legNode(0), *legTrade(*d, 0, '0', 2, 100, "1"));
    order->setEnd(true);
    d->onLegOpenTraded_rs(*order, *arbtest::legNode(1), *legTrade(*d, 1, '0', 1, 90, "2"));
    EXPECT_EQ(d->getStatus(), APS_MISSING_LEG);
    EXPECT_EQ(d->getLegVolumeText(), L"2 : 1(-1)");
    // The whole queue is compared, so nothing else may have queued a sound before this point.
    EXPECT_EQ(player.queued(), std::vector<int32_t>{10});
    d->updateStatus();
    EXPECT_EQ(player.queued(), std::vector<int32_t>{10}) << "staying in 3 plays nothing";

    const auto manual = legTrade(*d, 1, '0', 3, 91, "");
    // Only 1 of the 3 contracts offered is booked, as B lacks just one to reach the ceiling. With
    // 2 on each leg the whole units go from 1 to 2 and the detail is normal again.
    const auto [k, delta] = d->onRepairLegOpenTraded(*d->getLegInfo(1), *manual, 3);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(delta, 1);
    EXPECT_EQ(d->getStatus(), APS_NORMAL);
}

TEST_F(ArbDPosInfoTest, FinishedClosingOrderLeavesOnItsNextLegReport) {
    const auto arb = addSpread(1, 1);
    const auto opening = newOrder(arb);
    const auto d = std::make_shared<ArbDPosInfo>(*opening);
    opening->setEnd(true);
    d->onLegOpenTraded_rs(*opening, *arbtest::legNode(0), *legTrade(*d, 0, '0', 2, 100, "1"));
    d->onLegOpenTraded_rs(*opening, *arbtest::legNode(1), *legTrade(*d, 1, '0', 2, 90, "2"));
    const auto closing = newOrder(arb, '1', DirectionType::Sell, 1);
    d->onLegCloseTraded_rs(*closing, *arbtest::legNode(0), *legTrade(*d, 0, '1', 1, 99, "91"), 1);
    EXPECT_EQ(d->getStatus(), APS_CLOSING);
    // The link runs both ways: the detail keeps the closing order while it works, and the order
    // knows the id of the detail it closes.
    EXPECT_EQ(closing->getArbDPosIDs_s(), std::set<int32_t>{d->getID()});
    closing->setEnd(true);  // cancelled before its B leg traded
    auto rec = books::orderReport({.seq = 9, .code = "m2501", .direction = '0', .offset = '1', .exchange = "DCE"});
    OrderInfo record(rec);
    // This report brings no trade, yet it makes the detail look at the order again, find it ended
    // and drop it. A holds 1 and B still 2, so what remains is a missing leg. Without this path a
    // cancelled close would leave the detail closing.
    d->onLegCloseOrder_rs(*closing, *arbtest::legNode(1), record);
    EXPECT_TRUE(d->getClosingOrdersUnsafe().empty());
    EXPECT_EQ(d->getStatus(), APS_MISSING_LEG);
}

// The stored row says status 1, opening, with 2 contracts on A and 1 on B. Loaded on its own
// trading day it keeps that status. A day later the opening can no longer be running, so the load
// settles it: 1 whole unit, a ceiling of 2 and therefore a missing leg.
TEST_F(ArbDPosInfoTest, StoredOpeningOfAnEarlierDayIsSettledOnLoad) {
    const auto arb = addSpread(1, 1);
    const std::string code = arb->getCodeKey().asTradeCodeKey()->getTradeCode();
    // After its first number, ad0 holds id, order volume, direction, price, status and trading
    // day; 48 is the character code of '0'. In adl0 the last number is the leg's ratio.
    auto row = [&](int32_t day) {
        return R"({"a":")" + code + R"(","ad0":[1718150000,5,2,48,10.0,1,)" + std::to_string(day) +
               R"(],"ab2":"A-B","ab1":[{"a":"m2409","adl0":[)" + std::to_string(account->getID()) +
               R"(,48,49,1],"adl3":["1"],"adl4":[],"adl1":[[2,100.0]]},{"a":"m2501","adl0":[)" +
               std::to_string(account2->getID()) + R"(,49,49,1],"adl3":["2"],"adl4":[],"adl1":[[1,90.0]]}]})";
    };
    EXPECT_EQ(fromJson(row(kDay))->getStatus(), APS_OPENING) << "today's opening still runs";
    const ArbDPosInfoRef old = fromJson(row(kDay - 1));
    EXPECT_EQ(old->getStatus(), APS_MISSING_LEG);
    EXPECT_EQ(old->getPosVol(), 1);
    EXPECT_EQ(old->getPosVolCeil(), 2);
}

TEST_F(ArbDPosInfoTest, TradeIdsStartOverWithTheTradingDay) {
    const auto arb = addSpread(1, 1);
    const auto order = newOrder(arb);
    const auto d = std::make_shared<ArbDPosInfo>(*order);
    const auto t = legTrade(*d, 0, '0', 1, 100, "1");
    EXPECT_TRUE(d->onLegOpenTraded_rs(*order, *arbtest::legNode(0), *t).first);
    // The recorded ids must go with the old day, or a new fill that reuses one would be refused as
    // a repeat. The order was never marked as ended, so it is the day switch that turns the
    // opening into a missing leg.
    d->onNewTradingDay();
    EXPECT_TRUE(d->getLegInfo(0)->getOpenTradeIDs().empty());
    EXPECT_EQ(d->getStatus(), APS_MISSING_LEG) << "a day switch settles the opening";
}

// Profit needs a quote for both legs; with only one it stays INVALID_VALUE instead of showing half
// a result. The second quote for B moves the total from 100 to -40 with no new booking, so the
// value follows the current quotes.
TEST_F(ArbDPosInfoTest, FloatingProfitFollowsTheLegQuotes) {
    const auto arb = addSpread(1, 1);
    const auto order = newOrder(arb);
    const auto d = std::make_shared<ArbDPosInfo>(*order);
    order->setEnd(true);
    d->onLegOpenTraded_rs(*order, *arbtest::legNode(0), *legTrade(*d, 0, '0', 2, 100, "1"));
    d->onLegOpenTraded_rs(*order, *arbtest::legNode(1), *legTrade(*d, 1, '0', 2, 90, "2"));
    EXPECT_EQ(d->getPFPL(), INVALID_VALUE) << "no quotes yet";
    setQuote(m09, 103);
    EXPECT_EQ(d->getPFPL(), INVALID_VALUE) << "one leg without a quote";
    setQuote(m01, 88);
    // Long A: (103 - 100) × 2 × 10; short B: (90 - 88) × 2 × 10.
    EXPECT_DOUBLE_EQ(d->getPFPL(), 60 + 40);
    setQuote(m01, 95);
    EXPECT_DOUBLE_EQ(d->getPFPL(), 60 - 100);
    EXPECT_EQ(d->getValue(101).getType(), FVT_MONEY);
}

// --- bad input ----------------------------------------------------------------

// One stored row with the parts the cases replace.
struct Row {
    // The fields are pieces of raw JSON, brackets included where there are any, so a case can
    // change the type or length of a value and not only its content. The defaults describe a
    // normal detail holding 2 contracts on each leg.
    std::string code;
    std::string ad0 = "[1718150000,5,2,48,10.0,5,20240612]";
    std::string legA = "m2409";
    std::string ratioA = "1";
    std::string idsA = R"(["1"])";
    std::string batchA = "[[2,100.0]]";
};

TEST_F(ArbDPosInfoTest, BadStoredRowsWriteOneRecordEachAndNeverDivideByZero) {
    const auto arb = addSpread(1, 1);
    const std::string code = arb->getCodeKey().asTradeCodeKey()->getTradeCode();
    // Only leg A and the detail's own fields vary; leg B is always good, so the one expected
    // record comes from the replaced part. The formula here is a quotient, unlike the A-B of the
    // other rows.
    auto json = [&](const Row& r) {
        return R"({"a":")" + r.code + R"(","ad0":)" + r.ad0 + R"(,"ab2":"A/B","ab1":[{"a":")" + r.legA +
               R"(","adl0":[)" + std::to_string(account->getID()) + ",48,49," + r.ratioA + R"(],"adl3":)" + r.idsA +
               R"(,"adl4":[],"adl1":)" + r.batchA + R"(},{"a":"m2501","adl0":[)" + std::to_string(account2->getID()) +
               R"(,49,49,1],"adl3":["2"],"adl4":[],"adl1":[[2,90.0]]}]})";
    };
    struct Case {
        const char* what;
        Row row;
        // False only for a ratio of 0 or less, since contracts are divided by the ratio to get
        // units. The other faults still leave a detail that can be used.
        bool usable;
    } cases[] = {
        {"a leg ratio of 0", {.code = code, .ratioA = "0"}, false},
        {"a negative leg ratio", {.code = code, .ratioA = "-2"}, false},
        {"ad0 with three elements", {.code = code, .ad0 = "[1718150000,5,2]"}, true},
        {"a numeric trade id", {.code = code, .idsA = "[12345]"}, true},
        {"an over-long trade id", {.code = code, .idsA = R"(["123456789012345678901234"])"}, true},
        // Cut at 20 bytes it would end inside a character: the row could not be written again.
        {"a trade id that is not ASCII", {.code = code, .idsA = R"(["a\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"])"}, true},
        {"an unknown leg instrument", {.code = code, .legA = "zz9999"}, true},
        {"a spread deleted since it was saved", {.code = "!A99999999"}, true},
        {"a batch of no contracts", {.code = code, .batchA = "[[0,100.0],[2,100.0]]"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Started before the load, because reading the row is what must write the record.
        vxtest::AssertCounter asserts;
        const ArbDPosInfoRef d = fromJson(json(c.row));
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_EQ(d->isUsable(), c.usable);
        // Everything a report or a save asks of it answers without a further record.
        (void)d->getAvgOpenPrice();
        (void)d->getPFPL();
        for (int field : {64, 101, 129, 135, 136, 137, 348, 8019, 8020, 8021, 8022, 8024, 8025, 8123}) {
            uint32_t colour = 0;
            (void)d->getText(field, &colour);
        }
        (void)jsonOf(*d);
        EXPECT_EQ(asserts.delta(), 1u);
    }
}

// Elements missing from the end of ad0 read as zero, while id and order volume, which come before
// the cut, are kept. The row also has just one leg and no trade id lists, and it still loads.
TEST_F(ArbDPosInfoTest, ShortAd0LoadsWithDirectionPriceStatusAndDayZero) {
    const auto arb = addSpread(1, 1);
    const std::string json = R"({"a":")" + std::string(arb->getCodeKey().asTradeCodeKey()->getTradeCode()) +
                             R"(","ad0":[1718150000,5,2],"ab2":"A-B","ab1":[{"a":"m2409","adl0":[)" +
                             std::to_string(account->getID()) + R"(,48,49,1],"adl1":[[2,100.0]]}]})";
    const ArbDPosInfoRef d = fromJson(json);
    EXPECT_EQ(d->getID(), 5);
    EXPECT_EQ(d->getOrderVolume(), 2);
    // This is the zero byte, not the character '0' that stands for a buy, so the direction is
    // neither buy nor sell.
    EXPECT_EQ(static_cast<char>(d->getDirection()), 0);
    EXPECT_EQ(d->getOrderPrice(), 0);
    EXPECT_EQ(d->getStatus(), APS_NONE);
    EXPECT_EQ(d->getTradingDay(), 0);
}

// The two faults are booked differently. A fill with a NaN price still adds its 2 contracts, since
// they are held whatever the price says, while a fill of 0 contracts adds nothing. Neither gives
// an average: in the first case A has no usable price, in the second it has no contracts.
TEST_F(ArbDPosInfoTest, BadFillsWriteOneRecordEach) {
    const auto arb = addSpread(1, 1);
    const auto order = newOrder(arb);
    struct Case {
        const char* what;
        int volume;
        double price;
        int32_t legVolume;
    } cases[] = {
        {"a price that is not a number", 2, NAN, 2},
        {"a fill of no contracts", 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = std::make_shared<ArbDPosInfo>(*order);
        const auto t = legTrade(*d, 0, '0', c.volume, c.price, "1");  // the trade record writes its own
        vxtest::AssertCounter asserts;
        d->onLegOpenTraded_rs(*order, *arbtest::legNode(0), *t);
        d->onLegOpenTraded_rs(*order, *arbtest::legNode(1), *legTrade(*d, 1, '0', 2, 90, "2"));
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_EQ(d->getLegInfo(0)->getVolume(), c.legVolume);
        EXPECT_EQ(d->getAvgOpenPrice(), INVALID_VALUE) << "shown as a dash";
        // JSON has no way to write a NaN, so the batch of the first case must still come back
        // equal after a save and a load.
        EXPECT_EQ(fromJson(jsonOf(*d))->getLegInfo(0)->getBatches(), d->getLegInfo(0)->getBatches());
        EXPECT_EQ(asserts.delta(), 1u);
    }
}

// The volume to close is passed apart from the trade, which itself is a valid fill of 1 contract,
// so the record comes from the 0 alone. The closing order must not be linked to the detail either,
// as nothing was closed on its behalf.
TEST_F(ArbDPosInfoTest, CloseOfNoContractsWritesOneRecordAndBooksNothing) {
    const auto arb = addSpread(1, 1);
    const auto opening = newOrder(arb);
    const auto d = std::make_shared<ArbDPosInfo>(*opening);
    d->onLegOpenTraded_rs(*opening, *arbtest::legNode(0), *legTrade(*d, 0, '0', 2, 100, "1"));
    const auto closing = newOrder(arb, '1', DirectionType::Sell, 1);
    const auto t = legTrade(*d, 0, '1', 1, 99, "91");
    vxtest::AssertCounter asserts;
    EXPECT_EQ(d->onLegCloseTraded_rs(*closing, *arbtest::legNode(0), *t, 0), 0);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(d->getLegInfo(0)->getVolume(), 2);
    EXPECT_TRUE(d->getClosingOrdersUnsafe().empty());
}

}  // namespace
}  // namespace arbtest
