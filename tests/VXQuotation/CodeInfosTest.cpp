/*
 * Exercises the code registry: spreads are added and removed, then looked up by code, leg, name
 * and pinyin, and a trade key is read from and written to JSON. The fixture builds each spread
 * from a small JSON text. Its add and remove helpers hold the spread lock around the unsafe
 * registry calls and release it on return, so the lookups that follow run without it.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "CatalogFixture.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

class RegistryTest : public CatalogTest {
protected:
    // A stored spread over two legs.
    std::shared_ptr<ArbCodeInfo> spread(uint32_t id, const char* name, const char* leg0, const char* leg1) {
        // The arguments are pasted in unescaped, so they must hold no quote or backslash. Member h
        // takes the name and each a in aci7 takes a leg code, in leg order.
        std::string json = std::string(R"({"h":")") + name + R"(","aci8":2,"aci7":[{"a":")" + leg0 +
                           R"("},{"a":")" + leg1 + R"("}]})";
        JDoc doc(json.data(), json.size());
        return std::make_shared<ArbCodeInfo>(id, JObj(doc.root()));
    }
    bool add(const std::shared_ptr<ArbCodeInfo>& arb) {
        std::unique_lock lock(infos().spreadLock());
        return infos().addArbCodeUnsafe(arb);
    }
    void remove(const std::shared_ptr<ArbCodeInfo>& arb) {
        std::unique_lock lock(infos().spreadLock());
        infos()._delArbCodeUnsafe(arb);
    }
};

TEST_F(RegistryTest, SpreadsAreFoundByCodeLegAndName) {
    auto a = spread(1, "价差一", "m2409", "m2501");
    auto b = spread(2, "价差二", "m2409", "y2409");
    auto c = spread(3, "价差三", "p2409", "m2409");
    for (auto& s : {a, b, c}) ASSERT_TRUE(add(s));
    EXPECT_FALSE(add(spread(2, "重复", "a", "b")));  // a code registered twice

    // The id becomes "!A" plus eight zero-padded digits, so id 2 is found as !A00000002.
    EXPECT_EQ(infos().getArbCodeInfo("!A00000002"), b);
    EXPECT_FALSE(infos().getArbCodeInfo("!A00000009"));
    // m2409 is leg 0 of a and b but leg 1 of c, so a count of 3 shows that both legs are indexed.
    EXPECT_EQ(infos().getArbCodesByLeg("m2409").size(), 3u);
    EXPECT_EQ(infos().getArbCodesByLeg("y2409").size(), 1u);
    EXPECT_TRUE(infos().getArbCodesByLeg("rb2410").empty());
    EXPECT_TRUE(infos().hasArbName(L"价差二"));

    // The key of a registered spread finds its record; the key's own lookup stays empty.
    CodeKey key = infos().getTradeCodeKey("!A00000002");
    EXPECT_EQ(key.getArbCodeInfo(), b);
    EXPECT_FALSE(key.getCodeInfo());
    EXPECT_EQ(key->getCodeInfoBase().get(), b.get());
    EXPECT_FALSE(infos().getTradeCodeKey("rb2410").getArbCodeInfo());
    EXPECT_FALSE(CodeKey().getArbCodeInfo());

    remove(b);
    EXPECT_EQ(infos().getArbCodesByLeg("m2409").size(), 2u);
    EXPECT_TRUE(infos().getArbCodesByLeg("y2409").empty());
    EXPECT_FALSE(infos().getArbCodeInfo("!A00000002"));
    EXPECT_FALSE(infos().hasArbName(L"价差二"));
}

TEST_F(RegistryTest, ASharedNameStaysWithARegisteredSpread) {
    auto first = spread(1, "同名", "m2409", "m2501");
    auto second = spread(2, "同名", "y2409", "y2501");
    ASSERT_TRUE(add(first));
    // Only a repeated code is refused; a repeated name is accepted.
    ASSERT_TRUE(add(second));
    EXPECT_EQ(infos().getArbCodeInfo("!A00000002"), second);

    // Deleting the second must not take the name from the first.
    remove(second);
    EXPECT_TRUE(infos().hasArbName(L"同名"));
    // Deleting the first while the second is registered hands the name on.
    ASSERT_TRUE(add(second));
    remove(first);
    EXPECT_TRUE(infos().hasArbName(L"同名"));
    remove(second);
    EXPECT_FALSE(infos().hasArbName(L"同名"));
}

TEST_F(RegistryTest, SearchByPinyinInitialsOrName) {
    ASSERT_TRUE(add(spread(1, "豆粕价差", "m2409", "m2501")));
    ASSERT_TRUE(add(spread(2, "棕榈油", "p2409", "p2501")));
    // The initials of 豆粕价差 are DPJC, so DP matches on its leading part, while 棕榈油 gives ZLY and
    // stays out.
    auto found = infos().searchByPinyin(L"DP");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], infos().getTradeCodeKey("!A00000001"));
    EXPECT_EQ(infos().searchByPinyin(L"棕榈").size(), 1u);
    // An empty search text matches nothing, not every spread.
    EXPECT_TRUE(infos().searchByPinyin(L"").empty());
}

TEST_F(RegistryTest, LoadTradeCodeKeyReadsMemberA) {
    struct Case {
        const char* json;
        const char* code;  // empty: no key
    } cases[] = {
        {R"({"a":"rb2410"})", "rb2410"},
        {R"({"a":1})", ""},
        {R"({})", ""},
        {R"({"a":""})", ""},
    };
    for (const Case& c : cases) {
        JDoc doc(c.json, std::strlen(c.json));
        CodeKey key = infos().loadTradeCodeKey(JObj(doc.root()));
        const TradeCodeKey* tk = key.asTradeCodeKey();
        // The cases without a key give a null pointer here, which must be tested before text() and
        // compares as an empty string.
        EXPECT_EQ(tk ? std::string(tk->text()) : std::string(), c.code) << c.json;
    }
    JDocMut out;
    out.create();
    // Writing uses the same member a that loading reads, so the saved form equals the first case's
    // input.
    infos().getTradeCodeKey("rb2410").asTradeCodeKey()->saveTo(out);
    EXPECT_EQ(JsonText(out).text(), R"({"a":"rb2410"})");
}

}  // namespace
