// Registration frames of the push connection: the count over its
// placeholder, the kind at the end, and frames closed at their limits.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "VXQuotation/Vexo/PushRegFrames.h"
#include "tests/VXQuotation/CatalogFixture.h"

namespace {

class PushFrames : public CatalogTest {
protected:
    // A trade key linked to a quote-side key of market 2000.
    static CodeKey watched(const std::string& code) {
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos().getTradeCodeKey(code);
        record->vxCodeKey = infos().getVXCodeKey(2000, code);
        record->name = L"测试";
        std::unique_lock lock(infos().keyLock());
        infos().addCodeInfoUnsafe(record);
        return record->tradeCodeKey;
    }
};

}  // namespace

TEST_F(PushFrames, OneFrameCarriesTheCountTheInstrumentsAndTheKind) {
    const CodeKeySet keys{watched("rb2410"), watched("hc2410"), watched("ag2412")};
    const auto frames = PushRegFrames::build(PushRegFrames::kKindRemove, keys);
    ASSERT_EQ(frames.size(), 1u);
    std::string pairs;
    for (const CodeKey& k : keys) pairs += fmt::format("|2=2000|3={}", k.getVXCodeKey().asVXCodeKey()->code());
    EXPECT_EQ(frames[0], "1=3  " + pairs + "|7=2");
    EXPECT_EQ(PushRegFrames::removeAll(), "|7=3");
    EXPECT_TRUE(PushRegFrames::build(1, {}).empty());
}

// Keys without a quote-side key are left out; the frame still goes, count 0.
TEST_F(PushFrames, KeysWithoutAQuoteKeyAreLeftOut) {
    const auto frames = PushRegFrames::build(1, CodeKeySet{infos().getTradeCodeKey("zz9999"), CodeKey()});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], "1=0  |7=1");
}

// A frame closes once its payload passed 4000 bytes: with codes of 6
// characters at the 250th instrument (4005 bytes), with codes of 30 at the
// 100th. (A pair takes at least 8 bytes, so the byte limit always comes
// before the count limit of 990.)
TEST_F(PushFrames, FramesCloseOncePastTheirLimits) {
    struct Case {
        size_t keys;
        size_t codeLength;
        std::vector<int> counts;
    } cases[] = {{249, 6, {249}}, {250, 6, {250}}, {251, 6, {250, 1}}, {201, 30, {100, 100, 1}}};
    for (const Case& c : cases) {
        CodeKeySet keys;
        for (size_t i = 0; i < c.keys; ++i)
            keys.insert(watched(fmt::format("{:0>{}}", i, c.codeLength)));
        const auto frames = PushRegFrames::build(0, keys);
        ASSERT_EQ(frames.size(), c.counts.size()) << c.keys << " keys";
        for (size_t f = 0; f < frames.size(); ++f) {
            EXPECT_EQ(std::stoi(frames[f].substr(2, 3)), c.counts[f]) << c.keys << " keys, frame " << f;
            EXPECT_TRUE(frames[f].ends_with("|7=0"));
            EXPECT_LE(frames[f].size(), PushRegFrames::kCloseAfterBytes + 64);
        }
    }
}

// A quote-side key with an empty code text would end the server's reading of
// the frame while the count says more: it is left out with one record and the
// count covers only what was written.
TEST_F(PushFrames, AKeyWithAnEmptyCodeIsLeftOutOfTheCount) {
    // The catalogue never interns such a key; a key made by hand can have one.
    const CodeKey noCode(std::make_shared<VXCodeKey>(2000, ""));
    const CodeKeySet keys{noCode, watched("rb2410")};
    vxtest::AssertCounter asserts;
    const auto frames = PushRegFrames::build(1, keys);
    EXPECT_EQ(asserts.delta(), 1u);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], "1=1  |2=2000|3=rb2410|7=1");
}
