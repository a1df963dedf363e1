// Order records: the own status, traded volume and frozen change of every
// report, the cancellable records, statistics that count each order once, the
// pairing of a combination order's leg fills, report columns, and bad reports
// that are recorded and booked all the same.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "Halvane/AudioPlayer.h"
#include "Include/VXFunctions.h"
#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Position/CombOrderInfo.h"
#include "Trade/VXTrade/Position/CombTradedInfo.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"

using namespace books;

namespace {

class OrderInfosTest : public BooksTest {
protected:
    OrderInfos& orders() { return suit().orders(); }
    int32_t statCount(bool cancellations) {
        std::shared_lock lock(orders().statistic()->lock());
        int32_t n = 0;
        for (const auto& e : orders().statistic()->entriesUnsafe()) n += cancellations ? e->cancellations : e->orders;
        return n;
    }
};

// A cancel names the order as the broker knows it: by the sending session's
// reference, which may be another terminal's session, and by the exchange's
// number once there is one.
TEST_F(OrderInfosTest, ACancelNamesTheSessionThatSentTheOrder) {
    const struct {
        const char* sysId;
        char submit, status;
    } cases[] = {{"", '0', 'a'}, {"  100023", '3', '3'}};
    int32_t seq = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sysId);
        CThostFtdcOrderField report =
            orderReport({.seq = ++seq, .submit = c.submit, .status = c.status, .sysId = c.sysId});
        report.FrontID = 9;
        report.SessionID = 77;
        auto booked = orders().onRtnOrder(report);
        ASSERT_TRUE(booked.record);
        CTP_677::CThostFtdcInputOrderActionField action{};
        action.FrontID = 1;
        action.SessionID = 2;
        booked.record->fillOrderAction(action);
        EXPECT_EQ(action.FrontID, 9);
        EXPECT_EQ(action.SessionID, 77);
        EXPECT_STREQ(action.OrderRef, "7");
        EXPECT_STREQ(action.OrderSysID, c.sysId);
        EXPECT_STREQ(action.ExchangeID, "SHFE");
    }
}

// One order's reports in turn: status, traded volume, frozen change and
// whether it is still cancellable after each.
TEST_F(OrderInfosTest, ReportsOfOneOrderGiveStatusTradedAndFrozenChange) {
    struct Step {
        char submit, status;
        int traded;
        OrderStatus own;
        int frozenChange;
        bool revocable;
    } steps[] = {
        {'0', 'a', 0, OrderStatus::Submitted, 5, true},
        {'3', '3', 0, OrderStatus::Queued, 0, true},
        {'3', '1', 2, OrderStatus::PartTraded, -2, true},
        {'3', '1', 2, OrderStatus::PartTraded, 0, true},  // the same report again changes nothing
        {'3', '0', 5, OrderStatus::AllTraded, -3, false},
    };
    for (const Step& s : steps) {
        auto booked = orders().onRtnOrder(orderReport({.submit = s.submit, .status = s.status, .traded = s.traded}));
        ASSERT_TRUE(booked.record);
        EXPECT_EQ(booked.record->status, s.own) << s.status;
        EXPECT_EQ(booked.record->tradedVolume, s.traded);
        EXPECT_EQ(booked.frozenChange, s.frozenChange) << s.status;
        EXPECT_EQ(orders().getFirstRevocableOrderKey(rb).getOrderKey(), s.revocable ? 1 : 0);
    }
    EXPECT_EQ(orders().size(), 1u);
    EXPECT_EQ(statCount(false), 1) << "five reports of one order count once";
}

TEST_F(OrderInfosTest, OlderReportThatLowersTradedVolumeChangesNothing) {
    orders().onRtnOrder(orderReport({.status = '1', .traded = 2}));
    vxtest::LogCapture log;
    auto booked = orders().onRtnOrder(orderReport({.status = '1', .traded = 1}));
    EXPECT_EQ(booked.frozenChange, 0);
    EXPECT_FALSE(booked.isNew);
    EXPECT_EQ(booked.record->tradedVolume, 2);
    EXPECT_TRUE(log.has("Old TradedInfo 1 < 2"));
}

TEST_F(OrderInfosTest, CancelAfterPartialFillFreesTheRestAndCountsOnce) {
    orders().onRtnOrder(orderReport({.status = '1', .traded = 2}));
    auto booked = orders().onRtnOrder(orderReport({.status = '5', .traded = 2}));
    EXPECT_EQ(booked.record->status, OrderStatus::Canceled);
    EXPECT_EQ(booked.frozenChange, -3);
    EXPECT_TRUE(orders().getRevocableOrderKeys(rb).empty());
    EXPECT_EQ(booked.record->getValue(137).getUInt(), 0u) << "nothing live";
    EXPECT_EQ(booked.record->getValue(684).getUInt(), 3u) << "untraded whatever the status";
    orders().onRtnOrder(orderReport({.status = '5', .traded = 2}));
    EXPECT_EQ(statCount(true), 1);
    EXPECT_EQ(statCount(false), 1);
}

