/*
 * Checks what instrument records show in a grid: the text and type code of their numbered columns,
 * and the rank they give a search text. Records are built from trade fields and linked into the
 * catalogue, while FakeServices supplies prices, option information, rates and the trading day.
 * The option columns combine these sources, so a case changes the fake's maps and reads the same
 * columns again.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "MarketFixture.h"
#include "Trade/VXTrade/FieldValue.h"
#include "VXQuotation/NullCodeInfo.h"

namespace {

class ColumnsTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        services.install();
        // The underlying's price behind the option columns: 300 above the strike of 3000 used in
        // these cases.
        services.prices["m2509"] = 3300;
    }

    // Class '2' makes an option of product m_o, any other class a record of product m. The record
    // is linked under its trade code only; it has no quote key until a case sets one, and the fake
    // finds option information by quote key alone.
    std::shared_ptr<CodeInfo> record(const char* code, char productClass, char type = 0, double strike = INVALID_VALUE) {
        TradeInstrumentFields f;
        f.instrumentId = code;
        f.exchangeId = "DCE";
        f.instrumentName = code;
        f.productId = productClass == '2' ? "m_o" : "m";
        f.productClass = productClass;
        f.positionDateType = '2';
        f.optionsType = type;
        f.strikePrice = strike;
        f.underlyingInstrId = "m2509";
        f.expireDate = "20250606";
        f.volumeMultiple = 10;
        f.priceTick = 1;
        f.maxLimitOrderVolume = 1000;
        f.maxMarketOrderVolume = 1000;
        f.minLimitOrderVolume = 1;
        f.minMarketOrderVolume = 1;
        auto info = std::make_shared<CodeInfo>(f, CodeKey(), L"");
        info->priceDecimals = 1;
        link(info->tradeCodeKey, info);
        return info;
    }

    // The installed callbacks hold a pointer to this object, so it has to live as long as they can
    // be called. As a member it lasts through the whole case.
    vxtest::FakeServices services;
};

TEST_F(ColumnsTest, BaseAndInstrumentColumns) {
    auto future = record("m2509", '1');
    future->tradeName = L"豆粕2509";
    struct Case {
        int column;
        const wchar_t* text;
    } cases[] = {
        {63, L"m2509"}, {8308, L"m2509"}, {64, L"豆粕2509"}, {54, L"DCE"}, {244, L"10"}, {245, L"1"},
        {754, L"20250606"}, {8067, L"1000"}, {8068, L"1"}, {8153, L"4"}, {8160, L"10"}, {520, L""},
        {3004, L""}, {8130, L"--"}, {9999, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(future->getCellText(c.column), c.text) << c.column;

    future->maxMarketOrderVolume = 200;
    // The market order limit appears in brackets only when it differs from the limit order's; with
    // both at 1000 the text above is plain "1000".
    EXPECT_EQ(future->getCellText(8067), L"1000(200)");
    future->priceTick = 0.2;
    // Multiplier times tick: 10 times 0.2 is 2, where the tick of 1 gave 10 above.
    EXPECT_EQ(future->getCellText(8160), L"2");
    EXPECT_EQ(future->getCellText(245), L"0.2");

    // Records that are not exchange instruments answer the base columns.
    EXPECT_EQ(NullCodeInfo::instance()->getCellText(754), L"--");
    EXPECT_EQ(NullCodeInfo::instance()->getCellText(8065), L"2147483647");
}

// Grids sort and align by the value's type code, so each column must carry the
// type its table gives, not just the right text.
TEST_F(ColumnsTest, ValuesCarryTheColumnTypeCodes) {
    auto future = record("m2509", '1');
    auto option = record("m2509-C-3000", '2', '1', 3000);
    const struct {
        const CodeInfo* info;
        int column;
        int32_t type;
    } cases[] = {
        {future.get(), 54, FVT_TEXT},       {future.get(), 63, FVT_WTEXT},     {future.get(), 64, FVT_WTEXT},
        {future.get(), 244, FVT_UINT},      {future.get(), 245, FVT_PRICE},    {future.get(), 754, FVT_DATE},
        {future.get(), 8063, FVT_INT},      {future.get(), 8067, FVT_OWNED_WTEXT},
        {future.get(), 8153, FVT_INT},      {future.get(), 9999, FVT_EMPTY},   {option.get(), 269, FVT_DOUBLE},
        {option.get(), 3004, FVT_OPTION_TYPE}, {option.get(), 3007, FVT_PRICE}, {option.get(), 8130, FVT_ROUNDED},
        {option.get(), 8144, FVT_ROUNDED},  {option.get(), 8159, FVT_MONEYNESS}, {option.get(), 8160, FVT_PRICE},
    };
    for (const auto& c : cases) EXPECT_EQ(c.info->getValue(c.column).getType(), c.type) << c.column;
    // The base columns answer the key itself for the trade code.
    const CodeInfoBase& base = *NullCodeInfo::instance();
    // An exchange instrument answers FVT_WTEXT for this same column, as the table above has it.
    EXPECT_EQ(base.getValue(63).getType(), FVT_CODEKEY);
}

TEST_F(ColumnsTest, OptionColumns) {
    auto underlying = record("m2509", '1');
    auto call = record("m2509-C-3000", '2', '1', 3000);
    auto put = record("m2509-P-3000", '2', '2', 3000);
    // Only the call gets a quote key and option information. The put has neither, which leaves its
    // column 520 empty while the call shows its expiry date there.
    call->setVXCodeKey(infos().getVXCodeKey(2101, "m2509-C-3000"));
    auto oi = std::make_shared<OptionInfo>();
    oi->volatility = 0.2;
    oi->exerciseStyle = '0';
    oi->underlyingKey = infos().getOrNewTradeCodeKey("m2509");
    services.optionInfos[call->vxCodeKey.get()] = oi;
    services.prices["m2509-C-3000"] = 350;

    // With the underlying at 3300 and a strike of 3000 the call's intrinsic value is 300 and the
    // put's 0. The call's price of 350 leaves 50 for column 8135. Column 8144 is the distance from
    // the strike in percent, 300 / 3000 = 10.00, with the sign turned for the put.
    struct Case {
        const std::shared_ptr<CodeInfo>* info;
        int column;
        const wchar_t* text;
    } cases[] = {
        {&call, 3004, L"认购"},  {&put, 3004, L"认沽"},   {&call, 269, L"3000"}, {&call, 3007, L"300"},
        {&put, 3007, L"0"},      {&call, 8135, L"50"},    {&call, 8144, L"10.00"}, {&put, 8144, L"-10.00"},
        {&call, 8159, L"实值"},  {&put, 8159, L"虚值"},   {&call, 520, L"20250606"}, {&put, 520, L""},
    };
    for (const Case& c : cases) EXPECT_EQ((*c.info)->getCellText(c.column), c.text) << c.column;

    // Greeks with four decimals; the delta of a deep in-the-money call is near 1.
    const std::wstring delta = call->getCellText(8130);
    // Six characters are "0." and four digits; the last three digits are left open.
    EXPECT_EQ(delta.size(), 6u);
    EXPECT_EQ(delta.substr(0, 3), L"0.9");

    oi->exerciseStyle = '1';
    oi->setReplaced();  // a fresh record arrives: American
    auto american = std::make_shared<OptionInfo>();
    american->exerciseStyle = '1';
    american->underlyingKey = oi->underlyingKey;
    // Nothing reads the option information between setReplaced and this line, so the next read
    // already finds the new record.
    services.optionInfos[call->vxCodeKey.get()] = american;
    EXPECT_EQ(call->getCellText(521), L"--");

    services.prices.erase("m2509");
    EXPECT_EQ(call->getCellText(8144), L"--");  // no underlying quote: the not-yet-known value
    EXPECT_EQ(call->getCellText(8159), L"");
}

TEST_F(ColumnsTest, SearchRanks) {
    auto rb = record("rb2510", '1');
    rb->tradeName = L"螺纹钢2510";
    auto sr = std::make_shared<CodeInfo>(CIS_QUOTE);
    sr->setVXCodeKey(infos().getVXCodeKey(2201, "SR2505"));
    sr->setBRCode("SR2505");  // CZCE: trade code SR505
    sr->setName(L"白糖505");
    sr->tradeName = L"白糖505";

    // Ranks come in three groups of four: 1 to 4 for the whole text, 5 to 8 for its start, 9 to 12
    // for a match further in. Within a group the order is trade code, name, pinyin initials, quote
    // code. "2505" occurs only in the quote code SR2505, not in SR505 or the name, so it ranks 12.
    // No match and an empty text both give 0.
    struct Case {
        const std::shared_ptr<CodeInfo>* info;
        const wchar_t* text;
        int rank;
    } cases[] = {
        {&rb, L"RB2510", 1}, {&rb, L"RB", 5},         {&rb, L"2510", 9},       {&rb, L"LWG2510", 3},
        {&rb, L"LWG", 7},    {&rb, L"WG", 11},        {&rb, L"螺纹钢2510", 2}, {&rb, L"螺纹", 6},
        {&rb, L"纹钢", 10},  {&rb, L"XYZ", 0},        {&rb, L"", 0},           {&sr, L"SR505", 1},
        {&sr, L"SR2505", 4}, {&sr, L"SR25", 8},       {&sr, L"2505", 12},      {&sr, L"BT", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ((*c.info)->matchSearchText(c.text), c.rank) << to_utf8String(c.text);
}

}  // namespace
