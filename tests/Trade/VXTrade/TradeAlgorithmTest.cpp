/*
 * Checks margin, commission and profit arithmetic against figures worked out by hand for one
 * future and one option, both with a volume multiple of 10. The fixture registers the two
 * instruments and points the global quote lookup at its own map, so a test decides which prices
 * exist by calling setQuote. Rate objects are built from zeroed CTP records filled field by field.
 * Failure paths are checked through the sentinel or empty optional returned and, in places,
 * through a running count of asserts.
 */
#include <cstring>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "tests/VXQuotation/CatalogFixture.h"

namespace {

// N is deduced from the array, so a bare pointer will not compile. Text longer than N - 1 is cut,
// and the last byte stays zero.
template <size_t N>
void put(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

class TradeAlgorithmTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // The lambda captures this, so the lookup must not outlive the fixture; TearDown clears it
        // for that reason.
        TradeQuotes::setLookup([this](const CodeKey& key) -> QuoteDataPtr {
            auto found = quotes.find(key);
            return found == quotes.end() ? nullptr : found->second;
        });
        rb = addInstrument("rb2510", 10, CT_FUTURE, true);
        option = addInstrument("m2509-C-3000", 10, CT_OPTION, false);
    }
    void TearDown() override { TradeQuotes::setLookup(nullptr); }

    CodeKey addInstrument(const char* code, int32_t multiple, uint8_t kind, bool useHistory) {
        CodeKey key = infos().getTradeCodeKey(std::string_view(code));
        auto info = std::make_shared<CodeInfo>(CIS_TRADE);
        info->tradeCodeKey = key;
        info->volumeMultiple = multiple;
        info->commodityType = kind;
        info->useHistory = useHistory;
        link(key, info);
        return key;
    }
    void setQuote(const CodeKey& key, double last, double bid, double ask, double preSettle = 3400) {
        // Each call stores a new object instead of editing the old one, so a pointer handed out
        // earlier keeps its old prices.
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key;
        q->lastPrice = last;
        q->volume = 1;
        q->preSettlementPrice = preSettle;
        q->askBid[0] = {5, 5, bid, ask};
        quotes[key] = q;
    }

    std::map<CodeKey, QuoteDataPtr> quotes;
    CodeKey rb, option;
};

TEST_F(TradeAlgorithmTest, FuturesMargin) {
    CTP_677::CThostFtdcInstrumentMarginRateField rec{};
    put(rec.InstrumentID, "rb2510");
    rec.HedgeFlag = '1';
    rec.LongMarginRatioByMoney = 0.1;
    rec.ShortMarginRatioByMoney = 0.1;
    CommonMarginRateInfo margin(rec);
    EXPECT_EQ(margin.codeKey, rb);
    // 0.1 * 3500 * 10 = 3500 per lot, times 2 lots; the by-volume rates are still zero and add
    // nothing.
    EXPECT_DOUBLE_EQ(*margin.getMargin(3500, 2, '0'), 7000);
    EXPECT_EQ(*margin.getMargin(INVALID_VALUE, 2, '0'), INVALID_VALUE);

    // Short rates both invalid: not computable for a short position only.
    vxtest::AssertCounter asserts;
    rec.ShortMarginRatioByMoney = INVALID_VALUE;
    rec.ShortMarginRatioByVolume = INVALID_VALUE;
    rec.LongMarginRatioByVolume = 5;
    CommonMarginRateInfo partial(rec);
    EXPECT_EQ(asserts.delta(), 2u);  // the sides' rates differ
    EXPECT_EQ(*partial.getMargin(3500, 2, '1'), INVALID_VALUE);
    // (3500 + 5) * 2 = 7010: the by-volume rate is an amount per lot, added to the by-money part
    // before multiplying by the lots.
    EXPECT_DOUBLE_EQ(*partial.getMargin(3500, 2, '0'), (0.1 * 3500 * 10 + 5) * 2);
    EXPECT_EQ(*partial.getMargin(3500, 2, '3'), INVALID_VALUE);
    // The count runs on from the counter's construction, so 3 includes the two asserts already
    // seen.
    EXPECT_EQ(asserts.delta(), 3u);

    put(rec.InstrumentID, "xx0000");
    EXPECT_EQ(*CommonMarginRateInfo(rec).getMargin(3500, 2, '0'), INVALID_VALUE);
    // An empty optional is a different outcome from one that holds INVALID_VALUE, as in the check
    // above.
    EXPECT_FALSE(MarginRateInfo(rb, '1').getMargin(3500, 1, '0').has_value());
}

TEST_F(TradeAlgorithmTest, OptionMargin) {
    CTP_677::CThostFtdcOptionInstrTradeCostField rec{};
    put(rec.InstrumentID, "m2509-C-3000");
    rec.FixedMargin = 1500;
    OptMarginRateInfo margin(rec);

    vxtest::AssertCounter asserts;
    setQuote(option, 80, 79, 81, NOTYET_VALUE);
    EXPECT_FALSE(margin.getMargin(80, 3, '1').has_value());
    EXPECT_EQ(asserts.delta(), 1u);
    // Side '0' owes no margin, so the answer is 0 even while the pre-settlement price is missing.
    EXPECT_EQ(*margin.getMargin(80, 3, '0'), 0);

    setQuote(option, 80, 79, 81, 90);
    // The pre-settlement price 90 is used, not the 80 passed in: 10 * 90 + 1500 = 2400 per
    // contract, 7200 for three.
    EXPECT_DOUBLE_EQ(*margin.getMargin(80, 3, '1'), 3 * (10 * 90 + 1500));
    setQuote(option, 80, 79, 81, 200);  // computed once, then kept
    EXPECT_DOUBLE_EQ(margin.getMarginPerContract(), 2400);

    rec.MiniMargin = 10;
    OptMarginRateInfo odd(rec);
    EXPECT_EQ(asserts.delta(), 2u);
}

