// Detail positions: loading the broker's answer (each record kind once),
// opening trades, close matching oldest first with the close-today rule and
// forced closes, combination legs, close profits and the report lists.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"

using namespace books;

namespace {

// Loads detail positions from broker records and fills, closes them with trades and checks
// volumes, profits, margin and list membership. Records enter through onQryData and the load ends
// with onReceiveFinishing; a fill is first booked as a trade and then applied to the details,
// which return the pieces a close took. Details are looked up by instrument, direction, hedge
// type, open date and trade id, so the tables vary those fields to steer a record to a new or an
// existing detail. The trading day is 20240612, which makes this date an older opening.
inline constexpr const char* kYesterday = "20240611";

// Inside this unnamed namespace the struct hides the fixture's Detail of the same name and adds
// the open date, closed volume, trade type and combination. The tables use designated
// initialisers, which must follow the order of declaration, so a field cannot be moved without
// touching them.
struct Detail {
    const char* code = "m2409";
    char direction = '0';
    const char* openDate = kYesterday;
    const char* id = "     100";
    int volume = 2;
    int closeVolume = 0;
    double openPrice = 3500;
    double lastSettlement = 3520;
    char type = '0';
    const char* comb = "";
};

CThostFtdcInvestorPositionDetailField detailRecord(const Detail& d) {
    CThostFtdcInvestorPositionDetailField r{};
    put(r.InstrumentID, d.code);
    put(r.InvestorID, "u1");
    put(r.OpenDate, d.openDate);
    put(r.TradingDay, "20240612");
    put(r.TradeID, d.id);
    put(r.CombInstrumentID, d.comb);
    r.HedgeFlag = '1';
    r.Direction = d.direction;
    r.Volume = d.volume;
    r.CloseVolume = d.closeVolume;
    r.OpenPrice = d.openPrice;
    r.LastSettlementPrice = d.lastSettlement;
    r.TradeType = d.type;
    return r;
}

class DPosInfosTest : public BooksTest {
protected:
    LocalDPosInfos& details() { return suit().dposInfos(); }
    // The finishing call comes once after the last record, as at the end of a broker answer.
    void load(std::initializer_list<Detail> list) {
        for (const Detail& d : list) details().onQryData(detailRecord(d));
        details().onReceiveFinishing();
    }
    TradedInfoPtr book(const Trade& t) { return suit().trades().onTrade(tradeReport(t), nullptr); }
    // Books a fill and applies it to the details, as the suit does.
    std::vector<LocalDPosInfos::ClosedPiece> close(const Trade& t) {
        TradedInfoPtr rec = book(t);
        EXPECT_TRUE(rec);
        // A trade that was not booked fails the check above but does not stop the test, so an
        // empty result stands in for the pieces.
        return rec ? details().onCloseTraded(*rec) : std::vector<LocalDPosInfos::ClosedPiece>{};
    }
    // The id must match what the record was loaded with, including its leading spaces.
    LocalDPosInfoPtr find(const char* code, uint32_t openDate, const char* id, char dir = '0') {
        CodeKey key = infos().getTradeCodeKey(std::string_view(code));
        return details().findExact(DPosKey(PosKey(key, static_cast<DirectionType>(dir), HedgeType('1')), openDate, id));
    }
    std::wstring text(const LocalDPosInfoPtr& d, int field) {
        ItemTextColor cell;
        return cell.set(d->getValue(field));
    }
};

TEST_F(DPosInfosTest, CloseProfitsFromSettlementAndFromOpenPrice) {
    load({{.code = "rb2410", .volume = 5, .openPrice = 3500, .lastSettlement = 3520}});
    auto d = find("rb2410", 20240611, "     100");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getPosBasePrice(), 3520) << "an older detail is measured from the settlement";
    // Fields that depend on closed contracts show dashes until something has been closed.
    for (int field : {102, 104, 8101}) EXPECT_EQ(text(d, field), L"--") << field;

