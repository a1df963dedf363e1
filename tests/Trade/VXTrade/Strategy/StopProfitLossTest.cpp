// Stop-profit/stop-loss watchers without a broker: the eight quote triggers
// over both directions and both watched prices, trailing, the fit of the
// entries to the position, the stored form and what it refuses, and a line
// that fires with no lots to close. Closing against the simulated broker is
// StopProfitLossSimTest's. A start under limits that no longer reach a
// line keeps it and says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Logs/Logs.h"
#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/Strategy/StopProfitLossTrigger.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

using namespace books;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Quote {
    double last = INVALID_VALUE;
    double volume = 0;
    double bid = INVALID_VALUE;
    double ask = INVALID_VALUE;
};

class StopProfitLossTest : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        c09 = addInstrument("c2409", "DCE", 10, CT_FUTURE, 0, [](CodeInfo& i) { i.priceTick = 1; });
        infos().onCTPCodesUpdated(kDay, std::make_shared<TradeCodeInfos>(), {});
    }

    // The start-up answers: `records` are the positions held.
    void hold(std::initializer_list<CThostFtdcInvestorPositionDetailField> records) {
        for (const auto& r : records) suit().onRspQryDetailPosition(&r, false);
        suit().onRspQryDetailPosition(nullptr, true);
        std::lock_guard lock(suit().mutex());
        suit().setQueriesDoneUnsafe(true);
        suit().doGenerateUnsafe();
    }
    static CThostFtdcInvestorPositionDetailField held(const char* code, char direction, int volume, const char* id) {
        return detailReport({.code = code, .direction = direction, .volume = volume, .id = id, .exchange = "DCE"});
    }

    StopProfitLossRef watcher(char direction, const CodeKey& key = {}) {
        return std::make_shared<StopProfitLoss>(
            AccKey(account->getAccountID()),
            PosKey(key ? key : c09, static_cast<DirectionType>(direction), HedgeType::Speculation));
    }
    static StopProfitLossInfoRef entry(const StopProfitLossRef& spl, uint32_t volume, double profit, double loss,
                                       uint32_t floatStep = 0) {
        auto e = spl->addInfo(volume);
        e->profit.price = profit;
        e->loss.price = loss;
        e->loss.floatStep = floatStep;
        return e;
    }
    QuoteDataPtr quote(const Quote& q, const CodeKey& key = {}) const {
        auto d = std::make_shared<QuoteData>(QS_CTP_MD);
        d->codeKey = key ? key : c09;
        d->tradingDay = kDay;
        d->lastPrice = q.last;
        d->volume = q.volume;
        d->askBid[0] = {1, 1, q.bid, q.ask};
        return d;
    }
    // Records of the user log added since `mark` with that type.
    static std::vector<std::wstring> texts(int32_t type, const Logs::LogMsgPtr& mark) {
        std::vector<std::wstring> out;
        auto& file = Logs::getInstance().ordinary();
        for (size_t i = 0; i < file.size(); ++i) {
            Logs::LogMsgPtr r = file.at(i);
            if (!r || (mark && r == mark)) break;
            if (r->type == type) out.insert(out.begin(), r->text);
        }
        return out;
    }
    static Logs::LogMsgPtr logMark() { return Logs::getInstance().ordinary().at(0); }

    // Instruments whose tick is no usable tick: 0, absent, NaN, below 0.
    struct UnusableTicks {
        CodeKey zero, absent, nan, negative;
    };
    UnusableTicks unusableTicks() {
        const auto withTick = [this](const char* code, double tick) {
            return addInstrument(code, "DCE", 10, CT_FUTURE, 0, [tick](CodeInfo& i) { i.priceTick = tick; });
        };
        return {withTick("c2501", 0), withTick("c2503", INVALID_VALUE), withTick("c2505", kNaN), withTick("c2507", -1)};
    }

    CodeKey c09;
};