// Reports of one instrument's orders in any order: each order and each
// cancellation counts once, whether its report is of the newest order, repeats
// it, or comes late for an older one.
TEST_F(OrderInfosTest, StatisticsCountEachOrderOnceWhateverTheOrderOfReports) {
    struct Report {
        int seq;
        char status;
    };
    const Report reports[] = {{2, '3'}, {5, '3'}, {5, '3'}, {1, '3'}, {5, '5'}, {3, '3'},
                              {1, '5'}, {2, '3'}, {5, '5'}, {6, '5'}, {3, '5'}, {1, '5'}};
    for (const Report& r : reports) orders().onRtnOrder(orderReport({.seq = r.seq, .status = r.status}));
    EXPECT_EQ(statCount(false), 5) << "orders 1, 2, 3, 5 and 6";
    EXPECT_EQ(statCount(true), 4) << "cancelled 5, 1, 6 and 3";
}

TEST_F(OrderInfosTest, RefusedOrderIsFinalAndNeverCancellable) {
    auto booked = orders().onRtnOrder(orderReport({.submit = '4', .status = '5'}));
    EXPECT_EQ(booked.record->status, OrderStatus::Rejected);
    EXPECT_FALSE(booked.record->isRevocable());
    EXPECT_EQ(booked.frozenChange, 0);
    EXPECT_TRUE(orders().getRevocableOrderInfos(rb, '0').empty());
}

// Sounds only once the positions are generated (the start-up answers play
// none): 0 reported, 1 refused, 2 cancelled; a report that is no news plays none.
TEST_F(OrderInfosTest, OrderSoundsOnceTheAccountIsReady) {
    AudioPlayer& player = AudioPlayer::getInstance();
    orders().onRtnOrder(orderReport({.seq = 1, .status = '3'}));
    EXPECT_TRUE(player.queued().empty()) << "positions not generated yet";
    suit().setGenerated(true);
    struct Case {
        Order report;
        std::vector<int32_t> queued;
    } cases[] = {
        {{.seq = 1, .status = '1', .traded = 1}, {}},  // a fill of a known order is no news
        {{.seq = 1, .status = '5', .traded = 1}, {2}},
        {{.seq = 2, .submit = '4', .status = '5'}, {2, 1}},
        {{.seq = 3, .status = '3'}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        orders().onRtnOrder(orderReport(c.report));
        EXPECT_EQ(player.queued(), c.queued) << c.report.seq << c.report.status;
    }
}

// Records stay newest first; lookups by key, instrument, direction and the
// position a closing order closes.
TEST_F(OrderInfosTest, LookupsByKeyInstrumentAndClosedPosition) {
    orders().onRtnOrder(orderReport({.seq = 3, .direction = '1', .offset = '1'}));
    orders().onRtnOrder(orderReport({.seq = 1}));
    orders().onRtnOrder(orderReport({.seq = 2, .code = "m2409", .exchange = "DCE"}));
    orders().onRtnOrder(orderReport({.seq = 4, .status = '0', .traded = 5}));
    auto all = orders().getOrderInfos();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->orderKey, 4);
    EXPECT_EQ(all[3]->orderKey, 1);
    EXPECT_EQ(orders().getOrderInfo(2)->codeKey, m09);
    EXPECT_EQ(orders().getOrderInfo(9), nullptr);
    EXPECT_EQ(orders().getRevocableOrderKeys(rb), (std::vector<OrderKey>{OrderKey(3), OrderKey(1)}));
    EXPECT_EQ(orders().getRevocableOrderInfos(rb, '1').size(), 1u);
    EXPECT_EQ(orders().getFirstRevocableOrderKey(CodeKey()).getOrderKey(), 0);
    auto closing = orders().getCloseOrderInfos(PosKey(rb, DirectionType::Buy, HedgeType::Speculation));
    ASSERT_EQ(closing.size(), 1u) << "a sell close closes the long";
    EXPECT_EQ(closing[0]->orderKey, 3);
    EXPECT_TRUE(orders().getCloseOrderInfos(PosKey(rb, DirectionType::Sell, HedgeType::Speculation)).empty());

    // Closes that end leave the pending closes: one cancelled after it
    // rested, one reported already traded, while a newer one rests.
    orders().onRtnOrder(orderReport({.seq = 5, .direction = '1', .offset = '3'}));
    orders().onRtnOrder(orderReport({.seq = 6, .direction = '1', .offset = '4', .status = '0', .traded = 5}));
    orders().onRtnOrder(orderReport({.seq = 7, .direction = '1', .offset = '1'}));
    // A resting close of another instrument is not one of this position's.
    orders().onRtnOrder(orderReport({.seq = 8, .code = "hc2410", .direction = '1', .offset = '1'}));
    orders().onRtnOrder(orderReport({.seq = 5, .direction = '1', .offset = '3', .status = '5'}));
    std::vector<int32_t> keys;
    for (const auto& o : orders().getCloseOrderInfos(PosKey(rb, DirectionType::Buy, HedgeType::Speculation)))
        keys.push_back(o->orderKey);
    EXPECT_EQ(keys, (std::vector<int32_t>{7, 3})) << "newest first";
}

