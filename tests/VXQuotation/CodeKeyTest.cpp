#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogFixture.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeKey.h"
#include "VXUtility/Json/Json.h"

namespace {

using KeyTest = CatalogTest;

TEST_F(KeyTest, InterningGivesOneKeyObjectPerCode) {
    CodeKey a = infos().getTradeCodeKey("rb2410");
    CodeKey b = infos().getOrNewTradeCodeKey("rb2410");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a, CodeInfos::getInstance().getTradeCodeKey(std::wstring(L"rb2410")));
    EXPECT_NE(a, infos().getTradeCodeKey("rb2501"));

    CodeKey q = infos().getVXCodeKey(2000, "rb2410");
    EXPECT_EQ(q, infos().getVXCodeKey(2000, "rb2410"));
    EXPECT_NE(q, infos().getVXCodeKey(2001, "rb2410"));
    EXPECT_NE(CodeKey(q), a);  // the two sides are different keys

    // Concurrent first interning of one quote code still gives one key.
    std::vector<CodeKey> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = CodeInfos::getInstance().getVXCodeKey(2100, "m2509"); });
    for (auto& t : threads) t.join();
    for (const CodeKey& k : seen) EXPECT_EQ(k, seen[0]);
}

TEST_F(KeyTest, KindFollowsTheCodeShape) {
    struct Case {
        const char* text;
        uint8_t kind;  // 0: refused
    } cases[] = {
        {"rb2410", CKT_TRADE},
        {"SPD a2405&a2409", CKT_TRADE},
        {"!A00000001", CKT_ARB},
        {"", 0},
        {"!A1234567", 0},     // seven digits
        {"!A123456789", 0},   // nine digits
        {"!A1234567x", 0},
        {"!B a2405&a2409", CKT_TRADE},  // leg 0 unknown: kept, linked once known
    };
    for (const Case& c : cases) {
        CodeKey key = infos().getTradeCodeKey(c.text);
        EXPECT_EQ(key.getType(), c.kind) << c.text;
    }
    // A spread key resolves to nothing while no spread with that code is registered.
    EXPECT_FALSE(infos().getTradeCodeKey("!A00000001").getCodeInfo());
}

// Keys hold 30 (quote) and 80 (trade) bytes; a longer text is cut to them and
// finds its key again uncut. Two long texts that cut to the same bytes meet in
// one key, and every such meeting is an assertion record.
TEST_F(KeyTest, OverLongCodesAreCutAndNeverMergeSilently) {
    const std::string code30(30, 'Q'), trade80(80, 't');
    vxtest::AssertCounter asserts;
    const CodeKey q35 = infos().getVXCodeKey(3, code30 + "12345");
    ASSERT_TRUE(q35);
    EXPECT_EQ(q35.asVXCodeKey()->code(), code30);
    EXPECT_EQ(infos().getVXCodeKey(3, code30 + "12345"), q35);  // the uncut text
    EXPECT_EQ(infos().getVXCodeKey(3, code30), q35);            // the key's own text
    const std::string long100 = trade80 + std::string(20, 'x');
    const CodeKey t100 = infos().getTradeCodeKey(long100);
    ASSERT_TRUE(t100);
    EXPECT_EQ(t100.asTradeCodeKey()->text(), trade80);
    EXPECT_EQ(infos().getOrNewTradeCodeKey(long100), t100);
    EXPECT_EQ(infos().getTradeCodeKey(trade80), t100);
    EXPECT_EQ(asserts.delta(), 0u);

    // Another long text with the same first bytes: the same key, with a record each time.
    EXPECT_EQ(infos().getVXCodeKey(3, code30 + "9"), q35);
    EXPECT_EQ(infos().getTradeCodeKey(trade80 + "y"), t100);
    EXPECT_EQ(infos().getTradeCodeKey(trade80 + "y"), t100);
    EXPECT_EQ(asserts.delta(), 3u);

    // At the edge: a key made from exactly 30 / 80 bytes, then a text one byte longer.
    const std::string other30(30, 'R'), other80(80, 'u');
    const CodeKey q30 = infos().getVXCodeKey(3, other30);
    const CodeKey t80 = infos().getTradeCodeKey(other80);
    EXPECT_EQ(asserts.delta(), 3u);
    EXPECT_EQ(infos().getVXCodeKey(3, other30 + "X"), q30);
    EXPECT_EQ(infos().getTradeCodeKey(other80 + "X"), t80);
    EXPECT_EQ(asserts.delta(), 5u);

    // Read back from JSON, a long code is cut the same way.
    const std::string json = R"({"k":[2,")" + long100 + R"("]})";
    JDoc doc(json.data(), json.size());
    EXPECT_EQ(CodeKey(doc["k"].toArr()), t100);
    EXPECT_EQ(asserts.delta(), 5u);
}