    auto pieces = close({.id = "     200", .code = "rb2410", .direction = '1', .offset = '4', .volume = 2, .price = 3530});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(d->getVolume(), 3u);
    EXPECT_EQ(d->getClosedVolume(), 2u);
    EXPECT_DOUBLE_EQ(d->calcAvgClosePrice(), 3530);
    // One profit is measured from the settlement price, (3530 - 3520) * 2 * 10 = 200, the other
    // from the open price, (3530 - 3500) * 2 * 10 = 600. Swapping the base prices would show here.
    EXPECT_DOUBLE_EQ(d->calcCMPL(), 200);
    EXPECT_DOUBLE_EQ(d->calcCFPL(), 600);
    EXPECT_DOUBLE_EQ(d->getValue(8101).getDouble(), 2 * 3530 * 10.0);
}

TEST_F(DPosInfosTest, EachRecordKindCountsOnce) {
    vxtest::AssertCounter asserts;
    // Two records of different trade types share one detail key. The contracts already closed
    // count as well, so the volume is 2 + 1 + 3 = 6 in a single detail.
    load({{.volume = 2, .closeVolume = 1, .type = '0'}, {.volume = 3, .type = '4', .comb = ""}});
    auto d = find("m2409", 20240611, "     100");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getVolume(), 6u);
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(details().getDPosInfoCount(LocalDPosInfos::kAll), 1u);

    vxtest::AssertCounter again;
    // The same type for the same detail was already counted, so this record must not raise the
    // volume.
    details().onQryData(detailRecord({.volume = 2, .closeVolume = 1}));
    EXPECT_EQ(again.delta(), 1u) << "a duplicate record only writes a record";
    EXPECT_EQ(d->getVolume(), 6u);
}

// Bad answer records: one record each, nothing booked twice, nothing crashes.
TEST_F(DPosInfosTest, BadAnswerRecords) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Detail detail;
        uint32_t volume;
    };
    const Case cases[] = {
        {"unknown trade type", {.id = "1", .volume = 2, .type = '7'}, 2},
        {"NaN settlement", {.id = "2", .volume = 2, .lastSettlement = nan}, 2},
        {"missing settlement", {.id = "3", .volume = 2, .lastSettlement = 0}, 2},
        {"open date not a date", {.openDate = "2024013x", .id = "4", .volume = 1}, 1},
        {"negative volume", {.id = "5", .volume = -3}, 0},
        {"empty open date", {.openDate = "", .id = "6", .volume = 1}, 1},
    };
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        details().onQryData(detailRecord(c.detail));
        EXPECT_GE(asserts.delta(), 1u) << c.name;
    }
    details().onReceiveFinishing();
    // A bad field does not cost the record: each of the six rows still makes its own detail.
    EXPECT_EQ(details().getDPosInfoCount(LocalDPosInfos::kAll), 6u);
    EXPECT_EQ(find("m2409", 20240611, "1")->getVolume(), 2u);
    // An open date that cannot be read is filed as 0, and so is an empty one, so these details are
    // found only under date 0.
    EXPECT_EQ(find("m2409", 0, "4")->getVolume(), 1u);
    EXPECT_EQ(find("m2409", 0, "6")->getVolume(), 1u);
    // A negative volume becomes 0 instead of wrapping round in the unsigned field.
    EXPECT_EQ(find("m2409", 20240611, "5")->getVolume(), 0u);

    vxtest::AssertCounter unknown;
    details().onQryData(detailRecord({.code = "zz9999", .id = "9"}));
    EXPECT_EQ(details().getDPosInfoCount(LocalDPosInfos::kAll), 7u) << "kept, though the catalogue lacks it";
}

