/*
 * Checks single contract records: how they are built from the trading front's fields or from the
 * quote server's codes, and how the two are merged. Helper functions make records with known
 * values for either side, and the tests compare the names, keys and numbers that come out. Later
 * tests cover the replacement of linked records, expiry changes, trading time by product status
 * and the JSON form. The fixture resets the shared catalogue around each test, since even unlinked
 * records draw their keys from it.
 */
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "CatalogFixture.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

using RecordTest = CatalogTest;

// The product id is the letter prefix of the code, and the expiry is 20250515 whatever year and
// month are passed.
TradeInstrumentFields future(const char* id, const char* exchange, int year, int month) {
    TradeInstrumentFields f;
    f.instrumentId = id;
    f.exchangeId = exchange;
    f.instrumentName = id;
    f.productId = getCodePrefix(id);
    f.productClass = '1';
    f.positionDateType = (std::string(exchange) == "SHFE" || std::string(exchange) == "INE") ? '1' : '2';
    f.deliveryYear = year;
    f.deliveryMonth = month;
    f.volumeMultiple = 10;
    f.priceTick = 1;
    f.expireDate = "20250515";
    f.maxLimitOrderVolume = 500;
    return f;
}

// Starts from a future and overrides what differs. The product id gets "_o" appended, so
// "m2509-C-3000" belongs to "m_o".
TradeInstrumentFields option(const char* id, const char* exchange, const char* underlying) {
    TradeInstrumentFields f = future(id, exchange, 2025, 6);
    f.productClass = '2';
    f.optionsType = '1';
    f.strikePrice = 4000;
    f.productId = getCodePrefix(id) + "_o";
    f.underlyingInstrId = underlying;
    return f;
}

// The variety key is created if it does not exist yet, so a test need not register the product
// first.
CodeInfo tradeRecord(const TradeInstrumentFields& f, const wchar_t* varietyName) {
    CodeKey variety = CodeInfos::getInstance().getOrNewTradeCodeKey(f.productId);
    return CodeInfo(f, variety, varietyName);
}

// Gives an empty string for a key that is not a trade code key, so a missing key shows up as a
// plain mismatch.
std::string keyText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? std::string(tk->text()) : std::string();
}

TEST_F(RecordTest, TradeSideRecordTakesTheFrontsFields) {
    CodeInfo sr = tradeRecord(future("SR505", "CZCE", 2025, 5), L"白糖");
    // The variety name takes the place of the letters and the digits stay as in the code: three
    // for SR505, four for rb2505 below.
    EXPECT_EQ(sr.tradeName, L"白糖505");
    EXPECT_EQ(sr.exchangeType, ET_CZCE);
    EXPECT_EQ(sr.expireDate, 20250515);
    EXPECT_EQ(sr.sources, static_cast<uint32_t>(CIS_TRADE));
    EXPECT_FALSE(sr.getIsCurrent());
    EXPECT_TRUE(isPlainFuture(sr.commodityType));

    CodeInfo rb = tradeRecord(future("rb2505", "SHFE", 2025, 5), L"螺纹钢");
    EXPECT_EQ(rb.tradeName, L"螺纹钢2505");
    EXPECT_TRUE(rb.useHistory);
    EXPECT_EQ(keyText(rb.varietyKey), "rb");
    // No quote side has supplied a name yet, so getName() gives the trade name.
    EXPECT_EQ(rb.getName(), L"螺纹钢2505");
    EXPECT_EQ(rb.getTradeName(), L"螺纹钢2505");

    CodeInfo m = tradeRecord(option("m2509-C-3000", "DCE", "m2509"), L"");
    EXPECT_EQ(m.commodityType, CT_FUTURE | CT_OPTION);
    EXPECT_EQ(keyText(m.varietyKey), "m_o");
    EXPECT_EQ(keyText(m.underlyingKey), "m2509");

    // On CFFEX the index option products map to the matching futures, IO to IF, HO to IH and MO to
    // IM, with the month digits kept. The last row shows that the mapping depends on the exchange:
    // on SHFE, IO2506 stays as it is.
    struct Case {
        const char* exchange;
        const char* underlying;
        const char* expected;
    } cases[] = {
        {"CFFEX", "IO2506", "IF2506"}, {"CFFEX", "HO2506", "IH2506"}, {"CFFEX", "MO2506", "IM2506"},
        {"SHFE", "IO2506", "IO2506"},
    };
    for (const Case& c : cases) {
        // The option's own code is the same in every row, so the result can only follow from the
        // exchange and the underlying.
        CodeInfo opt = tradeRecord(option("IO2506-C-4000", c.exchange, c.underlying), L"");
        EXPECT_EQ(keyText(opt.underlyingKey), c.expected) << c.exchange << " " << c.underlying;
    }

    TradeInstrumentFields spread = future("SP a2405&a2409", "DCE", 2024, 5);
    // Product class '3' puts the record under the common variety "~sp", whatever its legs are.
    spread.productClass = '3';
    EXPECT_EQ(keyText(tradeRecord(spread, L"").varietyKey), "~sp");
    TradeInstrumentFields both = option("x2505-C-1", "DCE", "x2505");
    both.productClass = '7';
    CodeInfo tas(both, CodeKey(), L"");
    // The option flag is added by hand because class '7' has replaced the option class. The key is
    // then rebuilt with both suffixes: x, then _o, then _tas.
    tas.commodityType |= CT_OPTION;
    tas.buildVarietyKey();
    EXPECT_EQ(keyText(tas.varietyKey), "x_o_tas");
}