// A cut never leaves half a character: a key keeps only whole UTF-8
// characters, so its JSON form saves (a writer refuses broken UTF-8) and reads
// back as the same key. "ë" is two bytes; at 79 and 80 it straddles the limit.
TEST_F(KeyTest, ACutKeepsWholeCharactersAndTheKeySavesAndReadsBack) {
    struct Case {
        std::string text;
        std::string kept;
    } cases[] = {
        {std::string(79, 'v') + "\xC3\xAB" + "tail", std::string(79, 'v')},            // cut inside "ë"
        {std::string(78, 'w') + "\xC3\xAB" + "tail", std::string(78, 'w') + "\xC3\xAB"},  // "ë" ends at 80
        {std::string(78, 'z') + "\xE4\xB8\xAD" + "x", std::string(78, 'z')},          // a 3-byte character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept.size());
        const CodeKey key = infos().getTradeCodeKey(c.text);
        ASSERT_TRUE(key);
        EXPECT_EQ(key.asTradeCodeKey()->text(), c.kept);
        EXPECT_EQ(infos().getTradeCodeKey(c.text), key);

        JDocMut out;
        out.create();
        JArrMut arr = out.addArr("k");
        key.save(arr);
        const std::string saved(JsonText(out).text());
        ASSERT_FALSE(saved.empty());
        JDoc doc(saved.data(), saved.size());
        EXPECT_EQ(CodeKey(doc["k"].toArr()), key);
    }
    // A quote key's 30 bytes follow the same rule.
    const CodeKey q = infos().getVXCodeKey(3, std::string(29, 'Q') + "\xC3\xAB");
    ASSERT_TRUE(q);
    EXPECT_EQ(q.asVXCodeKey()->code(), std::string(29, 'Q'));
}

TEST_F(KeyTest, CombinationCodesSplitIntoLegs) {
    struct Case {
        const char* text;
        bool leg0ok;
        const char* leg0;
        bool leg1ok;
        const char* leg1;
        bool net;
    } cases[] = {
        {"SPD a2405&a2409", true, "a2405", true, "a2409", false},
        {"SPD a2405&a2405", true, "a2405", true, "a2405", true},
        {"IF2406", false, "", false, "", false},
        {"SPD a2405", true, "a2405", false, "", false},  // a space without "&": bounded, no overrun
        {"a2405&a2409", false, "", true, "a2409", false},
    };
    for (const Case& c : cases) {
        std::string leg;
        EXPECT_EQ(getLeg0Code(c.text, leg), c.leg0ok) << c.text;
        EXPECT_EQ(leg, c.leg0) << c.text;
        EXPECT_EQ(getLeg1Code(c.text, leg), c.leg1ok) << c.text;
        EXPECT_EQ(leg, c.leg1) << c.text;
        EXPECT_EQ(isNetComboTradeCode(c.text), c.net) << c.text;
    }
    EXPECT_TRUE(isFirstLeg("SPD a2405&a2409", "a2405"));
    EXPECT_FALSE(isFirstLeg("SPD a2405&a2409", "a2409"));

    CodeKey combo = infos().getTradeCodeKey("SPD a2405&a2409");
    EXPECT_TRUE(combo.isComboCode());
    EXPECT_FALSE(infos().getTradeCodeKey("IF2406").isComboCode());
    const TradeCodeKey* tk = combo.asTradeCodeKey();
    ASSERT_NE(tk, nullptr);
    EXPECT_EQ(tk->getLegTradeCodeKey(0), infos().getTradeCodeKey("a2405"));
    EXPECT_EQ(tk->getLegTradeCodeKey(1), infos().getTradeCodeKey("a2409"));
    EXPECT_FALSE(tk->getLegTradeCodeKey(2));

    auto [first, second] = CodeKey::parseComboCode(combo);
    EXPECT_EQ(first, infos().getTradeCodeKey("a2405"));
    EXPECT_EQ(second, infos().getTradeCodeKey("a2409"));
    auto none = CodeKey::parseComboCode(infos().getTradeCodeKey("IF2406"));
    EXPECT_FALSE(none.first);
    EXPECT_FALSE(none.second);
}

