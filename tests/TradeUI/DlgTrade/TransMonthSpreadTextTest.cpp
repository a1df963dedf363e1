// The month roll's spread text: only a whole number is a spread, so a typo
// never goes out as a roll at spread 0.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TradeUI/DlgTrade/DlgSubTradeTransMonth.h"

namespace vxtest {
namespace {

TEST(TransMonthSpreadText, OnlyAWholeValidNumberIsASpread) {
    const struct {
        const wchar_t* text;
        std::optional<double> spread;
    } cases[] = {
        {L"0", 0.0},
        {L"50", 50.0},
        {L"-12.5", -12.5},
        {L"1e18", 1e18},
        {L"", std::nullopt},
        {L"abc", std::nullopt},
        {L"5x", std::nullopt},
        {L" 5", std::nullopt},
        {L"1e19", std::nullopt},
        {L"1e400", std::nullopt},
        {L"inf", std::nullopt},
        {L"nan", std::nullopt},
        {L"2.2250738585072014e-308", std::nullopt},
        {L"-2.2250738585072014e-308", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        EXPECT_EQ(parseSpreadText(c.text), c.spread);
    }
}

}  // namespace
}  // namespace vxtest
