// Trade records: booked once per (exchange, trade id), natural dates of night
// fills, totals that decide the close-today part, lazy commission at the
// account's rates, close profit by trade and by date, premium sums, the
// combination kinds, forced closes counted as closes, and bad reports.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Halvane/AudioPlayer.h"
#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Position/CombTradedInfo.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"

using namespace books;

namespace {

class TradedInfosTest : public BooksTest {
protected:
    TradedInfos& trades() { return suit().trades(); }
    // Books a fill and adds it to the totals, as the live path does.
    TradedInfoPtr book(const Trade& t) {
        TradedInfoPtr rec = trades().onTrade(tradeReport(t), nullptr);
        if (rec) {
            std::unique_lock lock(trades().lock());
            trades().onTotalTradedUnsafe(rec);
        }
        return rec;
    }
    std::wstring text(const TradedInfoPtr& t, int column) {
        ItemTextColor cell;
        return cell.set(t->getValue(column));
    }
};

TEST_F(TradedInfosTest, SameTradeIdBooksOncePerExchange) {
    ASSERT_TRUE(book({.id = "       1"}));
    EXPECT_FALSE(book({.id = "       1"})) << "a repeated report is ignored";
    // Trade ids are unique per exchange only: DCE's trade 1 is another fill.
    auto dce = book({.id = "       1", .code = "m2409", .exchange = "DCE"});
    ASSERT_TRUE(dce);
    EXPECT_EQ(trades().size(), 2u);
    EXPECT_EQ(trades().getTradedInfo("       1", "DCE"), dce);
    EXPECT_EQ(trades().getTradedInfo("       1", "SHFE")->code, rb);
    EXPECT_TRUE(trades().getTradedInfo("       1"));
    EXPECT_FALSE(trades().getTradedInfo("       2"));
    auto open = std::dynamic_pointer_cast<OpenInstrumentTradedInfo>(trades().getTotal(TradeRecordTotalKey(tradeReport({}))));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->openVolume, 1) << "the repeat added nothing";
}

// A trade id that fills its field without a terminator is stored cut at 20
// characters; the repeat must still find that record.
TEST_F(TradedInfosTest, AnIdFillingItsWholeFieldBooksOnce) {
    auto rec = tradeReport({});
    std::memset(rec.TradeID, '7', sizeof rec.TradeID);
    ASSERT_TRUE(trades().onTrade(rec, nullptr));
    EXPECT_FALSE(trades().onTrade(rec, nullptr));
    EXPECT_EQ(trades().size(), 1u);
}

// Fills mostly come newest last and are placed without a search; those that
// come out of id or time order must still be found, once, and listed in time.
TEST_F(TradedInfosTest, FillsOutOfOrderAreFoundOnceAndListedByTime) {
    const Trade day[] = {{.id = "       5", .time = "09:35:00"}, {.id = "       2", .time = "09:32:00"},
                         {.id = "       9", .time = "09:31:00"}, {.id = "       7", .time = "09:37:00"},
                         {.id = "       1", .time = "09:39:00"}};
    for (const Trade& t : day) ASSERT_TRUE(book(t)) << t.id;
    for (const Trade& t : day) EXPECT_FALSE(book(t)) << t.id << " repeated";
    EXPECT_EQ(trades().size(), 5u);
    for (const Trade& t : day) ASSERT_TRUE(trades().getTradedInfo(t.id)) << t.id;
    EXPECT_FALSE(trades().getTradedInfo("       8"));
    EXPECT_FALSE(trades().getTradedInfo("      10"));
    const char* newestFirst[] = {"       1", "       7", "       5", "       2", "       9"};
    for (size_t i = 0; i < std::size(newestFirst); ++i)
        EXPECT_STREQ(trades().getTradedInfoByIndex(i)->tradeID.c_str(), newestFirst[i]) << i;
}

TEST_F(TradedInfosTest, TradeSoundOnceTheAccountIsReadyAndOncePerFill) {
    AudioPlayer& player = AudioPlayer::getInstance();
    book({.id = "1"});
    EXPECT_TRUE(player.queued().empty()) << "a start-up answer plays none";
    suit().setGenerated(true);
    book({.id = "2"});
    EXPECT_EQ(player.queued(), std::vector<int32_t>{4});
    suit().orders().onRtnOrder(orderReport({.seq = 5}));
    book({.id = "2"});
    // A second request of slot 4 would have moved it behind the order's 0.
    EXPECT_EQ(player.queued(), (std::vector<int32_t>{4, 0})) << "a repeated fill plays none";
}