// Each trigger watches its own price on its own side; a last-price trigger
// counts only snapshots with a new trade, and a repeat count needs that many
// qualifying snapshots in a row.
TEST_F(StopProfitLossTest, TriggersFireOnTheirPriceAndSide) {
    struct Case {
        const char* name;
        char direction;
        uint8_t priceType;
        bool stopLoss;
        uint32_t times;
        double line;
        std::vector<Quote> quotes;
        int firesAt;  // index of the snapshot that fires; -1 none
    };
    const Case cases[] = {
        {"long profit last: a snapshot without a trade neither counts nor resets", '0', 5, false, 2, 3620,
         {{3620, 10}, {3600, 10}, {3621, 11}}, 2},
        {"long profit last: a traded snapshot below resets", '0', 5, false, 2, 3620,
         {{3620, 10}, {3619, 11}, {3620, 12}, {3625, 13}}, 3},
        {"long profit last: at the line exactly", '0', 5, false, 1, 3620, {{3619, 1}, {3620, 2}}, 1},
        {"short profit last", '1', 5, false, 1, 3580, {{3581, 1}, {3580, 2}}, 1},
        {"long profit on the bid, not the last", '0', 2, false, 1, 3620,
         {{3630, 1, 3619, 3631}, {3600, 1, 3620, 3621}}, 1},
        {"short profit on the ask", '1', 2, false, 1, 3580, {{3570, 1, 3570, 3581}, {3590, 1, 3579, 3580}}, 1},
        {"long loss on the bid", '0', 2, true, 1, 3580, {{3570, 1, 3581, 3582}, {3590, 1, 3580, 3591}}, 1},
        {"short loss on the ask", '1', 2, true, 1, 3620, {{3630, 1, 3618, 3619}, {3600, 1, 3599, 3620}}, 1},
        {"long loss last: only with a new trade", '0', 5, true, 1, 3580, {{3590, 5}, {3580, 5}, {3579, 6}}, 2},
        {"short loss last", '1', 5, true, 1, 3620, {{3600, 1}, {3621, 2}}, 1},
        {"long loss twice in a row; a snapshot inside resets", '0', 2, true, 2, 3580,
         {{0, 0, 3580}, {0, 0, 3590}, {0, 0, 3579}, {0, 0, 3578}}, 3},
        {"NaN and absent prices neither count nor fire", '0', 5, false, 1, 3620,
         {{kNaN, 1}, {INVALID_VALUE, 2}, {-std::numeric_limits<double>::min(), 3}, {3620, 4}}, 3},
        {"a volume that falls back counts nothing", '0', 5, false, 1, 3620, {{3600, 10}, {3625, 9}, {3625, 11}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::AssertCounter asserts;
        auto spl = watcher(c.direction);
        spl->settings.profitTimes = spl->settings.lossTimes = c.times;
        auto e = c.stopLoss ? entry(spl, 1, INVALID_VALUE, c.line) : entry(spl, 1, c.line, INVALID_VALUE);
        auto trigger = c.stopLoss ? spl->newLossTrigger(c.priceType, e) : spl->newProfitTrigger(c.priceType, e);
        ASSERT_TRUE(trigger);
        int fired = -1;
        for (size_t i = 0; i < c.quotes.size() && fired < 0; ++i)
            if (trigger->isNewData(quote(c.quotes[i]))) fired = static_cast<int>(i);
        EXPECT_EQ(fired, c.firesAt);
        // Only the volume that fell back is a broken promise of the feed.
        EXPECT_EQ(asserts.delta(), std::string(c.name).find("falls back") != std::string::npos ? 1u : 0u);
    }
}

// A price type other than 2 and 5 builds no trigger: the line stays unarmed.
TEST_F(StopProfitLossTest, OtherTriggerPriceTypesBuildNoTrigger) {
    auto spl = watcher('0');
    auto e = entry(spl, 1, 3620, 3580);
    for (uint8_t type : {0, 1, 3, 4, 6}) {
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(spl->newProfitTrigger(type, e)) << int(type);
        EXPECT_FALSE(spl->newLossTrigger(type, e)) << int(type);
        EXPECT_EQ(asserts.delta(), 2u);
    }
}

// A trailing stop-loss moves in whole float steps of the favourable move
// counted from the first price its trigger saw, never back; without a
// usable tick it does not move at all.
TEST_F(StopProfitLossTest, TrailingMovesInWholeStepsOnly) {
    const auto [noTick, absentTick, nanTick, negativeTick] = unusableTicks();
    struct Case {
        const char* name;
        char direction;
        CodeKey key;
        uint32_t floatStep;
        double stop;
        std::vector<std::pair<double, double>> lastAndStop;  // the stop after each snapshot
    };
    const Case cases[] = {
        {"long", '0', c09, 5, 3580,
         {{3600, 3580}, {3604, 3580}, {3605, 3585}, {3612, 3590}, {3611, 3590}, {3614, 3590}, {3615, 3595}}},
        {"short", '1', c09, 5, 3620, {{3600, 3620}, {3596, 3620}, {3595, 3615}, {3588, 3610}, {3601, 3610}}},
        {"float step 0", '0', c09, 0, 3580, {{3600, 3580}, {3650, 3580}}},
        {"tick 0", '0', noTick, 5, 3580, {{3600, 3580}, {3650, 3580}}},
        {"tick absent", '0', absentTick, 5, 3580, {{3600, 3580}, {3650, 3580}}},
        {"tick NaN", '0', nanTick, 5, 3580, {{3600, 3580}, {3650, 3580}}},
        {"tick below 0", '1', negativeTick, 5, 3620, {{3600, 3620}, {3550, 3620}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto spl = watcher(c.direction, c.key);
        auto e = entry(spl, 1, INVALID_VALUE, c.stop, c.floatStep);
        auto trigger = spl->newLossTrigger(5, e);
        ASSERT_TRUE(trigger);
        double volume = 0;
        for (const auto& [last, stop] : c.lastAndStop) {
            EXPECT_FALSE(trigger->isNewData(quote({last, ++volume}, c.key))) << last;
            EXPECT_EQ(e->loss.price, stop) << last;
        }
    }
}

// The trail itself: F = 5 moves on 10, holds on 14, moves on 15; a count
// below what was applied is a broken promise and moves nothing.
TEST_F(StopProfitLossTest, StopLossLineCountsWholeSteps) {
    StopLossInfo line('0');
    line.price = 3580;
    line.floatStep = 5;
    struct Step {
        uint32_t ticks;
        bool moves;
        double price;
    };
    for (const Step& s : {Step{12, true, 3590}, Step{14, false, 3590}, Step{15, true, 3595}, Step{4, false, 3595}}) {
        vxtest::AssertCounter asserts;
        EXPECT_EQ(line.onFloatPrice(s.ticks, 1), s.moves) << s.ticks;
        EXPECT_EQ(line.price, s.price) << s.ticks;
        EXPECT_EQ(asserts.delta(), s.ticks == 4 ? 1u : 0u) << s.ticks;
    }
    StopLossInfo shortLine('1');
    shortLine.price = 3620;
    shortLine.floatStep = 2;
    EXPECT_TRUE(shortLine.onFloatPrice(5, 0.5));
    EXPECT_EQ(shortLine.price, 3618);
}

// The entries are cut to the position's available lots, nearest line to
// the market first: the quote's latest price, else the midpoint of the
// best two lines (where the stop-loss entry goes first).
TEST_F(StopProfitLossTest, ShrinkTakesTheEntryNearestTheMarketFirst) {
    struct Line {
        uint32_t volume;
        double profit;
        double loss;
    };
    struct Case {
        const char* name;
        const char* code;
        char direction;
        int available;
        double market;  // INVALID_VALUE: no quote
        std::vector<Line> entries;
        std::vector<Line> left;
    };
    const Case cases[] = {
        {"long at 3615: 3620 is nearest, then the next is cut", "c2410", '0', 1, 3615,
         {{2, 3620, 3580}, {3, 3650, INVALID_VALUE}}, {{1, 3650, INVALID_VALUE}}},
        {"no quote: the stop-loss entry first", "c2411", '0', 2, INVALID_VALUE,
         {{2, 3620, INVALID_VALUE}, {2, INVALID_VALUE, 3580}}, {{2, 3620, INVALID_VALUE}}},
        {"long near the stop-loss", "c2412", '0', 2, 3585,
         {{2, 3620, INVALID_VALUE}, {2, INVALID_VALUE, 3580}}, {{2, 3620, INVALID_VALUE}}},
        {"short near the stop-profit", "c2501", '1', 2, 3590,
         {{2, 3580, INVALID_VALUE}, {2, INVALID_VALUE, 3620}}, {{2, INVALID_VALUE, 3620}}},
        {"enough lots: nothing cut", "c2503", '0', 4, 3600, {{2, 3620, 3580}, {2, 3650, 3550}},
         {{2, 3620, 3580}, {2, 3650, 3550}}},
        {"no position: everything priced goes", "c2505", '0', 0, 3600, {{2, 3620, 3580}}, {}},
    };
    std::vector<CThostFtdcInvestorPositionDetailField> holdings;
    std::vector<CodeKey> keys;
    for (const Case& c : cases) {
        keys.push_back(addInstrument(c.code, "DCE", 10, CT_FUTURE, 0, [](CodeInfo& i) { i.priceTick = 1; }));
        if (c.market != INVALID_VALUE) setQuote(keys.back(), c.market);
        if (c.available > 0) holdings.push_back(held(c.code, c.direction, c.available, c.code));
    }
    for (const auto& h : holdings) suit().onRspQryDetailPosition(&h, false);
    hold({});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        auto spl = watcher(c.direction, keys[i]);
        uint32_t watched = 0;
        for (const Line& l : c.entries) {
            entry(spl, l.volume, l.profit, l.loss);
            watched += l.volume;
        }
        const Logs::LogMsgPtr mark = logMark();
        EXPECT_EQ(spl->shrinkVolume(kLogStopProfitLossCloseCut, *account),
                  watched > static_cast<uint32_t>(c.available));
        const auto left = spl->getEntries();
        ASSERT_EQ(left.size(), c.left.size());
        for (size_t j = 0; j < left.size(); ++j) {
            EXPECT_EQ(left[j]->volume, c.left[j].volume);
            EXPECT_EQ(left[j]->profit.price, c.left[j].profit);
            EXPECT_EQ(left[j]->loss.price, c.left[j].loss);
        }
        const auto cut = texts(kLogStopProfitLossCloseCut, mark);
        if (watched > static_cast<uint32_t>(c.available)) {
            ASSERT_EQ(cut.size(), 1u);
            EXPECT_EQ(cut[0], fmt::format(L"调整[{}]止损止盈数量：-{}", spl->keyText(), watched - c.available));
        } else {
            EXPECT_TRUE(cut.empty());
        }
    }
}

// The stored form comes back whole: entries, settings, the moved stop and
// the entries' validity; the trading day is not stored.
TEST_F(StopProfitLossTest, StoredFormRoundTrips) {
    auto spl = watcher('1');
    spl->settings = {2, 2, 3, 5, 4, 6};
    auto e = entry(spl, 3, 3580, 3620, 5);
    e->profit.closePriceType = 3;
    e->tradingDay = kDay;
    entry(spl, 1, INVALID_VALUE, 3630);
    JDocMut doc;
    doc.create();
    spl->save(doc);
    const std::string text = JsonText(doc).text();
    for (const char* order : {"\"r\"", "\"pok\"", "\"spl0\"", "\"spl1\"", "\"rp0\""}) EXPECT_NE(text.find(order), std::string::npos) << order;
    EXPECT_LT(text.find("\"pli0\""), text.find("\"pli1\""));
    EXPECT_LT(text.find("\"pli4\""), text.find("\"pli2\""));
    EXPECT_LT(text.find("\"spi1\""), text.find("\"sli0\""));

    JDoc back(text.data(), text.size());
    auto loaded = StopProfitLoss::fromStored(AccKey(account->getAccountID()), back.root());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(PosKey::compare(*loaded, *spl), 0);
    EXPECT_EQ(loaded->settings.profitTimes, 2u);
    EXPECT_EQ(loaded->settings.lossPriceType, 5);
    EXPECT_EQ(loaded->settings.overTicksShort, 4u);
    EXPECT_EQ(loaded->settings.overTicksLong, 6u);
    const auto entries = loaded->getEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->volume, 3u);
    EXPECT_EQ(entries[0]->profit.price, 3580);
    EXPECT_EQ(entries[0]->profit.closePriceType, 3);
    EXPECT_EQ(entries[0]->loss.floatStep, 5u);
    EXPECT_EQ(entries[0]->tradingDay, 0u);
    EXPECT_EQ(entries[0]->validity, 1);
    EXPECT_FALSE(isValidSPLPrice(entries[1]->profit.price));
    EXPECT_TRUE(loaded->isDeleted());
    // A short position's trail lowers the loaded line.
    EXPECT_TRUE(entries[0]->loss.onFloatPrice(5, 1));
    EXPECT_EQ(entries[0]->loss.price, 3615);
}

// Stored rows the program did not write as it writes them: no position is
// refused; a broken member takes its default.
TEST_F(StopProfitLossTest, StoredRowsWithBrokenMembers) {
    struct Case {
        const char* name;
        const char* json;
        bool refused;
        size_t entries;
        uint8_t profitPriceType;
        double profitPrice;
        uint8_t closeType;
        uint8_t validity;
    };
    const Case cases[] = {
        {"no pok", R"({"r":1,"a":"c2409","spl0":[]})", true, 0, 0, 0, 0, 0},
        {"no instrument", R"({"r":1,"pok":[48,49],"spl0":[]})", true, 0, 0, 0, 0, 0},
        {"a direction of no position", R"({"r":1,"a":"c2409","pok":[50,49]})", true, 0, 0, 0, 0, 0},
        {"trigger price type 3", R"({"r":1,"a":"c2409","pok":[48,49],"spl1":[1,3,1,5,0,0]})", false, 0, 5, 0, 0, 0},
        {"entries not an array", R"({"r":1,"a":"c2409","pok":[48,49],"spl0":{}})", false, 0, 5, 0, 0, 0},
        {"missing line members", R"({"r":1,"a":"c2409","pok":[48,49],"spl0":[{"pli0":2}]})", false, 1, 5, 0, 2, 0},
        {"mistyped members", R"({"r":1,"a":"c2409","pok":[48,49],"spl0":[{"pli0":-2,"pli4":7,"pli2":{"spi0":"x","spi1":-1}}]})",
         false, 1, 5, 0, 2, 0},
        {"an entry that is no object", R"({"r":1,"a":"c2409","pok":[48,49],"spl0":[3]})", false, 0, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.json;
        JDoc doc(text.data(), text.size());
        auto spl = StopProfitLoss::fromStored(AccKey(1), doc.root());
        ASSERT_EQ(!spl, c.refused);
        if (!spl) continue;
        EXPECT_EQ(spl->settings.profitPriceType, c.profitPriceType);
        const auto entries = spl->getEntries();
        ASSERT_EQ(entries.size(), c.entries);
        if (entries.empty()) continue;
        EXPECT_EQ(entries[0]->profit.price, c.profitPrice);
        EXPECT_EQ(entries[0]->profit.closePriceType, c.closeType);
        EXPECT_EQ(entries[0]->validity, c.validity);
    }
}

// Fills that give no entry: a fill price that is no price, an instrument
// without record, offsets in ticks without a usable tick; offsets of 0
// give an entry without lines.
TEST_F(StopProfitLossTest, FillsThatGiveNoEntry) {
    const auto [noTick, absentTick, nanTick, negativeTick] = unusableTicks();
    const CodeKey unknown = infos().getTradeCodeKey(std::string_view("zz9999"));
    OrderSPLInfo params;
    params.relative = true;
    params.stopProfit = 20;
    params.stopLoss = 20;
    struct Case {
        const char* name;
        CodeKey key;
        double fill;
        bool entry;
    };
    const Case cases[] = {
        {"NaN fill", c09, kNaN, false},           {"absent fill", c09, INVALID_VALUE, false},
        {"smallest normal fill", c09, std::numeric_limits<double>::min(), false},
        {"no record", unknown, 3600, false},      {"tick 0", noTick, 3600, false},
        {"tick absent", absentTick, 3600, false}, {"tick NaN", nanTick, 3600, false},
        {"tick below 0", negativeTick, 3600, false},
        {"a good fill", c09, 3600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto spl = std::make_shared<StopProfitLoss>(AccKey(1), PosKey(c.key, DirectionType::Buy, HedgeType::Speculation),
                                                    params, 2, c.fill);
        EXPECT_EQ(spl->entryCount(), c.entry ? 1u : 0u);
    }
    auto longSpl = std::make_shared<StopProfitLoss>(AccKey(1), PosKey(c09, DirectionType::Buy, HedgeType::Speculation),
                                                    params, 2, 3600);
    auto shortSpl = std::make_shared<StopProfitLoss>(
        AccKey(1), PosKey(c09, DirectionType::Sell, HedgeType::Speculation), params, 2, 3600);
    EXPECT_EQ(longSpl->getEntries()[0]->profit.price, 3620);
    EXPECT_EQ(longSpl->getEntries()[0]->loss.price, 3580);
    EXPECT_EQ(shortSpl->getEntries()[0]->profit.price, 3580);
    EXPECT_EQ(shortSpl->getEntries()[0]->loss.price, 3620);
    params.stopProfit = 0;
    auto noProfit = std::make_shared<StopProfitLoss>(AccKey(1), PosKey(c09, DirectionType::Buy, HedgeType::Speculation),
                                                     params, 2, 3600);
    EXPECT_FALSE(isValidSPLPrice(noProfit->getEntries()[0]->profit.price));
}

// The description and the report cells read as the position grid shows them.
TEST_F(StopProfitLossTest, DescriptionAndReportCells) {
    auto spl = watcher('0');
    auto e = entry(spl, 2, 3620, 3580, 5);
    EXPECT_EQ(e->getDescribe(*spl), L"止损(最新价3580元1次浮动:5)止盈(最新价3620元1次)：c2409 买 投机 数量:2 有效期:永久有效 交易日:0");
    wchar_t small[8];
    e->getDescribe(*spl, small, std::size(small));
    EXPECT_EQ(std::wstring(small), L"止损(最新价3");
    entry(spl, 1, 3610, INVALID_VALUE);
    // The nearest stop-profit of a long is the lowest.
    EXPECT_EQ(std::wstring(spl->getValue(StopProfitLoss::kFieldStopProfit).getWText()), L"3610/1");
    EXPECT_EQ(std::wstring(spl->getValue(StopProfitLoss::kFieldStopLoss).getWText()), L"3580/2");
    EXPECT_TRUE(spl->getValue(8033).isEmpty());
    EXPECT_EQ(splPriceText(3580.1234567), L"3580.123457");
    EXPECT_EQ(splPriceText(INVALID_VALUE), L"--");
}

// A line fires while the position has no lots to close: the error record,
// no order, the entry gone and the emptied watcher out of its list.
TEST_F(StopProfitLossTest, FiringWithoutLotsOrdersNothingAndEmptiesTheList) {
    hold({});
    auto spl = watcher('0');
    auto e = entry(spl, 2, 3620, 3580);
    account->stopProfitLosses().loadStored({spl});
    spl->start(kLogStopProfitLossStartPage);
    const Logs::LogMsgPtr mark = logMark();
    // As the registry calls it: the fired trigger leaves the registry itself.
    const int32_t fired = e->loss.triggerID;
    spl->onTriggered(e, fired, false);
    QuoteTriggers::getInstance().delTrigger(fired);
    EXPECT_EQ(spl->entryCount(), 0u);
    EXPECT_EQ(e->state, StopProfitLossInfo::kTriggered);
    EXPECT_EQ(e->profit.triggerID, 0) << "the sibling line is withdrawn";
    EXPECT_EQ(texts(kLogStopProfitLoss, mark), std::vector<std::wstring>{spl->keyText() + L":平仓时可用数量不足"});
    EXPECT_EQ(account->stopProfitLosses().size(), 0u);
    EXPECT_TRUE(spl->isDeleted());
}

// The firing's record is filed after the close's attempt, yet comes before
// that attempt's record and describes the lines as they stood when it fired.
TEST_F(StopProfitLossTest, FiringRecordComesFirstWithTheLinesAsTheyFired) {
    hold({});
    auto spl = watcher('0');
    auto e = entry(spl, 2, 3620, 3580);
    account->stopProfitLosses().loadStored({spl});
    spl->start(kLogStopProfitLossStartPage);
    const std::wstring lines = L"数量:2 " + splPriceText(e->loss.price) + L" / " + std::to_wstring(e->loss.floatStep) +
                               L" / " + splPriceText(e->profit.price);
    const Logs::LogMsgPtr mark = logMark();
    const int32_t fired = e->loss.triggerID;
    spl->onTriggered(e, fired, false);
    QuoteTriggers::getInstance().delTrigger(fired);
    std::vector<int32_t> order;
    auto& file = Logs::getInstance().ordinary();
    for (size_t i = 0; i < file.size(); ++i) {
        const Logs::LogMsgPtr r = file.at(i);
        if (!r || r == mark) break;
        if (r->type == kLogStopProfitLossFired || r->type == kLogStopProfitLoss)
            order.insert(order.begin(), r->type);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{kLogStopProfitLossFired, kLogStopProfitLoss}));
    const std::vector<std::wstring> firedTexts = texts(kLogStopProfitLossFired, mark);
    ASSERT_EQ(firedTexts.size(), 1u);
    EXPECT_TRUE(firedTexts[0].ends_with(lines)) << firedTexts[0];
}

// The user deletes the account: its watcher stops under "删除交易账号" with
// its record, deleted, its lines leave the quote service, and a line that
// fired just before the delete reached it closes nothing.
TEST_F(StopProfitLossTest, ADeletedAccountTakesItsWatchersOutOfService) {
    hold({held("c2409", '0', 2, "1")});
    auto spl = watcher('0');
    auto e = entry(spl, 2, 3620, 3580);
    const size_t before = QuoteTriggers::getInstance().size();
    account->stopProfitLosses().loadStored({spl});
    account->stopProfitLosses().startAll();
    ASSERT_EQ(QuoteTriggers::getInstance().size(), before + 2);
    const int32_t fired = e->loss.triggerID;
    const Logs::LogMsgPtr mark = logMark();
    EXPECT_EQ(AccountMgr::getInstance().delAcc(account), L"");
    EXPECT_TRUE(vxtest::drainPool());
    EXPECT_EQ(QuoteTriggers::getInstance().size(), before);
    EXPECT_FALSE(spl->isRunning());
    EXPECT_TRUE(spl->isDeleted());
    EXPECT_EQ(account->stopProfitLosses().size(), 0u);
    const std::vector<std::wstring> said = texts(kLogUserAccDelete, mark);
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::wstring& t) { return t.rfind(L"关闭止损止盈：", 0) == 0; }),
              1);
    spl->onTriggered(e, fired, false);
    EXPECT_EQ(spl->entryCount(), 1u) << "a stopped watcher drops what fires";
    EXPECT_TRUE(texts(kLogStopProfitLoss, mark).empty());
    EXPECT_EQ(account->orderingCount(), 0u);
}