TEST_F(KeyTest, SameCodeAcrossQuoteAndTradeKeys) {
    CodeKey trade = infos().getTradeCodeKey("rb2410");
    CodeKey quote = infos().getVXCodeKey(2000, "rb2410");
    auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
    record->tradeCodeKey = trade;
    link(trade, record);
    link(quote, record);
    // The record does not carry the quote key yet: the sides stay apart.
    EXPECT_FALSE(CodeKey::isSameCode(trade, quote));
    EXPECT_EQ(quote.getTradeCodeKey(), trade);

    auto withQuote = std::make_shared<CodeInfo>(*record);
    withQuote->vxCodeKey = quote;
    link(trade, withQuote);
    link(quote, withQuote);
    EXPECT_TRUE(CodeKey::isSameCode(trade, quote));
    EXPECT_TRUE(CodeKey::isSameCode(CodeKey(), CodeKey()));
    EXPECT_FALSE(CodeKey::isSameCode(trade, infos().getTradeCodeKey("rb2501")));
    EXPECT_EQ(CodeKey(*withQuote), quote);

    // less orders different instruments by their trade keys, whichever side names them.
    CodeKey other = infos().getTradeCodeKey("rb2501");
    EXPECT_NE(CodeKey::less(trade, other), CodeKey::less(other, trade));
    EXPECT_EQ(CodeKey::less(quote, other), CodeKey::less(trade, other));
    EXPECT_EQ(CodeKey::less(other, quote), CodeKey::less(other, trade));
    EXPECT_EQ(CodeKey::less(quote, other.get()), CodeKey::less(quote, other));
    // One instrument's two keys still order strictly, by their own identity.
    EXPECT_NE(CodeKey::less(quote, trade), CodeKey::less(trade, quote));
}

TEST_F(KeyTest, JsonFormsRoundTrip) {
    // Leg 0 of the month-roll key is known in this run.
    const CodeKey leg0 = infos().getTradeCodeKey("a2405");
    auto legInfo = std::make_shared<CodeInfo>(CIS_TRADE);
    legInfo->tradeCodeKey = leg0;
    link(leg0, legInfo);
    // Every kind: quote, single trade, exchange combination, spread, month roll (kind 2 as well).
    const CodeKey keys[] = {infos().getVXCodeKey(3, "IF2406"), infos().getTradeCodeKey("rb2410"),
                            infos().getTradeCodeKey("SPD a2405&a2409"), infos().getTradeCodeKey("!A00000042"),
                            infos().getTradeCodeKey("!B a2405&a2409")};
    ASSERT_TRUE(keys[4]);
    for (const CodeKey& key : keys) {
        JDocMut doc;
        doc.create();
        JArrMut arr = doc.addArr("k");
        key.save(arr);
        JsonText text(doc);
        JDoc back(text.text().data(), text.length());
        ASSERT_TRUE(back.isValid());
        EXPECT_EQ(CodeKey(back["k"].toArr()), key) << text.text();
    }
    JDocMut doc;
    doc.create();
    JArrMut arr = doc.addArr("k");
    keys[0].save(arr);
    EXPECT_EQ(JsonText(doc).text(), R"({"k":[1,3,"IF2406"]})");

    JArrMut empty = doc.addArr("e");
    CodeKey().save(empty);
    EXPECT_EQ(empty.size(), 0u);
}

TEST_F(KeyTest, GarbageJsonFormsGiveEmptyHandles) {
    struct Case {
        const char* json;
        uint64_t asserts;
    } cases[] = {
        {R"([2,""])", 0},              // an empty code: no record
        {R"([7,"rb2410"])", 1},        // unknown kind
        {R"([])", 2},                  // no kind: getter and kind
        {R"(["rb2410"])", 2},
        {R"([-1,"rb2410"])", 2},
        {R"([1,5000000000,"IF2406"])", 1},  // market id beyond 32 bits
        {R"([3,"!Abad"])", 1},
        {R"([2,"!Bnolegs"])", 1},  // a month-roll text without legs
        {R"({"a":1})", 3},             // not an array: toArr, getter, kind
    };
    for (const Case& c : cases) {
        std::string text = std::string(R"({"k":)") + c.json + "}";
        JDoc doc(text.data(), text.size());
        ASSERT_TRUE(doc.isValid()) << c.json;
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(CodeKey(doc["k"].toArr())) << c.json;
        EXPECT_EQ(asserts.delta(), c.asserts) << c.json;
    }
}