// Matching: oldest first across days for close and close-yesterday, today's
// only for close-today, never a detail a later trade of the day opened.
TEST_F(DPosInfosTest, CloseMatchingTable) {
    struct Case {
        const char* name;
        char offset;
        int volume;
        const char* closeId;
        uint32_t leftYesterday;
        uint32_t leftToday;
        bool critical;
    };
    // Each row starts with 2 contracts of yesterday and 2 of today and closes 3. A plain close
    // takes 2 + 1 and leaves 0 and 1. Close-today can use only today's 2, so 1 finds no match.
    // Trade id 250 comes before the opening 300, so that detail did not exist yet and again 1 is
    // left over.
    const Case cases[] = {
        {"close takes yesterday's first", '1', 3, "     500", 0, 1, false},
        {"close-yesterday goes on into today's", '4', 3, "     500", 0, 1, false},
        {"close-today takes today's only, rest 1", '3', 3, "     500", 2, 0, true},
        {"a later opening is not matched", '1', 3, "     250", 0, 2, true},
        {"forced close counts as close", '6', 3, "     500", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        details().clear();
        // Close id 500 returns in several rows, so the booked trades are cleared along with the
        // details.
        suit().trades().clear();
        load({{.code = "rb2410", .id = "     100", .volume = 2},
              {.code = "rb2410", .openDate = "20240612", .id = "     300", .volume = 2, .openPrice = 3510}});
        // The capture starts after the load, so it holds only what the close writes.
        vxtest::LogCapture log;
        auto pieces = close({.id = c.closeId, .code = "rb2410", .direction = '1', .offset = c.offset, .volume = c.volume});
        // The exact lookup still returns a detail whose volume has fallen to 0, which lets the
        // rows check emptied details too.
        EXPECT_EQ(find("rb2410", 20240611, "     100")->getVolume(), c.leftYesterday);
        EXPECT_EQ(find("rb2410", 20240612, "     300")->getVolume(), c.leftToday);
        // The comparison works in both directions: rows that match fully must not write the
        // message.
        EXPECT_EQ(log.has("not find enough detail position when close traded, rest 1"), c.critical) << log.text();
        if (c.critical) {
            EXPECT_TRUE(log.has("critical")) << log.text();
        }
    }
}

TEST_F(DPosInfosTest, CloseFreeVolumeFirstThenCombinationLegs) {
    load({{.volume = 5}});
    auto d = find("m2409", 20240611, "     100");
    // Combining 3 of the 5 contracts leaves 2 free.
    auto leg = std::make_shared<CombLegDPosInfo>(d, "     900", "SP m2409&m2501", 0, 3);
    d->addCombDPosInfo(leg);
    EXPECT_EQ(d->calcCombPosVolume(), 3u);
    EXPECT_EQ(d->getValue(8124).getUInt(), 3u);

    auto pieces = close({.id = "     500", .code = "m2409", .direction = '1', .offset = '1', .volume = 4, .exchange = "DCE"});
    // The 4 closed contracts come as two pieces: the 2 free ones without a leg, then 2 of the
    // combined ones naming the leg they were in. Free contracts go first so that pairs are broken
    // no more than needed.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].volume, 2u);
    EXPECT_FALSE(pieces[0].leg);
    EXPECT_EQ(pieces[1].volume, 2u);
    EXPECT_EQ(pieces[1].leg, leg);
    EXPECT_EQ(d->getVolume(), 1u);
    EXPECT_EQ(d->getClosedVolume(), 4u);
    EXPECT_EQ(leg->getVolume(), 3u) << "the combination side moves the leg itself";
}

TEST_F(DPosInfosTest, EmptiedDetailLeavesTheListsAndOpeningTradesBookOnce) {
    // One future and one option, so that the total and the two partial lists can be told apart.
    load({{.volume = 1}, {.code = "m2409-C-3000", .id = "     101", .volume = 1}});
    EXPECT_EQ(details().getDPosInfoCount(LocalDPosInfos::kNonOption), 1u);
    EXPECT_EQ(details().getDPosInfoCount(LocalDPosInfos::kOption), 1u);
    close({.id = "     500", .code = "m2409", .direction = '1', .offset = '1', .volume = 1, .exchange = "DCE"});
    // The emptied future has left the total and the non-option list; the option is what remains.
    EXPECT_EQ(details().getDPosInfoCount(LocalDPosInfos::kAll), 1u);
    EXPECT_EQ(details().getDPosInfoCount(LocalDPosInfos::kNonOption), 0u);
    EXPECT_FALSE(details().findLocalDPosInfo(PosKey(m09, DirectionType('0'), HedgeType('1'))));

    // An opening trade the answer already held books nothing more.
    details().onQryData(detailRecord({.openDate = "20240612", .id = "     600", .volume = 1}));
    // The trade has the same day and id as the record just loaded, so its contracts are already in
    // that detail and adding them would count them twice.
    auto again = book({.id = "     600", .code = "m2409", .exchange = "DCE"});
    EXPECT_FALSE(details().onOpenTraded(*again));
    auto fresh = book({.id = "     700", .code = "m2409", .volume = 2, .price = 3600, .exchange = "DCE"});
    auto d = details().onOpenTraded(*fresh);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getVolume(), 2u);
    // A detail opened today is measured from its own open price, unlike the older one that uses
    // the settlement.
    EXPECT_EQ(d->getPosBasePrice(), 3600);
    EXPECT_EQ(details().getDPosInfoByIndex(LocalDPosInfos::kAll, 1), d) << "sorted after the older opening";
    EXPECT_FALSE(details().onOpenTraded(*fresh)) << "booked once";

    vxtest::AssertCounter asserts;
    // The total, option and non-option lists each hold a detail by now, so finding nothing at
    // index 0 shows that 2 names none of them; the call returns empty and writes one record.
    EXPECT_FALSE(details().getDPosInfoByIndex(2, 0));
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(DPosInfosTest, TradeBuiltDetailOfAGoneAccountKeepsItsMarginUnset) {
    // The trade is booked while the manager still knows the account; the detail is built after it
    // has been forgotten.
    auto trade = book({.id = "     700", .code = "m2409", .volume = 2, .exchange = "DCE"});
    AccountMgr::getInstance().clear();
    vxtest::AssertCounter asserts;
    LocalDPosInfo d(trade->getAccountID(), *trade);
    // The detail is still built with the account unknown: the constructor writes one record, and
    // the margin field reads as not yet known instead of as a number.
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(isNotYetValue(d.getValue(152).getDouble()));
}

// Margin is charged on the price a position stands at: yesterday's detail on
// the settlement, today's on its open price (field 152).
TEST_F(DPosInfosTest, MarginOfAnOlderDetailIsOnTheSettlementPrice) {
    CThostFtdcInstrumentMarginRateField rate{};
    put(rate.InstrumentID, "m2409");
    rate.HedgeFlag = '1';
    // Both sides pay a tenth of the contract value, with no amount per contract, so the margin
    // follows directly from the price used.
    rate.LongMarginRatioByMoney = rate.ShortMarginRatioByMoney = 0.1;
    account->addMarginRate(std::make_shared<CommonMarginRateInfo>(rate));
    // Both details carry the same settlement price, so only the open date decides which price is
    // charged.
    load({{.id = "     100", .volume = 2, .openPrice = 3500, .lastSettlement = 3520},
          {.openDate = "20240612", .id = "     200", .volume = 1, .openPrice = 3600, .lastSettlement = 3520}});
    auto older = find("m2409", 20240611, "     100");
    auto today = find("m2409", 20240612, "     200");
    ASSERT_TRUE(older && today);
    // The older detail pays 3520 * 10 * 2 * 0.1 = 7040, where its open price would give 7000.
    // Today's pays 3600 * 10 * 1 * 0.1 = 3600, where the settlement would give 3520.
    EXPECT_DOUBLE_EQ(older->getValue(152).getDouble(), 3520 * 10 * 2 * 0.1);
    EXPECT_DOUBLE_EQ(today->getValue(152).getDouble(), 3600 * 10 * 1 * 0.1);
}

}  // namespace
