// The position suit of one account: the generation gate (start-up queries
// and today's instrument list, whichever comes last) and generation exactly
// once, reports booked before it replayed once, duplicates ignored, closing
// orders freezing only generated positions, forced closes reducing positions,
// the instrument look-up, a new day's clear and bad records.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"

using namespace books;

namespace {

CThostFtdcInvestorPositionDetailField detail(const char* code, char direction, int volume, const char* id,
                                             const char* exchange = "DCE") {
    return detailReport({.code = code, .direction = direction, .volume = volume, .id = id, .exchange = exchange});
}

class PositionSuitTest : public BooksTest {
protected:
    // The start-up answers: details, then the combination-detail answer's end.
    void answerDetails(std::initializer_list<CThostFtdcInvestorPositionDetailField> records) {
        for (const auto& r : records) suit().onRspQryDetailPosition(&r, false);
        suit().onRspQryDetailPosition(nullptr, true);
        std::lock_guard lock(suit().mutex());
        suit().setQueriesDoneUnsafe(true);
        suit().doGenerateUnsafe();
    }
    // Today's instrument list arrives: the manager generates every account.
    static void todaysCodes() {
        infos().onCTPCodesUpdated(kDay, std::make_shared<TradeCodeInfos>(), {});
    }
    LocalPosInfoPtr pos(const CodeKey& code, char direction) {
        return account->getPosInfo(PosKey(code, static_cast<DirectionType>(direction), HedgeType::Speculation));
    }
    TradedInfoPtr trade(const Trade& t) { return suit().onTraded(tradeReport(t)); }
};

// Queries first, today's instrument list last: generation waits for the
// list, then happens once; asking again changes nothing.
TEST_F(PositionSuitTest, GenerationWaitsForTodaysCodesAndHappensOnce) {
    // Yesterday's list, whatever an earlier test of the process left.
    infos().onCTPCodesUpdated(kDay - 1, std::make_shared<TradeCodeInfos>(), {});
    ASSERT_FALSE(infos().isTradeCodesOfToday());
    answerDetails({detail("m2409", '0', 2, "11")});
    EXPECT_FALSE(suit().isGenerated());
    EXPECT_EQ(account->getPosInfoCount(0), 0u);
    todaysCodes();
    ASSERT_TRUE(suit().isGenerated());
    ASSERT_TRUE(pos(m09, '0'));
    EXPECT_EQ(pos(m09, '0')->getVolume(), 2);
    {
        std::lock_guard lock(suit().mutex());
        suit().doGenerateUnsafe();
    }
    todaysCodes();
    EXPECT_EQ(pos(m09, '0')->getVolume(), 2) << "generated once";
}

// 5,000 reports before generation: booked only, then replayed exactly once;
// a fill delivered twice counts once before and after.
TEST_F(PositionSuitTest, ReportsBeforeGenerationAreReplayedOnce) {
    todaysCodes();
    constexpr int kOrders = 2500;
    for (int i = 1; i <= kOrders; ++i) {
        const bool close = i % 3 == 0;
        const std::string id = std::to_string(i);
        suit().onRtnOrder(orderReport({.seq = i, .code = "m2409", .direction = close ? '1' : '0',
                                       .offset = close ? '1' : '0', .status = '0', .volume = 1, .traded = 1,
                                       .exchange = "DCE"}));
        EXPECT_FALSE(trade({.id = id.c_str(), .code = "m2409", .direction = close ? '1' : '0',
                            .offset = close ? '1' : '0', .exchange = "DCE", .seq = i}));
        EXPECT_FALSE(trade({.id = id.c_str(), .code = "m2409", .direction = close ? '1' : '0',
                            .offset = close ? '1' : '0', .exchange = "DCE", .seq = i}));
    }
    EXPECT_EQ(suit().trades().size(), size_t(kOrders));
    EXPECT_EQ(account->getPosInfoCount(0), 0u);
    answerDetails({detail("m2409", '0', 10, "900000")});
    ASSERT_TRUE(suit().isGenerated());
    const int closes = kOrders / 3;
    ASSERT_TRUE(pos(m09, '0'));
    EXPECT_EQ(pos(m09, '0')->getVolume(), 10 + (kOrders - closes) - closes);
    EXPECT_EQ(pos(m09, '0')->ydVolume, 0) << "the closes took yesterday's 10 first";

    // After generation: a repeated fill changes nothing, a new one applies.
    EXPECT_FALSE(trade({.id = "1", .code = "m2409", .exchange = "DCE", .seq = 1}));
    suit().onRtnOrder(orderReport({.seq = 9000, .code = "m2409", .status = '0', .volume = 2, .traded = 2,
                                   .exchange = "DCE"}));
    EXPECT_TRUE(trade({.id = "9000", .code = "m2409", .volume = 2, .exchange = "DCE", .seq = 9000}));
    EXPECT_EQ(pos(m09, '0')->getVolume(), 10 + (kOrders - closes) - closes + 2);
}

// A closing order freezes generated positions only: before generation the
// generation itself takes its live volume; after it every report's change.
TEST_F(PositionSuitTest, ClosingOrdersFreezeGeneratedPositions) {
    todaysCodes();
    suit().onRtnOrder(orderReport({.seq = 1, .code = "m2409", .direction = '1', .offset = '1', .volume = 1,
                                   .exchange = "DCE"}));
    answerDetails({detail("m2409", '0', 5, "11")});
    ASSERT_TRUE(pos(m09, '0'));
    EXPECT_EQ(pos(m09, '0')->getAvailable(), 4);
    suit().onRtnOrder(orderReport({.seq = 2, .code = "m2409", .direction = '1', .offset = '1', .volume = 3,
                                   .exchange = "DCE"}));
    EXPECT_EQ(pos(m09, '0')->getAvailable(), 1);
    suit().onRtnOrder(orderReport({.seq = 2, .code = "m2409", .direction = '1', .offset = '1', .status = '1',
                                   .volume = 3, .traded = 2, .exchange = "DCE"}));
    trade({.id = "21", .code = "m2409", .direction = '1', .offset = '1', .volume = 2, .exchange = "DCE", .seq = 2});
    EXPECT_EQ(pos(m09, '0')->getVolume(), 3);
    EXPECT_EQ(pos(m09, '0')->getAvailable(), 1) << "1 frozen by each live close";
}

// The broker's forced closes ('2', '5', '6') reduce positions like closes.
TEST_F(PositionSuitTest, ForcedClosesReducePositions) {
    todaysCodes();
    answerDetails({detail("m2409", '0', 9, "11")});
    int left = 9, seq = 1;
    for (char offset : {'2', '5', '6'}) {
        const std::string id = std::string("F") + offset;
        ASSERT_TRUE(trade({.id = id.c_str(), .code = "m2409", .direction = '1', .offset = offset, .volume = 2,
                           .exchange = "DCE", .seq = seq++}))
            << offset;
        left -= 2;
        ASSERT_TRUE(pos(m09, '0')) << offset;
        EXPECT_EQ(pos(m09, '0')->getVolume(), left) << offset;
    }
}

// getPosInfoBases: both directions of every hedge flag with 0, one flag's only.
TEST_F(PositionSuitTest, PositionsOfAnInstrument) {
    todaysCodes();
    auto hedged = detail("m2409", '0', 1, "13");
    hedged.HedgeFlag = '3';
    answerDetails({detail("m2409", '0', 2, "11"), detail("m2409", '1', 1, "12"), hedged, detail("m2501", '0', 1, "14")});
    EXPECT_EQ(account->getPosInfoBases(m09, 0).size(), 3u);
    EXPECT_EQ(account->getPosInfoBases(m09, '1').size(), 2u);
    EXPECT_EQ(account->getPosInfoBases(m09, '3').size(), 1u);
    EXPECT_EQ(account->getPosInfoBases(m01, 0).size(), 1u);
    EXPECT_EQ(account->getPosInfoIndex(0, PosKey(m01, DirectionType::Buy, HedgeType::Speculation)), 3);
    EXPECT_EQ(account->getPosInfoIndex(1, PosKey(option, DirectionType::Buy, HedgeType::Speculation)), -1);
}

// A new trading day empties the suit; a trade before the next generation is
// only booked.
TEST_F(PositionSuitTest, ClearReturnsToTheStartState) {
    todaysCodes();
    answerDetails({detail("m2409", '0', 2, "11")});
    ASSERT_TRUE(suit().isGenerated());
    suit().clear();
    EXPECT_FALSE(suit().isGenerated());
    EXPECT_EQ(account->getPosInfoCount(0), 0u);
    EXPECT_EQ(suit().dposInfos().getDPosInfoCount(LocalDPosInfos::kAll), 0u);
    EXPECT_FALSE(trade({.id = "5", .code = "m2409", .exchange = "DCE"}));
    EXPECT_EQ(suit().trades().size(), 1u);
    EXPECT_EQ(account->getPosInfoCount(0), 0u);
}

// Bad records: one assert record each at least, nothing crashes, nothing
// booked into the positions twice.
TEST_F(PositionSuitTest, BadRecords) {
    todaysCodes();
    struct Case {
        const char* name;
        CThostFtdcInvestorPositionDetailField rec;
    };
    auto unknown = detail("zz9999", '0', 1, "31");
    auto combined = detail("SP m2409&m2501", '0', 1, "32");
    auto otherDay = detail("m2409", '0', 1, "33");
    put(otherDay.TradingDay, "20240610");
    auto closedWithoutTrades = detail("m2409", '0', 1, "34");
    closedWithoutTrades.CloseVolume = 1;
    auto noSettlement = detail("m2409", '0', 1, "35");
    noSettlement.LastSettlementPrice = 2.2250738585072014e-308;
    const Case cases[] = {{"unknown instrument", unknown},
                          {"combination code", combined},
                          {"another trading day", otherDay},
                          {"closed volume before any trade", closedWithoutTrades},
                          {"settlement not computed", noSettlement}};
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        suit().onRspQryDetailPosition(&c.rec, false);
        EXPECT_GE(asserts.delta(), 1u) << c.name;
    }
    answerDetails({});
    EXPECT_TRUE(suit().isGenerated());
    // A record after generation: recorded, still applied to the details.
    {
        vxtest::AssertCounter late;
        auto rec = detail("m2501", '0', 1, "36");
        suit().onRspQryDetailPosition(&rec, true);
        EXPECT_GE(late.delta(), 1u);
    }
    // An opening fill of no volume: recorded, no position.
    vxtest::AssertCounter zero;
    trade({.id = "40", .code = "m2501", .volume = 0, .exchange = "DCE", .seq = 40});
    EXPECT_GE(zero.delta(), 1u);
    EXPECT_FALSE(pos(m01, '0'));
    // An opening fill of an instrument the catalogue lacks: booked, kept out of the lists by kind.
    trade({.id = "41", .code = "zz9999", .exchange = "DCE", .seq = 41});
    EXPECT_TRUE(suit().trades().getTradedInfo("41"));
    // An exercise report of an option the account does not hold: booked, no position.
    CThostFtdcExecOrderField exec{};
    put(exec.InstrumentID, "m2409-C-3000");
    put(exec.ExchangeID, "DCE");
    put(exec.ExecOrderSysID, "      88");
    put(exec.ExecOrderLocalID, "      88");
    exec.Volume = 2;
    exec.ActionType = '1';
    exec.OffsetFlag = '1';
    exec.HedgeFlag = '1';
    exec.ExecResult = 'n';
    EXPECT_TRUE(suit().onExecOrder(exec));
    EXPECT_FALSE(pos(option, '0'));
}