// Lines of a watcher that is not running are ignored when they fire, and
// armed again by the next start; a stopped watcher's lines are withdrawn.
TEST_F(StopProfitLossTest, StartArmsWhatFiredUnheardAndStopWithdraws) {
    hold({});
    auto spl = watcher('0');
    auto e = entry(spl, 1, 3620, 3580);
    const size_t before = QuoteTriggers::getInstance().size();
    spl->start(kLogStopProfitLossStartPage);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), before + 2);
    spl->stop(kLogStopProfitLossStartPage);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), before);
    EXPECT_EQ(e->profit.triggerID, 0);
    // A line that fired while stopped (id 0: it held at arming) is dropped.
    spl->onTriggered(e, 0, true);
    EXPECT_EQ(spl->entryCount(), 1u);
    spl->start(kLogStopProfitLossStartPage);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), before + 2);
    EXPECT_NE(e->profit.triggerID, 0);
    // An entry the dialog removes takes its lines with it.
    spl->delInfo(e);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), before);
    // So do the entries a fit to the position cuts away (none is held here).
    spl->stop(kLogStopProfitLossStartPage);
    auto cut = entry(spl, 2, 3620, 3580);
    spl->start(kLogStopProfitLossStartPage);
    ASSERT_EQ(QuoteTriggers::getInstance().size(), before + 2);
    EXPECT_TRUE(spl->shrinkVolume(kLogStopProfitLossCloseCut, *account));
    EXPECT_EQ(spl->entryCount(), 0u);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), before);
    EXPECT_EQ(cut->profit.triggerID, 0);
    EXPECT_EQ(cut->loss.triggerID, 0);
    spl->stop(kLogStopProfitLossStartPage);
}

}  // namespace

