/*
 * Prices spreads from fake leg quotes and checks their books, day prices, ids, column texts and
 * stored JSON form against worked values. Tests that need a price set the leg quotes first and
 * then add the spread, because adding gives it the key without which it is not priced. Spreads
 * made by newSpread take their leg directions from the formula, while those read by fromJson carry
 * them in the record, so a stored spread keeps its sides even when its formula no longer parses.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "SpreadFixture.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"

namespace {

// The parsed document ends with this function, so the constructor has to take what it needs from
// the JSON before returning.
std::shared_ptr<ArbCodeInfo> fromJson(uint32_t id, const std::string& json) {
    JDoc doc(json.data(), json.size());
    return std::make_shared<ArbCodeInfo>(id, JObj(doc.root()));
}

std::string jsonOf(const ArbCodeInfo& arb) {
    JDocMut doc;
    doc.create();
    arb.save(doc);
    return JsonText(doc).text();
}

}  // namespace

// Buying the spread A-B buys A at its ask and sells B at its bid: 101 - 50 = 51. Selling it takes
// the other sides: 100 - 51 = 49.
TEST_F(SpreadTest, BookOfTheSpreadFollowsItsLegs) {
    struct Case {
        const char* what;
        uint32_t ratioB;
        double bidB;
        int32_t bidVolumeB;
        double ask;
        int32_t askVolume;
        double bid;
        int32_t bidVolume;
    };
    // A side's volume is the smallest leg volume after whole division by the leg's ratio. With
    // ratio 2 on B the ask has min(5, 2/2) = 1 and the bid min(3, 7/2) = 3. The ratio does not
    // touch the price, which follows the formula alone. A missing bid on B empties the spread's
    // ask side and leaves its bid side standing.
    const Case cases[] = {
        {"ratios 1:1", 1, 50, 2, 51, 2, 49, 3},
        {"ratio 2 on B", 2, 50, 2, 51, 1, 49, 3},
        {"sell leg without bid", 1, 0, 0, INVALID_VALUE, 0, 49, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setQuote("rb2410", 100.5, 100, 3, 101, 5);
        setQuote("rb2501", 50, c.bidB, c.bidVolumeB, 51, 7);
        auto arb = newSpread(L"A-B", {{"rb2410"}, {"rb2501", c.ratioB}});
        EXPECT_EQ(arb->getLegDirType(0), '0');
        EXPECT_EQ(arb->getLegDirType(1), '1');
        infos().addArbCodes({arb});

        ArbQuoteDataPtr q = arb->getCurrentQuote();
        ASSERT_TRUE(q);
        EXPECT_EQ(q->getCodeKey(), arb->getCodeKey());
        // The spread quote shares the leg's snapshot, so this compares pointers, not values.
        EXPECT_EQ(q->getLegData(1), quotes["rb2501"]);
        EXPECT_DOUBLE_EQ(q->lastPrice, 50.5);
        EXPECT_DOUBLE_EQ(q->getAskBid(0).askPrice, c.ask);
        EXPECT_EQ(q->getAskBid(0).askVolume, c.askVolume);
        EXPECT_DOUBLE_EQ(q->getAskBid(0).bidPrice, c.bid);
        EXPECT_EQ(q->getAskBid(0).bidVolume, c.bidVolume);
    }
}

TEST_F(SpreadTest, DayPricesAndLimitsTakeEachLegsSide) {
    setQuote("m2409", INVALID_VALUE, 3000, 1, 3001, 1);
    setQuote("m2501", INVALID_VALUE, 3100, 1, 3101, 1);
    // setQuote creates the snapshots as non-const objects, so casting the const away to fill in
    // the day prices is allowed. It is done before the spread exists, so its first quote already
    // sees them.
    auto a = std::const_pointer_cast<QuoteData>(quotes["m2409"]);
    auto b = std::const_pointer_cast<QuoteData>(quotes["m2501"]);
    a->preSettlementPrice = 2990, b->preSettlementPrice = 3090;
    a->upperLimitPrice = 3200, a->lowerLimitPrice = 2800;
    b->upperLimitPrice = 3300, b->lowerLimitPrice = 2900;
    a->openPrice = 2995;  // B has no open price
    a->preClosePrice = 2980, b->preClosePrice = 3080;

    auto arb = newSpread(L"A-B", {{"m2409"}, {"m2501"}});
    infos().addArbCodes({arb});
    ArbQuoteDataPtr q = arb->getCurrentQuote();
    ASSERT_TRUE(q);
    EXPECT_DOUBLE_EQ(q->preSettlementPrice, -100);
    EXPECT_DOUBLE_EQ(q->upperLimitPrice, 3200 - 2900);  // buy leg's upper, sell leg's lower
    EXPECT_DOUBLE_EQ(q->lowerLimitPrice, 2800 - 3300);
    EXPECT_DOUBLE_EQ(q->preClosePrice, -100);
    // B falls back to its pre-settlement price of 3090, ahead of its pre-close of 3080, so the
    // result is -95 and not -85.
    EXPECT_EQ(q->openPrice, INVALID_VALUE);  // not every leg has one
    // Newest prices: A's open, B's pre-settlement.
    EXPECT_DOUBLE_EQ(q->lastPrice, 2995 - 3090);
}

TEST_F(SpreadTest, ALegWithoutQuoteEmptiesTheSpreadQuote) {
    setQuote("rb2410", 100, 100, 1, 101, 1);
    setQuote("rb2501", 50, 50, 1, 51, 1);
    auto arb = newSpread(L"A-B", {{"rb2410"}, {"rb2501"}});
    infos().addArbCodes({arb});
    ASSERT_TRUE(arb->getCurrentQuote());

    // The earlier quote does not survive a failed update: once B's snapshot is gone, the update
    // returns false and the current quote is null, not the last good one.
    quotes.erase("rb2501");
    EXPECT_FALSE(arb->updateQuoteData());
    EXPECT_FALSE(arb->getCurrentQuote());

    // A leg that resolves to no instrument has no quote either.
    auto unresolved = newSpread(L"A-B", {{"rb2410"}, {"zz9999"}});
    infos().addArbCodes({unresolved});
    EXPECT_FALSE(unresolved->getCurrentQuote());

    // A spread without key is never priced.
    auto keyless = newSpread(L"A-B", {{"rb2410"}, {"rb2410"}});
    EXPECT_FALSE(keyless->updateQuoteData());
    EXPECT_FALSE(keyless->hasCodeKey());
}

TEST_F(SpreadTest, StoredSpreadsReadTheirJsonWithDefaults) {
    vxtest::AssertCounter asserts;
    // The numbers 48 and 49 are the characters '0' and '1'. Account -5 is given once signed and
    // once as 4294967291, which is 2^32 - 5, and both must read as -5. The array has six legs but
    // four are kept, so "x" and "y" are dropped without a record; the ratio of -2 is not recorded
    // either.
    auto arb = fromJson(7, R"({"aci5":"a-b","h":"豆粕","aci8":4,"aci7":[)"
                           R"({"a":"m2409","r":-5,"aci2":48,"aci3":49},)"
                           R"({"a":"m2501","aci0":0,"r":4294967291,"aci2":49},)"
                           R"({"a":"m2505","aci0":3},{"a":"m2509","aci0":-2},{"a":"x"},{"a":"y"}]})");
    EXPECT_EQ(asserts.delta(), 1u);  // the ratio of 0
    EXPECT_EQ(arb->getId(), 7u);
    EXPECT_FALSE(arb->isDeleted());
    EXPECT_EQ(keyTextOf(arb->getCodeKey()), "!A00000007");
    EXPECT_EQ(arb->getFormulaText(), L"A-B");
    EXPECT_EQ(arb->getLegCount(), 4u);
    EXPECT_EQ(arb->getLegScale(0), 1u);  // missing
    EXPECT_EQ(arb->getLegScale(1), 1u);  // 0 would divide by zero
    EXPECT_EQ(arb->getLegScale(2), 3u);
    EXPECT_EQ(arb->getLegScale(3), 1u);  // signed counts as missing
    EXPECT_EQ(arb->getLegAccountId(0), -5);
    EXPECT_EQ(arb->getLegAccountId(1), -5);
    EXPECT_EQ(arb->getLegDirType(0), '0');
    EXPECT_EQ(arb->getHedgeType(0), '1');
    EXPECT_EQ(keyTextOf(arb->getLegKey(3)), "m2509");
    EXPECT_FALSE(arb->getLegKey(4));
}

TEST_F(SpreadTest, AStoredFormulaThatNoLongerParsesGivesNoPrices) {
    setQuote("rb2410", 100, 100, 3, 101, 5);
    setQuote("rb2501", 50, 50, 2, 51, 7);
    // The directions come from the stored aci2 values, so the ask volume can still pair A's ask
    // with B's bid: min(5, 2) = 2.
    auto arb = fromJson(3, R"({"aci5":"A-","aci8":2,"aci7":[{"a":"rb2410","aci2":48},{"a":"rb2501","aci2":49}]})");
    EXPECT_EQ(arb->getFormulaText(), L"A-");
    infos().addArbCodes({arb});
    ArbQuoteDataPtr q = arb->getCurrentQuote();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->lastPrice, INVALID_VALUE);
    EXPECT_EQ(q->getAskBid(0).askPrice, INVALID_VALUE);
    EXPECT_EQ(q->getAskBid(0).bidPrice, INVALID_VALUE);
    EXPECT_EQ(q->getAskBid(0).askVolume, 2);  // volumes need no formula
}

TEST_F(SpreadTest, BadLegIndexesAndRatios) {
    auto arb = newSpread(L"A-B", {{"rb2410"}, {"rb2501"}});
    // The counter starts after the spread is built, and the deltas below are running totals. Index
    // 4 lies outside the four leg slots and is recorded, while index 2 is an unused slot and
    // quietly gives 0.
    vxtest::AssertCounter asserts;
    EXPECT_EQ(arb->getLegScale(4), 0u);
    EXPECT_EQ(arb->getLegDirType(4), 0);
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(arb->getHedgeType(2), 0);  // beyond the leg count, no record
    EXPECT_EQ(arb->getLegAccountId(2), 0);
    arb->setLegInfo(4, infos().getTradeCodeKey("x"), 1, '1', 1);
    EXPECT_EQ(asserts.delta(), 3u);
    // A ratio of 0 is recorded and stored as 1, since volumes are divided by it.
    arb->setLegInfo(1, infos().getTradeCodeKey("rb2501"), 1, '1', 0);
    EXPECT_EQ(asserts.delta(), 4u);
    EXPECT_EQ(arb->getLegScale(1), 1u);

    // A formula that does not parse leaves legs and directions as they were.
    ArbFormulaCheck bad;
    std::wstring error, warnings;
    bad.validate(L"A*B", 2, error, warnings);
    bad.setFormula(L"A-");
    // The count of 3 differs from the spread's 2, so a refused formula that was applied in part
    // would show in the leg count.
    EXPECT_FALSE(arb->setFormula(bad, 3));
    EXPECT_EQ(arb->getLegCount(), 2u);
    EXPECT_EQ(arb->getLegDirType(1), '1');
}

TEST_F(SpreadTest, SpreadIdsFollowTheCounterAndSkipZero) {
    // The counter is shared by all spreads, so the test sets it to get known ids. An id of 0 marks
    // a spread not yet added, which is why the wrap from UINT32_MAX gives 1.
    ArbCodeInfo::setLastArbId(41);
    auto a = newSpread(L"A-B", {{"rb2410"}, {"rb2501"}}, L"一");
    auto b = newSpread(L"A-B", {{"rb2410"}, {"rb2501"}}, L"二");
    EXPECT_EQ(a->getId(), 0u);
    infos().addArbCodes({a, b});
    EXPECT_EQ(a->getId(), 42u);
    EXPECT_EQ(b->getId(), 43u);
    EXPECT_EQ(keyTextOf(b->getCodeKey()), "!A00000043");
    EXPECT_EQ(infos().getArbCodeInfo("!A00000042"), a);

    ArbCodeInfo::setLastArbId(UINT32_MAX);
    EXPECT_EQ(ArbCodeInfo::advanceArbId(), 1u);
}

TEST_F(SpreadTest, ColumnTexts) {
    linkRecord("rb2410", L"螺纹2410");
    auto arb = newSpread(L"2*a-b", {{"rb2410", 1, 8001, '1'}, {"rb2501", 2, 8002, '3'}}, L"螺纹跨期");
    infos().addArbCodes({arb});
    // The id depends on how many spreads came before, so the expected code is built from it: "!A"
    // and the id padded with zeros to eight digits.
    const std::wstring code = L"!A" + std::wstring(8 - std::to_wstring(arb->getId()).size(), L'0') +
                              std::to_wstring(arb->getId());
    // Leg B has no linked record yet: 8016 leaves its name blank, hence the leading space, while
    // 8023 shows its code instead. The spread has no third leg, so 8017 is empty.
    const std::pair<int, std::wstring> cases[] = {
        {63, code},
        {8308, code},
        {64, L"螺纹跨期"},
        {8121, L"螺纹跨期"},
        {8014, L"2*A-B"},
        {348, L"A:投机, B:套保"},
        {8056, L"1 : 2"},
        {8024, L"A:8001, B:8002"},
        {8015, L"螺纹2410 8001(主账户) 投机"},
        {8016, L" 8002(主账户) 套保"},  // no record for the leg yet
        {8017, L""},
        {8023, L"A:螺纹2410, B:rb2501"},
    };
    for (const auto& [column, text] : cases) EXPECT_EQ(arb->getCellText(column), text) << column;

    // A leg shown by its code is not kept: its name shows once the record is known.
    linkRecord("rb2501", L"螺纹2501");
    EXPECT_EQ(arb->getCellText(8023), L"A:螺纹2410, B:螺纹2501");

    // A missing account is recorded and left out.
    auto lone = newSpread(L"A-B", {{"rb2410", 1, 8001}, {"rb2501", 1, 0}});
    vxtest::AssertCounter asserts;
    // Leg B's account of 0 leaves no trailing separator behind.
    EXPECT_EQ(lone->getCellText(8024), L"A:8001");
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(SpreadTest, JsonFormRoundTrips) {
    auto arb = newSpread(L"B-A", {{"rb2410", 1, -5, '1'}, {"rb2501", 2, 8002, '3'}}, L"反向");
    infos().addArbCodes({arb});
    const std::string json = jsonOf(*arb);
    // The text itself is checked before it is read back, because a mistake made alike in saving
    // and loading would pass a round trip. In B-A leg A is the sell, so its aci2 is 49, and
    // account -5 is written unsigned.
    EXPECT_NE(json.find(R"("aci5":"B-A","h":"反向","aci8":2,"aci7":[)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"({"a":"rb2410","aci0":1,"aci2":49,"r":4294967291,"aci3":49})"), std::string::npos)
        << json;

    auto back = fromJson(arb->getId(), json);
    EXPECT_EQ(back->getCodeKey(), arb->getCodeKey());
    EXPECT_EQ(jsonOf(*back), json);
    EXPECT_EQ(back->getLegDirType(0), '1');
    EXPECT_EQ(back->getLegDirType(1), '0');
}