// A plain code is cut at its first digit and at 15 characters at most. With two plus signs the cut
// is at the second one, so "a1+b+c" keeps its digit and gives "a1+b", while "a1+b" with a single
// plus is cut at the digit and gives "a".
TEST_F(RecordTest, CodePrefixTable) {
    const std::map<std::string, std::string> cases = {
        {"rb2501", "rb"}, {"IO2412-C-4000", "IO"}, {"SR501C5000", "SR"}, {"abcdef", "abcdef"},
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNO"}, {"a+b+c1", "a+b"}, {"a+b1", "a+b"}, {"a1+b+c", "a1+b"},
        {"a1+b", "a"},
    };
    for (const auto& [code, prefix] : cases) EXPECT_EQ(getCodePrefix(code.c_str()), prefix) << code;
    vxtest::AssertCounter asserts;
    // Empty and null input both give an empty prefix, and the two calls record two assertions.
    EXPECT_EQ(getCodePrefix(""), "");
    EXPECT_EQ(getCodePrefix(nullptr), "");
    EXPECT_EQ(asserts.delta(), 2u);
}

// Market 2201 drops the first year digit for the trade key, SR2505 to SR505, while the key of the
// original code keeps all four digits. Combinations with "&" are left whole.
TEST_F(RecordTest, QuoteSideCodesOfCzceAreShortened) {
    struct Case {
        int32_t market;
        const char* code;
        const char* trade;
    } cases[] = {
        {2201, "SR2505", "SR505"}, {2000, "SR2505", "SR2505"}, {2201, "SR2505&SR2509", "SR2505&SR2509"},
    };
    for (const Case& c : cases) {
        CodeInfo info(CIS_QUOTE);
        info.setVXCodeKey(infos().getVXCodeKey(c.market, c.code));
        info.setBRCode(c.code);
        EXPECT_EQ(keyText(info.tradeCodeKey), c.trade) << c.market << " " << c.code;
        EXPECT_EQ(keyText(info.brCodeKey), c.code);
        EXPECT_EQ(info.getBRCodeW(), to_wide(c.code));
    }
    // Without a quote key there is no market to go by, so the code is not shortened. This is why
    // the quote key has to be set before the code.
    CodeInfo noQuoteKey(CIS_QUOTE);
    noQuoteKey.setBRCode("SR2505");
    EXPECT_EQ(keyText(noQuoteKey.tradeCodeKey), "SR2505");

    CodeInfo shfe(CIS_QUOTE);
    // The quote key alone is enough to fill in the exchange and the history flag.
    shfe.setVXCodeKey(infos().getVXCodeKey(2000, "rb2505"));
    EXPECT_STREQ(shfe.exchangeId, "SHFE");
    EXPECT_EQ(shfe.exchangeType, ET_SHFE);
    EXPECT_TRUE(shfe.useHistory);
}

// A quote-side record of rb2505 as the name table builds it.
CodeInfo quoteRecord(double tick) {
    // The rate of 1000, the multiple of 99 and the caller's tick differ from the front's values,
    // so a merge shows which side won.
    CodeInfo q(CIS_QUOTE);
    q.setVXCodeKey(CodeInfos::getInstance().getVXCodeKey(2000, "rb2505"));
    q.setBRCode("rb2505");
    q.setName(L"螺纹2505");
    q.priceTick = tick;
    q.priceDecimals = 0;
    q.priceRate = 1000;
    q.setContractMultiple(99);
    return q;
}