TEST_F(TradedInfosTest, NightFillsDateBackToTheirNaturalDay) {
    struct Case {
        const char* time;
        int32_t naturalDate;
        int32_t tradeTime;
        uint64_t asserts;
    } cases[] = {
        {"21:05:00", 20240611, 210500, 0},
        {"09:05:00", 20240612, 90500, 0},
        {"", 20240612, -1, 1},
        {"25:61:00", 20240612, -1, 1},
    };
    int id = 0;
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        auto t = book({.id = std::to_string(++id).c_str(), .time = c.time});
        ASSERT_TRUE(t) << c.time;
        EXPECT_EQ(t->naturalDate, c.naturalDate) << c.time;
        EXPECT_EQ(t->tradeTime, c.tradeTime) << c.time;
        EXPECT_EQ(asserts.delta(), c.asserts) << c.time;
    }
    // Newest first: the day fill of the 12th, then the night fill of the 11th.
    auto byTime = trades().getTradedInfos(TradedInfos::kAll);
    EXPECT_EQ(byTime.front()->tradeTime, 90500);
    EXPECT_EQ(byTime.back()->naturalDate, 20240611);
}

// Where the exchange does not keep today and history apart (DCE), a close of
// 5 after 3 opened today pays close-today on 3 and close on 2; where it does
// (SHFE), only a close-today order pays the close-today rate.
TEST_F(TradedInfosTest, CloseTodayPartDecidesTheCommission) {
    addRates(m09);
    addRates(rb);
    book({.id = "1", .code = "m2409", .volume = 3, .exchange = "DCE"});
    auto dceClose = book({.id = "2", .code = "m2409", .direction = '1', .offset = '1', .volume = 5, .exchange = "DCE"});
    auto dce = std::dynamic_pointer_cast<TradedInfoClose>(dceClose);
    ASSERT_TRUE(dce);
    EXPECT_EQ(dce->todayClosed, 3);
    EXPECT_DOUBLE_EQ(dce->getCommission(), 2 * 2 + 3 * 3);

    book({.id = "3", .volume = 3});
    auto today = std::dynamic_pointer_cast<TradedInfoClose>(book({.id = "4", .direction = '1', .offset = '3', .volume = 2}));
    auto yesterday = std::dynamic_pointer_cast<TradedInfoClose>(book({.id = "5", .direction = '1', .offset = '4', .volume = 1}));
    EXPECT_EQ(today->todayClosed, 2);
    EXPECT_EQ(yesterday->todayClosed, 0);
    EXPECT_DOUBLE_EQ(today->getCommission(), 2 * 3);
    EXPECT_DOUBLE_EQ(yesterday->getCommission(), 1 * 2);
    auto open = std::dynamic_pointer_cast<OpenInstrumentTradedInfo>(trades().getTotal(TradeRecordTotalKey(tradeReport({}))));
    EXPECT_EQ(open->todayOpenLeft, 1);
    EXPECT_EQ(open->closedVolume, 3);
}

// "..." while the account has no rate; the next read after the rate arrives
// shows the amount.
TEST_F(TradedInfosTest, CommissionIsNotYetKnownUntilTheRateArrives) {
    auto t = book({.volume = 2});
    EXPECT_EQ(text(t, 182), L"...");
    EXPECT_EQ(text(t, 182), L"...");
    addRates(rb);
    EXPECT_EQ(text(t, 182), L"2");
}

TEST_F(TradedInfosTest, CloseProfitByTradeAndByDate) {
    auto close = std::dynamic_pointer_cast<TradedInfoClose>(
        book({.id = "9", .direction = '1', .offset = '1', .volume = 4, .price = 105}));
    EXPECT_EQ(close->getCloseProfitByTrade(), INVALID_VALUE) << "no match yet";
    close->addOpenInfo(kDay, TradeID_t("1"), 100, 100, 1);
    close->addOpenInfo(20240611, TradeID_t("2"), 104, 101, 3);
    EXPECT_DOUBLE_EQ(close->getCloseProfitByTrade(), (105 - 103) * 4 * 10);
    // By date: today's lots at their open price, older ones at the settlement price.
    EXPECT_DOUBLE_EQ(close->getCloseProfitByDate(), (105 * 4 - (100 + 3 * 101)) * 10);
    EXPECT_EQ(close->todayMatched, 1);
    EXPECT_EQ(close->historyMatched, 3);
    EXPECT_DOUBLE_EQ(trades().calcMoney().first, (105 * 4 - (100 + 3 * 101)) * 10);
}

TEST_F(TradedInfosTest, OptionPremiumAndKindLists) {
    book({.id = "1", .code = "m2409-C-3000", .volume = 2, .price = 100, .exchange = "DCE"});
    book({.id = "2"});
    book({.id = "3", .code = "zz9999"});
    EXPECT_DOUBLE_EQ(trades().calcMoney().second, -2000);
    vxtest::AssertCounter asserts;
    auto futures = trades().getTradedInfos(TradedInfos::kFutures);
    ASSERT_EQ(futures.size(), 1u) << "no options, no unknown instruments";
    EXPECT_EQ(futures[0]->code, rb);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(trades().getTradedInfos(TradedInfos::kOptions).size(), 1u);
}

