// The web report's sign-on token: the exact plaintext layout the report
// service reads back, the limits of its fields on both sides, the random filler
// that makes two tokens of one second differ, and the hex form of the cipher.

#include "Halvane/Frame/TitleLinkToken.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace TitleLinkToken;

constexpr std::string_view kTestKey = "ABCDEF0123456789ABCDEF01";

// A fixed random source: the same bytes over and over.
RandomByte counting() {
    auto n = std::make_shared<uint8_t>(0);
    return [n] { return (*n)++; };
}

// With a known random source the deciphered token is exactly the documented
// layout: identity row, L and T, L filler, password, T filler, 0x01, time LE.
TEST(TitleLinkTokenTest, DecryptedTokenHasTheExactLayout) {
    const Identity id{"app_1", "9999", "8001"};
    const std::optional<std::string> text = plaintext(id, "pa ss", 0x01020304u, counting());
    ASSERT_TRUE(text);
    const std::optional<std::string> hex = encryptHex(*text, kTestKey);
    ASSERT_TRUE(hex);
    const std::optional<std::string> back = decryptHex(*hex, kTestKey);
    ASSERT_TRUE(back);
    // Bytes 0 and 1 of the source: L = 0 % 5 + 2, T = 1 % 5 + 2; filler bytes 2.. as 2 % 95 + 32 ...
    std::string expected = "app_1\x01" "9999\x01" "8001\x01";
    expected += '\x02';
    expected += '\x03';
    expected += "\x22\x23";  // bytes 2, 3
    expected += "pa ss";
    expected += "\x24\x25\x26";  // bytes 4, 5, 6
    expected += '\x01';
    expected += std::string("\x04\x03\x02\x01", 4);
    EXPECT_EQ(*back, expected);
}

// Filler lengths stay within 2..6 and filler characters within 32..126 over
// every value the random source can give.
TEST(TitleLinkTokenTest, FillerStaysInItsRanges) {
    for (int start = 0; start < 256; ++start) {
        auto n = std::make_shared<uint8_t>(static_cast<uint8_t>(start));
        const std::optional<std::string> text =
            plaintext({"a", "b", "c"}, "", 0, [n] { return (*n)++; });
        ASSERT_TRUE(text);
        const size_t row = 6;
        const int lead = (*text)[row], trail = (*text)[row + 1];
        ASSERT_GE(lead, 2);
        ASSERT_LE(lead, 6);
        ASSERT_GE(trail, 2);
        ASSERT_LE(trail, 6);
        ASSERT_EQ(text->size(), row + 2 + lead + trail + 5);
        for (int k = 0; k < lead + trail; ++k) {
            const unsigned char c = static_cast<unsigned char>((*text)[row + 2 + k]);
            ASSERT_GE(c, 32);
            ASSERT_LE(c, 126);
        }
    }
}

// The identity row may be 128 bytes, not 129; the password 40, not 41.
TEST(TitleLinkTokenTest, FieldLimitsOnBothSides) {
    const std::string app125(125, 'a');  // 125 + three separators = 128
    EXPECT_TRUE(plaintext({app125, "", ""}, "", 0));
    EXPECT_FALSE(plaintext({app125 + "a", "", ""}, "", 0));
    EXPECT_TRUE(plaintext({"a", "b", "c"}, std::string(40, 'p'), 0));
    EXPECT_FALSE(plaintext({"a", "b", "c"}, std::string(41, 'p'), 0));
}

// From the system's random device two tokens of the same second differ, and
// the hex text is upper-case and a whole number of cipher blocks.
TEST(TitleLinkTokenTest, TokensOfOneSecondDiffer) {
    const std::optional<std::string> a = encryptHex(*plaintext({"x", "y", "z"}, "pw", 1700000000), kTestKey);
    const std::optional<std::string> b = encryptHex(*plaintext({"x", "y", "z"}, "pw", 1700000000), kTestKey);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    for (const std::string* t : {&*a, &*b}) {
        EXPECT_EQ(t->size() % 16, 0u);
        EXPECT_EQ(t->find_first_not_of("0123456789ABCDEF"), std::string::npos) << *t;
    }
}

// A key of the wrong length is refused; text under another key or not of
// whole hex blocks does not decipher.
TEST(TitleLinkTokenTest, RefusesBadKeysAndBadHex) {
    EXPECT_FALSE(encryptHex("x", "short"));
    EXPECT_FALSE(encryptHex("x", std::string(25, 'A')));
    const std::string hex = *encryptHex("hello", kTestKey);
    EXPECT_FALSE(decryptHex(hex.substr(0, hex.size() - 2), kTestKey));
    EXPECT_FALSE(decryptHex(std::string(hex.size(), 'g'), kTestKey));
    const std::optional<std::string> other = decryptHex(hex, "000000000000000000000000");
    EXPECT_TRUE(!other || *other != "hello");
    EXPECT_EQ(buildKey().size(), kKeyLength);
}

}  // namespace