// Merges in both directions and expects the same winner for shared fields: the front's tick of 1
// beats 5 and its multiple of 10 beats 99, whichever record was there first.
TEST_F(RecordTest, MergeKeepsEachSidesOwnFields) {
    CodeInfo trade = tradeRecord(future("rb2505", "SHFE", 2025, 5), L"螺纹钢");
    CodeInfo quote = quoteRecord(5);

    // Quote side into a trade-side record: the front's tick and multiple stay.
    CodeInfo merged(trade);
    merged.update(quote);
    EXPECT_EQ(merged.priceTick, 1);
    EXPECT_EQ(merged.volumeMultiple, 10);
    EXPECT_EQ(merged.vxCodeKey, quote.vxCodeKey);
    EXPECT_EQ(merged.name, L"螺纹2505");
    EXPECT_EQ(merged.priceRate, 1000);
    EXPECT_EQ(merged.sources, static_cast<uint32_t>(CIS_QUOTE | CIS_TRADE));

    // Trade side into a quote-side record: tick, multiple and expiry are replaced.
    CodeInfo other(quote);
    other.update(trade);
    EXPECT_EQ(other.priceTick, 1);
    EXPECT_EQ(other.volumeMultiple, 10);
    EXPECT_EQ(other.expireDate, 20250515);
    EXPECT_EQ(other.tradeName, L"螺纹钢2505");
    EXPECT_EQ(other.sources, static_cast<uint32_t>(CIS_QUOTE | CIS_TRADE));

    // A second, different quote key is refused.
    CodeInfo stranger(CIS_QUOTE);
    // Same code but market 2001 instead of 2000, hence another quote key. The merge records it and
    // keeps the key it had.
    stranger.setVXCodeKey(infos().getVXCodeKey(2001, "rb2505"));
    stranger.setBRCode("rb2505");
    stranger.setName(L"x");
    vxtest::AssertCounter asserts;
    merged.update(stranger);
    EXPECT_GE(asserts.delta(), 1u);
    EXPECT_EQ(merged.vxCodeKey, quote.vxCodeKey);
}

// A reader that fetched a record before an update must go on seeing the old field values. Only the
// current flag of its record changes, which tells it to fetch again.
TEST_F(RecordTest, RecordsAreReplacedNotEdited) {
    CodeKey key = infos().getTradeCodeKey("rb2505");
    auto first = std::make_shared<CodeInfo>(tradeRecord(future("rb2505", "SHFE", 2025, 5), L"螺纹钢"));
    first->setIsCurrent(true);
    link(key, first);
    CodeInfoPtr held = key.getCodeInfo();
    ASSERT_EQ(held.get(), first.get());

    // The update path: copy, merge, publish the copy, retire the old one.
    auto next = std::make_shared<CodeInfo>(*first);
    // The merge is finished before the copy is linked, so nobody can reach a half-updated record
    // through the key.
    next->update(quoteRecord(5));
    link(key, next);
    first->setIsCurrent(false);

    EXPECT_EQ(key.getCodeInfo().get(), next.get());
    EXPECT_FALSE(held->vxCodeKey);  // the holder's record is unchanged
    EXPECT_TRUE(held->name.empty());
    EXPECT_FALSE(held->getIsCurrent());
    EXPECT_TRUE(next->getIsCurrent());
    EXPECT_EQ(next->name, L"螺纹2505");
}

