// The inline sort key of code texts orders exactly as the texts do, on both
// sides of each eight of its sixteen held bytes.

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "VXQuotation/SortByKeys.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

int sign(std::strong_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }

TEST(CodeTextOrderTest, OrdersEveryPairAsTheTextsDo) {
    const std::vector<std::string> texts = {
        "",
        "a",
        "a0",
        "Z",
        "rb250",
        "rb2501",
        "abcdefg",     // 7 bytes: padded
        "abcdefgh",    // exactly the held bytes
        "abcdefgh0",   // 9: equal heads, the texts decide
        "abcdefgi",
        "m2509-C-",
        "m2509-C-300",
        "m2509-C-2950",
        "m2509-C-3000",
        "m2509-C-3000&",
        "m2509-C-3000000",     // 15
        "m2509-C-30000000",    // 16: all held
        "m2509-C-300000000",   // 17: equal held bytes, the texts decide
        "m2509-C-30000001",
        "\x7f",
        "\xe8\xb1\x86\xe7\xb2\x95",  // UTF-8 bytes sort after ASCII, as unsigned bytes
        "\xe8\xb1\x86",
        "SP m2509&m2601",
    };
    for (const std::string& x : texts) {
        for (const std::string& y : texts) {
            SCOPED_TRACE("'" + x + "' against '" + y + "'");
            const CodeTextOrder a(x), b(y);
            EXPECT_EQ(sign(a <=> b), sign(std::string_view(x).compare(y)));
            EXPECT_EQ(a == b, x == y);
        }
    }
}

}  // namespace