TEST_F(KeyTest, CustomCombinationIsBuiltFromLegZero) {
    CodeKey leg0 = infos().getTradeCodeKey("a2405");
    auto legInfo = std::make_shared<CodeInfo>(CIS_TRADE);
    legInfo->tradeCodeKey = leg0;
    legInfo->priceTick = 1;
    legInfo->maxLimitOrderVolume = 1000;
    legInfo->setExchangeId("DCE");
    link(leg0, legInfo);

    CodeKey custom = infos().getTradeCodeKey("!B a2405&a2409");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom.getType(), CKT_TRADE);
    EXPECT_EQ(custom, infos().getTradeCodeKey("!B a2405&a2409"));
    CodeInfoPtr info = custom.getCodeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->priceTick, 1);
    EXPECT_EQ(info->maxLimitOrderVolume, 1000);
    EXPECT_STREQ(info->exchangeId, "DCE");
    EXPECT_EQ(info->name, L"!B a2405&a2409");
    EXPECT_EQ(info->sources, 0u);

    // Saved as kind 2, it is read back as the same month-roll key, not as a
    // plain key of that text that would resolve to nothing.
    JDocMut doc;
    doc.create();
    JArrMut arr = doc.addArr("k");
    custom.save(arr);
    JsonText text(doc);
    EXPECT_EQ(text.text(), R"({"k":[2,"!B a2405&a2409"]})");
    JDoc back(text.text().data(), text.length());
    CodeKey reread(back["k"].toArr());
    EXPECT_EQ(reread, custom);
    EXPECT_EQ(reread.getCodeInfo(), info);
}

// A month-roll key read back before its leg 0 is known keeps its text (it
// used to come back empty, and the order or position lost its instrument);
// its record is built once the leg has one.
TEST_F(KeyTest, MonthRollReadBeforeItsLegKeepsItsTextAndResolvesLater) {
    const std::string json = R"({"k":[2,"!B b2405&b2409"]})";
    JDoc doc(json.data(), json.size());
    vxtest::AssertCounter asserts;
    const CodeKey key(doc["k"].toArr());
    ASSERT_TRUE(key);
    ASSERT_TRUE(key.asTradeCodeKey());
    EXPECT_EQ(key.asTradeCodeKey()->text(), "!B b2405&b2409");
    EXPECT_FALSE(key.getCodeInfo());
    EXPECT_FALSE(key.getCodeInfo());  // asked again while the leg is still unknown
    EXPECT_EQ(asserts.delta(), 0u);
    // Saved while waiting, it is the same text.
    JDocMut saved;
    saved.create();
    JArrMut arr = saved.addArr("k");
    key.save(arr);
    EXPECT_EQ(JsonText(saved).text(), json);

    const CodeKey leg0 = infos().getTradeCodeKey("b2405");
    auto legInfo = std::make_shared<CodeInfo>(CIS_TRADE);
    legInfo->tradeCodeKey = leg0;
    legInfo->priceTick = 2;
    legInfo->setExchangeId("DCE");
    link(leg0, legInfo);

    const CodeInfoPtr info = key.getCodeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tradeCodeKey, key);
    EXPECT_EQ(info->name, L"!B b2405&b2409");
    EXPECT_EQ(info->priceTick, 2);
    EXPECT_STREQ(info->exchangeId, "DCE");
    EXPECT_EQ(CodeKey(doc["k"].toArr()), key);
    EXPECT_EQ(CodeKey(doc["k"].toArr()).getCodeInfo(), info);
}

TEST_F(KeyTest, TextHashKeepsTheOriginalValues) {
    EXPECT_EQ(codeTextHash(""), 1315423911u);
    EXPECT_EQ(vxCodeHash(0, "rb2410"), 0u);
    // GBK bytes count as negative values.
    const std::string gbk("\xB0\xD7", 2);
    uint64_t unsignedHash = 1315423911ULL;
    for (unsigned char c : gbk) unsignedHash ^= (unsignedHash << 5) + (unsignedHash >> 2) + c;
    EXPECT_NE(codeTextHash(gbk), unsignedHash);

    // Quote keys of market 0 share one hash and are still told apart.
    EXPECT_NE(infos().getVXCodeKey(0, "A"), infos().getVXCodeKey(0, "B"));
}

TEST_F(KeyTest, PrecisionFallsBackWhenNothingResolves) {
    EXPECT_EQ(CodeKey().getPrecision(), 2);
    EXPECT_EQ(CodeKey().getPrecisionOr(16), 16);
    CodeKey key = infos().getTradeCodeKey("ag2412");
    auto record = std::make_shared<CodeInfo>(CIS_TRADE);
    record->tradeCodeKey = key;
    record->priceDecimals = 0;
    link(key, record);
    EXPECT_EQ(key.getPrecision(), 0);
    EXPECT_EQ(key.getPrecisionMin2(), 2);
}

}  // namespace