// Setting 0 and setting the first real date are silent. Changing one date to another records an
// assertion, but the new date is still taken.
TEST_F(RecordTest, ExpiryChangesAreReported) {
    CodeInfo info(CIS_STORE);
    vxtest::AssertCounter asserts;
    info.setExpireDate(0);
    EXPECT_EQ(info.expireDate, 0);
    info.setExpireDate(20250515);
    EXPECT_EQ(asserts.delta(), 0u);
    info.setExpireDate(20250516);
    EXPECT_EQ(info.expireDate, 20250516);
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(RecordTest, TradingTimeFollowsTheVarietyStatus) {
    std::map<std::string, char> statuses;
    // The lookup is shared by all records and refers to the local map, so it has to be cleared
    // before the test ends. A product without an entry gives '\0', meaning no status is known.
    CodeInfo::setVarietyStatusLookup([&statuses](const CodeKey& variety) {
        auto it = statuses.find(keyText(variety));
        return it == statuses.end() ? '\0' : it->second;
    });

    // The records get no leg data, so a combination's legs can only come from its code text, as in
    // "SP a2405&m2409".
    auto publish = [this](const char* code, const char* product) {
        auto info = std::make_shared<CodeInfo>(CIS_TRADE);
        info->tradeCodeKey = infos().getTradeCodeKey(code);
        info->productKey = infos().getTradeCodeKey(product);
        link(info->tradeCodeKey, info);
        return info;
    };
    auto a = publish("a2405", "a");
    auto m = publish("m2409", "m");
    auto net = publish("SP a2405&a2405", "SP");
    auto spread = publish("SP a2405&m2409", "SP");

    for (char status : {'2', '3'}) {
        statuses = {{"a", status}};
        EXPECT_TRUE(a->isTradingTime()) << status;
    }
    for (char status : {'0', '1', '4', '6'}) {
        statuses = {{"a", status}};
        EXPECT_FALSE(a->isTradingTime()) << status;
    }
    // A combination without its own status trades when both legs trade.
    statuses = {{"a", '2'}, {"m", '0'}};
    // Both legs of net belong to product a, so the status of m has no say in it; the other
    // combination needs both products.
    EXPECT_TRUE(net->isTradingTime());
    EXPECT_FALSE(spread->isTradingTime());
    statuses = {{"a", '2'}, {"m", '3'}};
    EXPECT_TRUE(spread->isTradingTime());
    statuses = {{"a", '2'}, {"m", '3'}, {"SP", '0'}};
    // The combination's own product now has a status, and it overrides the legs although both of
    // them trade.
    EXPECT_FALSE(spread->isTradingTime());

    CodeInfo noProduct(CIS_TRADE);
    vxtest::AssertCounter asserts;
    // Without a product key there is nothing to look up: the answer is false and one assertion is
    // recorded.
    EXPECT_FALSE(noProduct.isTradingTime());
    EXPECT_EQ(asserts.delta(), 1u);
    CodeInfo::setVarietyStatusLookup(nullptr);
}

// The array holds decimals, tick and expiry in that order. An absent key or an empty array
// silently leaves the defaults 2, INVALID_VALUE and 0; a value of the wrong type records one
// assertion. Elements are judged one by one, so in the last row 300 is too big for the 8-bit
// decimals and the date for 32 bits, yet the tick of 0.5 is taken.
TEST_F(RecordTest, BasePartJsonForm) {
    struct Case {
        const char* json;
        uint8_t decimals;
        double tick;
        int32_t expire;
        uint64_t asserts;
    } cases[] = {
        {R"({"cib2":[3,0.5,20250515]})", 3, 0.5, 20250515, 0},
        {R"({"cib2":[]})", 2, INVALID_VALUE, 0, 0},
        {R"({})", 2, INVALID_VALUE, 0, 0},
        {R"({"cib2":"x"})", 2, INVALID_VALUE, 0, 1},
        {R"({"cib2":[3,5,-1]})", 3, INVALID_VALUE, 0, 2},    // 5 is no real, -1 no unsigned
        {R"({"cib2":[300,0.5,99999999999]})", 2, 0.5, 0, 2},  // out of the fields' ranges
    };
    for (const Case& c : cases) {
        JDoc doc(c.json, std::strlen(c.json));
        vxtest::AssertCounter asserts;
        // The base class is abstract, so the stubs exist only to let its JSON constructor be
        // tested without the parts a full record adds.
        struct Base : CodeInfoBase {
            using CodeInfoBase::CodeInfoBase;
            uint8_t getType() const override { return 1; }
            std::wstring getTradeName() const override { return {}; }
            std::wstring getName() const override { return {}; }
            int getHedgeTypeCount() const override { return 0; }
            char getHedgeType(int) const override { return 0; }
            int getAccKeyCount() const override { return 0; }
        } base{JObj(doc.root())};
        EXPECT_EQ(base.priceDecimals, c.decimals) << c.json;
        EXPECT_EQ(base.priceTick, c.tick) << c.json;
        EXPECT_EQ(base.expireDate, c.expire) << c.json;
        EXPECT_EQ(asserts.delta(), c.asserts) << c.json;
    }

    CodeInfo info(CIS_STORE);
    info.priceDecimals = 1;
    info.priceTick = 0.2;
    info.expireDate = 20240102;
    JDocMut out;
    out.create();
    info.save(out);
    // The exact text matters because the same array order is what the constructor reads back.
    EXPECT_EQ(JsonText(out).text(), R"({"cib2":[1,0.2,20240102]})");
}

}  // namespace