TEST_F(TradeAlgorithmTest, Commissions) {
    CTP_677::CThostFtdcInstrumentCommissionRateField rec{};
    put(rec.InstrumentID, "rb2510");
    rec.OpenRatioByMoney = 0.0001;
    rec.CloseRatioByMoney = 0.0002;
    rec.CloseTodayRatioByMoney = 0.0003;
    rec.OpenRatioByVolume = 1;
    rec.CloseRatioByVolume = 1;
    rec.CloseTodayRatioByVolume = 2;
    CommissionRateInfo rates(rec);

    auto at = [](double byMoney, double byVolume, double volume) { return (byMoney * 3500 * 10 + byVolume) * volume; };
    EXPECT_DOUBLE_EQ(rates.getOpenCommission('0', 3500, 4), at(0.0001, 1, 4));
    // Five lots closed, two of them today's: three at the close rates, two at
    // the close-today rates.
    EXPECT_DOUBLE_EQ(rates.getCloseCommission('1', 3500, 5, 2), at(0.0002, 1, 3) + at(0.0003, 2, 2));
    EXPECT_DOUBLE_EQ(rates.getCloseCommission('1', 3500, 5, 0), at(0.0002, 1, 5));
    EXPECT_DOUBLE_EQ(rates.getCloseCommission('3', 3500, 5, 5), at(0.0003, 2, 5));
    EXPECT_DOUBLE_EQ(rates.getCloseCommission('4', 3500, 5, 0), at(0.0002, 1, 5));

    vxtest::AssertCounter asserts;
    EXPECT_EQ(rates.getOpenCommission('1', 3500, 1), INVALID_VALUE);
    EXPECT_EQ(rates.getCommission(3500, 1, '9', 10), INVALID_VALUE);
    EXPECT_DOUBLE_EQ(rates.getCloseCommission('1', 3500, 2, 7), at(0.0003, 2, 2));  // today part capped
    EXPECT_EQ(asserts.delta(), 3u);

    put(rec.InstrumentID, "xx0000");
    CommissionRateInfo unknown(rec);
    // An unregistered instrument gives NOTYET_VALUE here, whereas a wrong offset flag gives
    // INVALID_VALUE.
    EXPECT_EQ(unknown.getOpenCommission('0', 3500, 1), NOTYET_VALUE);
    EXPECT_EQ(unknown.getCloseCommission('1', 3500, 3, 1), NOTYET_VALUE);

    CommissionRateInfo same(rb, 0.0001 + 1e-8, 0.0002, 0.0003, 1, 1, 2);
    // Equality tolerates tiny differences: 1e-8 in a ratio still matches, 0.1 in a by-volume rate
    // does not.
    EXPECT_TRUE(same == rates);
    EXPECT_FALSE(CommissionRateInfo(rb, 0.0001, 0.0002, 0.0003, 1, 1, 2.1) == rates);
}

TEST_F(TradeAlgorithmTest, ProfitArithmetic) {
    TradeAlgorithm algo(rb.getCodeInfo());
    TradeAlgorithm none(nullptr);
    // The closing price comes first and the opening price last: a short opened at 100 and closed
    // at 90 earns 10 * 3 * 10 = 300.
    EXPECT_DOUBLE_EQ(algo.calcPL(90, 3, '1', 100), 300);
    EXPECT_DOUBLE_EQ(algo.calcPL(90, 3, '0', 100), -300);
    EXPECT_DOUBLE_EQ(algo.calcAvgPrice(35000, 1), 3500);
    EXPECT_EQ(algo.calcAvgPrice(35000, 0), 0);
    EXPECT_EQ(algo.calcAvgPrice(INVALID_VALUE, 1), INVALID_VALUE);
    EXPECT_EQ(algo.calcPL(90, 0, '1', 100), 0);
    EXPECT_EQ(algo.calcPL(90, 3, '1', NOTYET_VALUE), INVALID_VALUE);
    EXPECT_EQ(none.calcPL(90, 3, '1', 100), INVALID_VALUE);

    // No quote yet.
    EXPECT_EQ(algo.calcFloatPL(3, '0', 3400), INVALID_VALUE);
    EXPECT_EQ(algo.calcProfitSpread('0', 3400), INVALID_VALUE);

    setQuote(rb, 3500, 3499, 3502);
    EXPECT_DOUBLE_EQ(algo.calcFloatPL(3, '0', 3400), 100 * 3 * 10);
    // The spread is in price points per unit, with neither lots nor multiple applied.
    EXPECT_DOUBLE_EQ(algo.calcProfitSpread('1', 3400), -100);
    // A long position closes into the bid, a short one into the ask.
    EXPECT_DOUBLE_EQ(algo.calcPLAtCounterPrice(1, '0', 3400), 99 * 10);
    EXPECT_DOUBLE_EQ(algo.calcPLAtCounterPrice(1, '1', 3600), 98 * 10);

    vxtest::AssertCounter asserts;
    EXPECT_EQ(algo.calcProfitSpread('x', 3400), INVALID_VALUE);
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