namespace {

// After a restart the stored rows come back unstarted; the fit at the end
// of the start-up queries drops what was closed meanwhile and cuts the
// rest; the start arms them with the stop a trail had moved. A second row
// of one position is not taken.
TEST_F(StopProfitLossTest, RestoredWatchersAreFittedThenArmedWithTheMovedStop) {
    const CodeKey c10 = addInstrument("c2410", "DCE", 10, CT_FUTURE, 0, [](CodeInfo& i) { i.priceTick = 1; });
    auto stored = [&](const CodeKey& key, uint32_t volume, double stop) {
        auto spl = watcher('0', key);
        entry(spl, volume, INVALID_VALUE, stop, 5)->loss.floatApplied = 10;
        JDocMut doc;
        doc.create();
        spl->save(doc);
        const std::string text = JsonText(doc).text();
        JDoc back(text.data(), text.size());
        return StopProfitLoss::fromStored(AccKey(account->getAccountID()), back.root());
    };
    AccStopProfitLosses& list = account->stopProfitLosses();
    auto kept = stored(c09, 3, 3590);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(list.loadStored({kept, stored(c10, 2, 3590), stored(c09, 9, 3000)}), 2u);
    EXPECT_EQ(list.getSPL(PosKey(c09, DirectionType::Buy, HedgeType::Speculation)), kept) << "the first row stays";
    EXPECT_FALSE(kept->isRunning());
    EXPECT_FALSE(kept->isDeleted());

    // c2410 was closed while the program was away; c2409 holds 2 of 3 lots.
    hold({held("c2409", '0', 2, "1")});
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.getSPL(PosKey(c09, DirectionType::Buy, HedgeType::Speculation)), kept);
    std::vector<StopProfitLossInfoRef> entries = kept->getEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->volume, 2u);

    const size_t armed = QuoteTriggers::getInstance().size();
    list.startAll();
    EXPECT_TRUE(kept->isRunning());
    EXPECT_EQ(QuoteTriggers::getInstance().size(), armed + 1);
    EXPECT_EQ(entries[0]->loss.price, 3590);
    EXPECT_NE(entries[0]->loss.triggerID, 0);
    EXPECT_EQ(asserts.delta(), 0u);
    list.clearAll(kLogUserAccDelete);
    EXPECT_EQ(QuoteTriggers::getInstance().size(), armed);
    EXPECT_TRUE(kept->isDeleted());
}

