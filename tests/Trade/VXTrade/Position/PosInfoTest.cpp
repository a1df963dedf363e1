// Broker positions: SHFE/INE today and history records merged into one, the
// volumes left to close, frozen volumes by direction, profit, market value and
// greeks from quotes, the report fields, and the close-all order.

#include <gtest/gtest.h>

#include <cmath>

#include "Halvane/Logs/Logs.h"
#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/QuoteData/OptionInfo.h"
#include "support/SavedCatalogueServices.h"

using namespace books;

namespace {

// Builds broker position records by hand, turns them into AccPosInfo objects and checks the
// volumes, money figures and display texts they report. posRecord zero-fills a record and sets its
// identity and volumes; a test then adds the frozen volumes, margin or costs it needs. Records go
// either through the fixture's add, where merging and listing happen, or straight into an
// AccPosInfo constructor when one record is enough. Figures that depend on the market are read
// only after setQuote has supplied a price.
CThostFtdcInvestorPositionField posRecord(const char* code, const char* exchange, char posiDir, char date,
                                          int position, int today) {
    CThostFtdcInvestorPositionField r{};
    put(r.InstrumentID, code);
    put(r.ExchangeID, exchange);
    r.PosiDirection = posiDir;
    r.HedgeFlag = '1';
    r.PositionDate = date;
    r.Position = position;
    r.TodayPosition = today;
    return r;
}

class PosInfoTest : public BooksTest {
protected:
    // Hands back the position that now holds the record: an existing one if the record merged, or
    // null if the record has no volume.
    std::shared_ptr<AccPosInfo> add(const CThostFtdcInvestorPositionField& rec) {
        return AccPosInfo::addPosInfo(lists, *account, rec);
    }
    // GoogleTest builds a new fixture for each test, so the lists start empty and the size checks
    // count only that test's records.
    positions::PositionLists<AccPosInfo> lists;
};

TEST_F(PosInfoTest, ShfeTodayAndHistoryRecordsMergeIntoOnePosition) {
    auto td = posRecord("rb2410", "SHFE", '2', '1', 3, 3);
    td.ShortFrozen = 1;
    td.UseMargin = 1000;
    // Costs are money totals, lots times price times the multiplier of 10, so a price comes back
    // only after dividing by both volume and multiplier.
    td.OpenCost = 3 * 3500 * 10;
    td.PositionCost = 3 * 3500 * 10;
    auto yd = posRecord("rb2410", "SHFE", '2', '2', 5, 0);
    yd.ShortFrozen = 2;
    yd.UseMargin = 2000;
    yd.OpenCost = 5 * 3400 * 10;
    yd.PositionCost = 5 * 3450 * 10;
    auto pos = add(td);
    // Compares pointers: the history record must land in the object the today record created, not
    // in an equal copy.
    EXPECT_EQ(add(yd), pos);
    EXPECT_EQ(lists.listUnsafe(0).size(), 1u);
    EXPECT_EQ(lists.listUnsafe(1).size(), 1u) << "a future";
    EXPECT_EQ(pos->tdVolume, 3);
    EXPECT_EQ(pos->ydVolume, 5);
    EXPECT_EQ(pos->tdCloseFrozen, 1);
    EXPECT_EQ(pos->ydCloseFrozen, 2);
    // Each side subtracts its own freeze: 3 - 1 = 2 today and 5 - 2 = 3 history, together 5.
    EXPECT_EQ(pos->getTdAvailable(), 2);
    EXPECT_EQ(pos->getYdAvailable(), 3);
    EXPECT_EQ(pos->getAvailable(), 5);
    EXPECT_DOUBLE_EQ(pos->getMargin(), 3000);
    // Averages are weighted by lots: 27500 / 8 = 3437.5 for opening, and 27750 / 8 = 3468.75 for
    // the position price below.
    EXPECT_DOUBLE_EQ(pos->getOpenPrice(), (3 * 3500 + 5 * 3400) / 8.0);
    EXPECT_DOUBLE_EQ(pos->getPosPrice(), (3 * 3500 + 5 * 3450) / 8.0);
    setQuote(rb, 3500);
    // Eight lots at multiplier 10 give 62.5 * 80 = 5000 against the opening price and 31.25 * 80 =
    // 2500 against the position price.
    EXPECT_DOUBLE_EQ(pos->calcPL(), (3500 - pos->getOpenPrice()) * 8 * 10);
    EXPECT_DOUBLE_EQ(pos->calcPosPL(), (3500 - pos->getPosPrice()) * 8 * 10);
    ItemTextColor cell;
    EXPECT_STREQ(pos->getText(8106, cell), L"2");
    EXPECT_STREQ(pos->getText(8107, cell), L"3");
    EXPECT_STREQ(pos->getText(8302, cell), L"1");
    EXPECT_STREQ(pos->getText(8303, cell), L"2");
}

TEST_F(PosInfoTest, DceHasNoSplitAndShortsFreezeByLongFrozen) {
    auto rec = posRecord("m2409", "DCE", '2', '1', 4, 1);
    rec.ShortFrozen = 1;
    auto pos = add(rec);
    EXPECT_FALSE(pos->split);
    // Without a split the whole volume counts on the yesterday side, even though the record says 1
    // lot is today's: 4 - 1 frozen leaves 3 there and 0 here.
    EXPECT_EQ(pos->getTdAvailable(), 0);
    EXPECT_EQ(pos->getYdAvailable(), 3);
    EXPECT_EQ(pos->getAvailable(), 3);
    auto shortRec = posRecord("m2409", "DCE", '3', '1', 2, 0);
    // A short is closed by buying, so its freeze comes from LongFrozen, while the longs above use
    // ShortFrozen.
    shortRec.LongFrozen = 2;
    auto shortPos = add(shortRec);
    EXPECT_EQ(shortPos->ydCloseFrozen, 2);
    EXPECT_EQ(shortPos->getAvailable(), 0);
    // Long and short of one instrument stay two entries, because direction is part of what tells
    // positions apart.
    EXPECT_EQ(lists.listUnsafe(0).size(), 2u);
    EXPECT_FALSE(add(posRecord("m2501", "DCE", '2', '1', 0, 0))) << "a record of no volume";
}

TEST_F(PosInfoTest, SplitByExchangeIdEvenWithATrailingBlank) {
    struct Case {
        const char* exchange;
        bool split;
        uint64_t asserts;
    } cases[] = {{"SHFE", true, 0}, {"SHFE ", true, 1}, {"INE", true, 0}, {"DCE", false, 0}, {"CZCE", false, 0}};
    for (const Case& c : cases) {
        // Counted afresh for each case and started before the constructor, so the delta holds only
        // what building this position recorded.
        vxtest::AssertCounter asserts;
        AccPosInfo pos(*account, posRecord("rb2410", c.exchange, '2', '1', 1, 1));
        EXPECT_EQ(pos.split, c.split) << c.exchange;
        EXPECT_EQ(asserts.delta(), c.asserts) << c.exchange;
    }
}

TEST_F(PosInfoTest, FieldsOfTheWrongInstrumentKindAreInvalid) {
    AccPosInfo opt(*account, posRecord("m2409-C-3000", "DCE", '2', '1', 1, 1));
    AccPosInfo fut(*account, posRecord("m2409", "DCE", '2', '1', 1, 1));
    EXPECT_EQ(opt.getValue(103).getDouble(), INVALID_VALUE);
    EXPECT_EQ(fut.getValue(8122).getDouble(), INVALID_VALUE);
    setQuote(option, 50);
    EXPECT_DOUBLE_EQ(opt.getValue(8122).getDouble(), 50 * 1 * 10);
    auto bought = posRecord("m2409-C-3000", "DCE", '2', '1', 1, 1);
    bought.OpenCost = 40 * 10;
    EXPECT_DOUBLE_EQ(AccPosInfo(*account, bought).getValue(101).getDouble(), (50 - 40) * 10) << "option P&L";
    AccPosInfo optShort(*account, posRecord("m2409-C-3000", "DCE", '3', '1', 2, 2));
    // A short option counts as a liability: 50 * 2 lots * 10 = 1000, with a minus sign.
    EXPECT_DOUBLE_EQ(optShort.getMarketValue(), -50 * 2 * 10);
}

// A futures row of a grid showing the Greek columns asks each of them every
// repaint: no Greek, and no assertion record either.
TEST_F(PosInfoTest, AFuturesPositionHasNoGreeksAndAssertsNothing) {
    AccPosInfo fut(*account, posRecord("m2409", "DCE", '2', '1', 1, 1));
    setQuote(m09, 3000);
    for (const int field : {8130, 8131, 8132, 8133, 8134}) {
        vxtest::AssertCounter asserts;
        EXPECT_EQ(fut.getValue(field).getDouble(), INVALID_VALUE) << field;
        EXPECT_EQ(asserts.delta(), 0u) << field;
    }
}

// Greeks from the option's quotes: a strike chosen so the call's delta is 0.4
// at one year to expiry, 20 % volatility and no interest.
TEST_F(PosInfoTest, ShortOfTwoOptionLotsAtDeltaPointFourIsMinusPointEight) {
    const double F = 3000, sigma = 0.2, d1 = -0.2533471031357997;  // N(d1) = 0.4
    auto info = std::const_pointer_cast<CodeInfo>(option.getCodeInfo());
    info->underlyingKey = m09;
    info->optionsType = '1';
    // Solves d1 = (ln(F/K) + sigma² / 2) / sigma for K with T = 1 and no interest, giving a strike
    // of about 3219.7.
    info->strikePrice = F * std::exp(-(sigma * d1 - sigma * sigma / 2));
    info->expireDate = 20250611;  // 364 days after the trading day: T = 1
    info->vxCodeKey = infos().getVXCodeKey(1, "m2409-C-3000");
    auto optInfo = std::make_shared<OptionInfo>();
    optInfo->volatility = sigma;
    optInfo->underlyingKey = m09;
    // Must come before the update, as it names the same four callbacks that are replaced there;
    // replacing another one means listing it here too.
    const vxtest::SavedCatalogueServices services(&CatalogueServices::newPrice, &CatalogueServices::optionInfo,
                                                  &CatalogueServices::tradingDay, &CatalogueServices::riskFreeRates);
    CatalogueServices::update([&](CatalogueServices& s) {
        // The callbacks capture by value because they stay installed after the enclosing lambda
        // has returned. This one answers F for whatever key is asked.
        s.newPrice = [F](const CodeKey&, double& p) { p = F; return true; };
        s.optionInfo = [optInfo](const CodeKey&) { return optInfo; };
        s.tradingDay = [] { return kDay; };
        s.riskFreeRates = [] { return std::make_pair(0.0, 0.0); };
    });
    // Stops the test here if the delta of a single option is off, so a later failure points to the
    // position's sign or volume.
    ASSERT_NEAR(info->getDelta(), 0.4, 1e-9);
    AccPosInfo pos(*account, posRecord("m2409-C-3000", "DCE", '3', '1', 2, 2));
    // Per-lot delta times volume, negated for a short: -(0.4 * 2) = -0.8. The contract multiplier
    // does not enter.
    EXPECT_NEAR(pos.getValue(8130).getDouble(), -0.8, 1e-9);
    ItemTextColor cell;
    EXPECT_STREQ(pos.getText(8130, cell), L"-0.8");
}

TEST_F(PosInfoTest, CloseAllSellsTheWholeLongAsOneCloseOrder) {
    auto td = posRecord("rb2410", "SHFE", '2', '1', 2, 2);
    // Leaves 4 of the 5 lots free, so the volume check below can tell the whole position from the
    // available part.
    td.ShortFrozen = 1;
    auto pos = add(td);
    add(posRecord("rb2410", "SHFE", '2', '2', 3, 0));
    setQuote(rb, 3500);
    auto order = pos->getCloseAllOrder(account, PriceType::Counter);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->direction, '1');
    EXPECT_EQ(order->offsetFlag, '1');
    EXPECT_EQ(order->hedgeFlag, '1');
    EXPECT_EQ(order->volume, 5) << "the whole position, not only the free part";
    // With the Counter price type the order carries no number of its own, only the type.
    EXPECT_EQ(order->price, INVALID_VALUE);
    EXPECT_EQ(order->priceType, PriceType::Counter);
    EXPECT_EQ(order->orderCondition, OrderConditionType::GFD);
    EXPECT_EQ(order->timeCondition, '3');
    EXPECT_EQ(order->volumeCondition, '1');
    EXPECT_EQ(order->code, rb);
    EXPECT_EQ(order->target.getID(), account->getID());
    EXPECT_EQ(kLogUserCloseAll, 3308);

    // Even though the order above held no price, a missing quote makes the call return null and
    // log the instrument's code.
    quotes.clear();
    vxtest::LogCapture log;
    EXPECT_FALSE(pos->getCloseAllOrder(account, PriceType::Counter));
    EXPECT_TRUE(log.has("no quote of rb2410"));
}

}  // namespace