// A combination leg fill without its order record: the detail comes, no
// combination, one assert record.
TEST_F(PositionSuitTest, LegFillWithoutOrderMakesNoCombination) {
    todaysCodes();
    answerDetails({});
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(trade({.id = "50", .code = "m2409", .exchange = "DCE", .seq = 77, .type = '4'}));
    EXPECT_GE(asserts.delta(), 1u);
    EXPECT_EQ(suit().combDPositions().getAll().size(), 0u);
    ASSERT_TRUE(pos(m09, '0'));
    EXPECT_EQ(pos(m09, '0')->getVolume(), 1);
}

}  // namespace

namespace {

// The broker's answer is matched key by key: a key without a local position
// is recorded and the others still link; a local position the answer lacks
// links to nothing.
TEST_F(PositionSuitTest, BrokerAnswerMatchedKeyByKey) {
    todaysCodes();
    answerDetails({detail("m2409", '0', 2, "11"), detail("m2501", '0', 1, "12"), detail("m2409", '1', 1, "13")});
    auto brokerRecord = [&](const char* code) {
        CThostFtdcInvestorPositionField r{};
        put(r.InstrumentID, code);
        r.PosiDirection = '2';
        r.HedgeFlag = '1';
        r.Position = 1;
        return std::make_shared<AccPosInfo>(AccKey(account->getAccountID()), r);
    };
    auto list = std::make_shared<LocalPositions::BrokerList>(
        LocalPositions::BrokerList{brokerRecord("m2409"), brokerRecord("m2501"), brokerRecord("rb2410")});
    std::sort(list->begin(), list->end(), [](const auto& a, const auto& b) { return PosKey::compare(*a, *b) < 0; });
    vxtest::AssertCounter asserts;
    suit().positions().onPositionReceived(list);
    EXPECT_EQ(asserts.delta(), 1u) << "rb2410 has no local position";
    EXPECT_TRUE(pos(m09, '0')->getBrokerLink());
    EXPECT_TRUE(pos(m01, '0')->getBrokerLink());
    EXPECT_FALSE(pos(m09, '1')->getBrokerLink());
}

}  // namespace
