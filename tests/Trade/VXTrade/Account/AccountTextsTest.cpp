// The texts an account builds from broker records.

#include <gtest/gtest.h>

#include <cstring>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountTexts.h"

namespace {

TEST(AccountTextsTest, StatusNamesAndUnknownCodes) {
    struct Case {
        char code;
        const wchar_t* name;
    };
    for (const Case& c : {Case{'0', L"开盘前"}, Case{'2', L"连续交易"}, Case{'7', L"交易业务处理"}, Case{'8', L"未知"},
                          Case{0, L"未知"}})
        EXPECT_STREQ(account_texts::statusName(c.code), c.name) << int(c.code);
    EXPECT_STREQ(account_texts::reasonName('3'), L"熔断");
    EXPECT_STREQ(account_texts::reasonName('1'), L"未知");
}

// A GBK message that fills its field without a terminator, its last character
// cut in half by the field's end: the whole characters are kept, the cut one
// becomes a single replacement character.
TEST(AccountTextsTest, AnErrorMessageFillingItsFieldIsNeverCutInsideACharacter) {
    CThostFtdcRspInfoField info{};
    const std::string gbk = to_gbk(L"错");  // two bytes
    static_assert(sizeof info.ErrorMsg % 2 == 1);
    for (size_t at = 0; at + 2 <= sizeof info.ErrorMsg; at += 2) std::memcpy(info.ErrorMsg + at, gbk.data(), 2);
    info.ErrorMsg[sizeof info.ErrorMsg - 1] = gbk[0];  // half a character, no terminator
    const std::wstring text = account_texts::errorText(info);
    ASSERT_EQ(text.size(), sizeof info.ErrorMsg / 2 + 1);
    EXPECT_EQ(text.substr(0, sizeof info.ErrorMsg / 2), std::wstring(sizeof info.ErrorMsg / 2, L'错'));
    EXPECT_NE(text.back(), L'错');
}

}  // namespace