// A forced close keeps its flag '2' on the record but pays and profits as a
// close, and takes its close-today part from the totals.
TEST_F(TradedInfosTest, ForcedCloseCountsAsClose) {
    addRates(m09);
    book({.id = "1", .code = "m2409", .volume = 3, .price = 3000, .exchange = "DCE"});
    for (char flag : {'2', '5', '6'}) {
        auto t = std::dynamic_pointer_cast<TradedInfoClose>(book({.id = flag == '2' ? "2" : flag == '5' ? "3" : "4",
                                                                  .code = "m2409", .direction = '1', .offset = flag,
                                                                  .price = 3010, .exchange = "DCE"}));
        ASSERT_TRUE(t) << flag;
        EXPECT_EQ(t->getValue(118).getByte(), static_cast<uint8_t>(flag));
        EXPECT_EQ(t->todayClosed, 1) << flag;
        EXPECT_DOUBLE_EQ(t->getCommission(), 3) << flag;
        t->addOpenInfo(kDay, TradeID_t("1"), 3000, 3000, 1);
        EXPECT_DOUBLE_EQ(t->getCloseProfitByTrade(), 100) << flag;
    }
}

TEST_F(TradedInfosTest, CombinationFillWithoutItsOrderIsNotPaired) {
    vxtest::AssertCounter asserts;
    auto t = trades().onTrade(tradeReport({.code = "m2409", .exchange = "DCE", .type = '4'}), nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
    auto comb = std::dynamic_pointer_cast<TradedInfoCombination>(t);
    ASSERT_TRUE(comb);
    EXPECT_EQ(comb->getLegIndex(), -1);
    EXPECT_FALSE(comb->getCombCodeKey());
    EXPECT_FALSE(comb->isPriceReady());
    // A combination kind built on an order whose code has no '&'.
    auto plain = suit().orders().onRtnOrder(orderReport({.seq = 2, .code = "m2409", .exchange = "DCE"})).record;
    vxtest::AssertCounter more;
    EXPECT_TRUE(trades().onTrade(tradeReport({.id = "2", .code = "m2409", .exchange = "DCE", .seq = 2, .type = '4'}), plain));
    EXPECT_EQ(more.delta(), 1u);
}

TEST_F(TradedInfosTest, BadFillsAreRecordedOnceAndBooked) {
    struct Case {
        const char* what;
        Trade trade;
    } cases[] = {
        {"non-digit trade id", {.id = "  12a"}},
        {"negative price", {.id = "2", .price = -1}},
        {"NaN price", {.id = "3", .price = std::numeric_limits<double>::quiet_NaN()}},
        {"exchange with a blank", {.id = "4", .exchange = "SHFE "}},
        {"volume 0", {.id = "5", .volume = 0}},
    };
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        auto t = trades().onTrade(tradeReport(c.trade), nullptr);
        EXPECT_EQ(asserts.delta(), 1u) << c.what;
        ASSERT_TRUE(t) << c.what;
        EXPECT_EQ(trades().getTradedInfo(c.trade.id), t) << c.what;
    }
    EXPECT_EQ(trades().getTradedInfo("4")->exchangeId, "SHFE");
}

TEST_F(TradedInfosTest, TotalsNearInt32MaxAreClampedNotWrapped) {
    book({.id = "1", .volume = INT_MAX - 1});
    vxtest::AssertCounter asserts;
    book({.id = "2", .volume = INT_MAX - 1});
    EXPECT_EQ(asserts.delta(), 2u) << "open volume and today-open left each recorded";
    auto open = std::dynamic_pointer_cast<OpenInstrumentTradedInfo>(trades().getTotal(TradeRecordTotalKey(tradeReport({}))));
    EXPECT_EQ(open->openVolume, INT_MAX);
}

// A fill booked before its order record finds it by order key later, and names
// its account by the account's own display name.
TEST_F(TradedInfosTest, OrderRecordAndAccountAreFoundLater) {
    auto t = book({.seq = 9});
    EXPECT_FALSE(t->getOrderInfo());
    auto order = suit().orders().onRtnOrder(orderReport({.seq = 9})).record;
    EXPECT_EQ(t->getOrderInfo(), order);
    EXPECT_STREQ(t->getValue(8103).getWText(), L"u1");
}

// The replay walks the fills oldest first with their order records.
TEST_F(TradedInfosTest, ReplayAppliesFillsOldestFirst) {
    auto order = suit().orders().onRtnOrder(orderReport({.seq = 7})).record;
    trades().onTrade(tradeReport({.id = "2", .time = "10:00:00", .seq = 7}), nullptr);
    trades().onTrade(tradeReport({.id = "1", .time = "21:00:00", .seq = 7}), nullptr);
    std::vector<std::string> seen;
    trades().replayUnsafe(suit().orders(), [&](const TradedInfoPtr& t, const OrderInfoPtr& o) {
        seen.push_back(t->tradeID.c_str());
        EXPECT_EQ(o, order);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
    auto open = std::dynamic_pointer_cast<OpenInstrumentTradedInfo>(trades().getTotal(TradeRecordTotalKey(tradeReport({}))));
    EXPECT_EQ(open->openVolume, 2);
}

}  // namespace
