/*
 * Builds one quote for a catalogued instrument and checks the value type, text and colours that
 * the quote columns derive from it. SetUp links the instrument's decimals and volume unit under
 * the same key the quote carries, which is how the two meet. The text and color helpers both go
 * through getQuoteColumnValue with a fresh cell, so no colour carries over between calls. The test
 * changes the quote's prices as it goes, so its later checks depend on the order of the steps.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Trade/VXTrade/QuoteColumns.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "VXQuotation/QuoteData.h"
#include "tests/VXQuotation/CatalogFixture.h"

namespace {

class QuoteColumnsTest : public CatalogTest {
protected:
    // The base set-up comes first because the catalog reached through infos() and link() belongs
    // to it.
    void SetUp() override {
        CatalogTest::SetUp();
        key = infos().getTradeCodeKey(std::string_view("IF2506"));
        auto info = std::make_shared<CodeInfo>(CIS_TRADE);
        info->tradeCodeKey = key;
        info->priceDecimals = 1;
        info->volumeUnit = 100;
        info->volumeMultiple = 300;
        link(key, info);
        q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key;
        q->lastPrice = 3900;
        q->preSettlementPrice = 3800;
        q->upperLimitPrice = 4180;
        q->lowerLimitPrice = 3420;
        q->volume = 12345;
        q->openInterest = 900;
        q->preOpenInterest = 1000;
    }
    std::wstring text(int column, uint32_t* background = nullptr) {
        ItemTextColor cell;
        return getQuoteColumnValue(*q, column, cell, background);
    }
    uint32_t color(int column, uint32_t* background = nullptr) {
        ItemTextColor cell;
        getQuoteColumnValue(*q, column, cell, background);
        return cell.color;
    }

    CodeKey key;
    std::shared_ptr<QuoteData> q;
};

TEST_F(QuoteColumnsTest, ValuesTextsAndColours) {
    const TradeThemeColors theme = tradeThemeColors();
    const QuoteThemeColors quoteTheme = quoteThemeColors();
    // The expected texts follow from SetUp: volume 12345 in units of 100 shows as 123, open
    // interest 900 - 1000 as -100, the change 3900 - 3800 as 100.0, and 100 / 3800 as 2.63
    // percent.
    struct Case {
        int column;
        int32_t type;
        const wchar_t* text;
    } cases[] = {
        {138, FVT_FIXED, L"3900.0"},  {113, FVT_FIXED, L"123"},  {8137, FVT_FIXED, L"-100"},
        {8201, FVT_FIXED_SIGNED, L"100.0"}, {8200, FVT_FIXED_SIGNED, L"2.63"}, {2016, FVT_INT, L"0"},
        {8074, FVT_HHMMSS, L"--"},
        {9999, FVT_EMPTY, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getQuoteValue(*q, c.column).getType(), c.type) << c.column;
        EXPECT_EQ(text(c.column), c.text) << c.column;
    }
    EXPECT_EQ(color(138), theme.up);
    EXPECT_EQ(color(113), quoteTheme.volume);
    // The change percent keeps both decimals: a column reads alike.
    q->lastPrice = 3819;
    // 19 / 3800 is exactly 0.5 percent.
    EXPECT_EQ(text(8200), L"0.50");
    q->lastPrice = 3800;
    EXPECT_EQ(text(8200), L"0.00");

    uint32_t background = 1;
    // The price equals the upper limit exactly, so touching the limit is enough for the limit
    // colours.
    q->lastPrice = 4180;
    EXPECT_EQ(color(138, &background), quoteTheme.limitText);
    EXPECT_EQ(background, quoteTheme.limitUpBack);
    q->lastPrice = 3420;
    EXPECT_EQ(color(138, &background), quoteTheme.limitText);
    EXPECT_EQ(background, quoteTheme.limitDownBack);
    q->lastPrice = 3800;
    // At 3800 the price equals the pre-settlement price, neither up nor down. The variable still
    // holds the limit-down colour, so the 0 below proves that the call clears it.
    EXPECT_EQ(color(138, &background), theme.neutral);
    EXPECT_EQ(background, 0u);

    // A base price of 0 gives an infinite change percent, shown as invalid.
    q->preSettlementPrice = 0;
    // The last price is still 3800, so this divides a nonzero change by 0; the raw value stays
    // infinite and only the text replaces it.
    const FieldValue percent = getQuoteValue(*q, 8200);
    EXPECT_TRUE(std::isinf(percent.getDouble()));
    EXPECT_EQ(text(8200), L"--");
}

}  // namespace