// A trading-day switch drops the entries dated after the new day and the
// watchers they emptied; stored entries (day 0) and earlier days stay.
TEST_F(StopProfitLossTest, DaySwitchDropsOnlyEntriesOfALaterDay) {
    auto spl = watcher('0');
    entry(spl, 1, 3620, INVALID_VALUE)->tradingDay = kDay + 1;
    entry(spl, 1, 3620, INVALID_VALUE)->tradingDay = kDay;
    entry(spl, 1, 3620, INVALID_VALUE);
    auto later = watcher('1');
    entry(later, 1, 3580, INVALID_VALUE)->tradingDay = kDay + 1;
    account->stopProfitLosses().loadStored({spl, later});
    account->stopProfitLosses().onNewTradingDay();
    EXPECT_EQ(spl->entryCount(), 2u);
    EXPECT_EQ(account->stopProfitLosses().size(), 1u);
    EXPECT_TRUE(later->isDeleted());
}

// Stored lines meet a new day's limits at the start after a restart. A line
// past the limit on its far side cannot fire today: it stays armed (a later
// day may reach it) and a record names it; lines the day can reach say
// nothing.
TEST_F(StopProfitLossTest, ALinePastTheDaysFarLimitStaysArmedAndIsNamed) {
    hold({});
    struct Case {
        const char* name;
        char direction;
        double upper, lower;
        const wchar_t* said;  // the record's tail; none when empty
    };
    // Long: profit 3620, loss 3580; short: profit 3580, loss 3620.
    const Case cases[] = {
        {"inside the limits", '0', 3800, 3200, L""},
        {"on the limits", '0', 3620, 3580, L""},
        {"a long's stop-loss under the lower limit", '0', 3800, 3590, L"止损价3580低于跌停价3590，今日无法触发，仍保留 数量:2"},
        {"a long's stop-profit over the upper limit", '0', 3610, 3200, L"止盈价3620高于涨停价3610，今日无法触发，仍保留 数量:2"},
        {"a short's stop-loss over the upper limit", '1', 3610, 3200, L"止损价3620高于涨停价3610，今日无法触发，仍保留 数量:2"},
        {"a short's stop-profit under the lower limit", '1', 3800, 3590, L"止盈价3580低于跌停价3590，今日无法触发，仍保留 数量:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto spl = watcher(c.direction);
        const bool isLong = c.direction == '0';
        auto e = entry(spl, 2, isLong ? 3620 : 3580, isLong ? 3580 : 3620);
        QuoteDataPtr q = quote({3600, 1, 3599, 3601});
        std::const_pointer_cast<QuoteData>(q)->upperLimitPrice = c.upper;
        std::const_pointer_cast<QuoteData>(q)->lowerLimitPrice = c.lower;
        quotes[c09] = q;
        const Logs::LogMsgPtr mark = logMark();
        spl->start(kLogStopProfitLossStartPage);
        std::vector<std::wstring> said;
        for (const std::wstring& t : texts(kLogStopProfitLossStartPage, mark))
            if (t.find(L"今日无法触发") != std::wstring::npos) said.push_back(t);
        const std::vector<std::wstring> expected =
            *c.said ? std::vector<std::wstring>{L"[" + spl->keyText() + L"]" + c.said} : std::vector<std::wstring>{};
        EXPECT_EQ(said, expected);
        EXPECT_NE(e->profit.triggerID, 0) << "kept armed";
        EXPECT_NE(e->loss.triggerID, 0) << "kept armed";
        EXPECT_EQ(spl->entryCount(), 1u);
        spl->stop(kLogStopProfitLossStartPage);
    }
    quotes.erase(c09);
}

}  // namespace