TEST_F(OrderInfosTest, PriceColumnTextByPriceTypeAndDecimals) {
    auto market = orders().onRtnOrder(orderReport({.seq = 1, .price = 0, .priceType = '1'})).record;
    auto limit = orders().onRtnOrder(orderReport({.seq = 2, .code = "xx9999", .price = 12.5})).record;
    ItemTextColor cell;
    EXPECT_STREQ(market->getText(129, cell), L"市价");
    EXPECT_EQ(market->getPrice(), INVALID_VALUE);
    EXPECT_STREQ(limit->getText(129, cell), L"12.5") << "an unknown instrument formats plainly";
    EXPECT_STREQ(limit->getText(8157, cell), L"否");
    EXPECT_STREQ(limit->getText(65, cell), L"2");
    EXPECT_EQ(limit->getValue(160).getInt(), 20240612);
    EXPECT_EQ(limit->getValue(159).getInt(), 93000);
}

// The leg fills 2 (first leg) then 1 and 1 (second leg) complete one pair at
// the first leg's average less the second's; the next fill opens a second pair.
TEST_F(OrderInfosTest, CombinationLegFillsPairIntoSpreadPrice) {
    auto rec = orders().onRtnOrder(orderReport({.code = "SP m2409&m2501", .volume = 3, .price = -20, .exchange = "DCE"}));
    auto comb = std::dynamic_pointer_cast<CombOrderInfo>(rec.record);
    ASSERT_TRUE(comb);
    auto& trades = suit().trades();
    auto fill = [&](const char* id, const char* code, char dir, int volume, double price) {
        return trades.onTrade(tradeReport({.id = id, .code = code, .direction = dir, .volume = volume, .price = price,
                                           .exchange = "DCE", .type = '4'}),
                              comb);
    };
    fill("1", "m2409", '0', 2, 3000);
    fill("2", "m2501", '1', 1, 3010);
    EXPECT_FALSE(comb->getPairs()[0]->isComplete());
    auto last = fill("3", "m2501", '1', 1, 3030);
    auto pairs = comb->getPairs();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_DOUBLE_EQ(pairs[0]->getSpreadPrice(), 3000 - 3020);
    EXPECT_EQ(last->getTradePrice(), std::make_pair(-20.0, true));
    EXPECT_EQ(last->getCombCodeKey(), combo);
    fill("4", "m2409", '0', 1, 3001);
    EXPECT_EQ(comb->getPairs().size(), 2u);
}

// A grid cell holds the status message it drew while a later report replaces it.
TEST_F(OrderInfosTest, StatusMessageCellOutlivesALaterReport) {
    auto first = orderReport({});
    put(first.StatusMsg, to_gbk(L"未成交"));
    auto rec = orders().onRtnOrder(first).record;
    FieldValue cell = rec->getValue(163);
    auto later = orderReport({.status = '1', .traded = 1});
    put(later.StatusMsg, to_gbk(L"部分成交"));
    orders().onRtnOrder(later);
    EXPECT_STREQ(cell.getWText(), L"未成交");
    EXPECT_STREQ(rec->getValue(163).getWText(), L"部分成交");
}

// Each bad field writes one record, and the report is booked where it goes.
TEST_F(OrderInfosTest, BadReportsAreRecordedOnceAndBooked) {
    struct Case {
        const char* what;
        Order order;
    } cases[] = {
        {"order key 0", {.seq = 0}},
        {"unknown status", {.status = 'x'}},
        {"time past the clock", {.time = "25:61:00"}},
        {"empty time", {.time = ""}},
        {"negative price", {.price = -1}},
        {"NaN price", {.price = std::numeric_limits<double>::quiet_NaN()}},
        {"traded above the total", {.status = '1', .volume = 5, .traded = 7}},
        {"exchange with a blank", {.exchange = "SHFE "}},
    };
    int seq = 100;
    for (const Case& c : cases) {
        Order o = c.order;
        if (o.seq != 0) o.seq = ++seq;
        vxtest::AssertCounter asserts;
        auto booked = orders().onRtnOrder(orderReport(o));
        EXPECT_EQ(asserts.delta(), 1u) << c.what;
        ASSERT_TRUE(booked.record) << c.what;
        EXPECT_EQ(orders().getOrderInfo(o.seq), booked.record) << c.what;
    }
    EXPECT_EQ(orders().getOrderInfo(102)->insertTime, -1);
    EXPECT_EQ(orders().getOrderInfo(103)->insertTime, -1);
    EXPECT_EQ(orders().getOrderInfo(106)->getLiveVolume(), 0) << "no negative live volume";
    EXPECT_EQ(orders().getOrderInfo(107)->getExchangeID(), "SHFE");
}

TEST_F(OrderInfosTest, VolumesNearInt32MaxDoNotOverflow) {
    auto booked = orders().onRtnOrder(orderReport({.status = '1', .volume = INT_MAX, .traded = 1}));
    EXPECT_EQ(booked.frozenChange, INT_MAX - 1);
    booked = orders().onRtnOrder(orderReport({.status = '5', .volume = INT_MAX, .traded = 1}));
    EXPECT_EQ(booked.frozenChange, -(INT_MAX - 1));
}

}  // namespace
