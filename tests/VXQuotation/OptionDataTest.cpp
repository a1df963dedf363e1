/*
 * Checks option mathematics in two layers. The free functions black76Price and black76Greek are
 * compared with Reference, a separate implementation of the same formulas, and must answer
 * INVALID_VALUE for input without a defined result. CodeInfo records are then tested with a faked
 * quote service: their Greeks must equal Reference fed with the underlying's price, strike,
 * volatility, time to expiry and rate that the record should have gathered. Moneyness, intrinsic
 * value and the caching of option information follow.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "MarketFixture.h"
#include "VXQuotation/OptionData.h"

namespace {

// Textbook Black-76, written out independently of the product code.
struct Reference {
    // erfc keeps the lower tail exact. Near x = -6 the result is about 1e-9, and forming it as 1
    // minus a number close to 1 would lose about half of its digits.
    static double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
    static double n(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2.0 * M_PI); }

    // Futures price, strike, yearly volatility as a fraction, time in years and a continuously
    // compounded rate.
    double F, K, s, T, r;
    // The rate is absent here because the underlying is a futures price; it enters only through
    // the discount factor D.
    double d1() const { return (std::log(F / K) + 0.5 * s * s * T) / (s * std::sqrt(T)); }
    double d2() const { return d1() - s * std::sqrt(T); }
    double D() const { return std::exp(-r * T); }
    double price(bool call) const {
        return call ? D() * (F * N(d1()) - K * N(d2())) : D() * (K * N(-d2()) - F * N(-d1()));
    }
    // The put's delta is the call's minus D, since N(d1) - 1 equals -N(-d1).
    double delta(bool call) const { return call ? D() * N(d1()) : -D() * N(-d1()); }
    double gamma() const { return D() * n(d1()) / (F * s * std::sqrt(T)); }
    // Divided by 100 to give the change per volatility point, for example from 0.20 to 0.21.
    double vega() const { return F * D() * n(d1()) * std::sqrt(T) / 100; }
    // -dV/dT per calendar day.
    double theta(bool call) const {
        // The loss of time value is the same for call and put. The rate terms added below amount
        // to r times the option's own price, and dividing by 365 turns the yearly figure into a
        // daily one.
        const double decay = -F * D() * n(d1()) * s / (2 * std::sqrt(T));
        return (call ? decay + r * F * D() * N(d1()) - r * K * D() * N(d2())
                     : decay - r * F * D() * N(-d1()) + r * K * D() * N(-d2())) / 365;
    }
    // dV/dr per rate point: only the discount depends on the rate.
    double rho(bool call) const { return -T * price(call) / 100; }
};

void expectRelative(double actual, double expected, const char* what) {
    // Relative for large values, absolute below 1: a price of 70 may be off by 7e-8, while a small
    // gamma is held to 1e-9 and no tighter.
    EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(OptionMathTest, NormalDistribution) {
    EXPECT_DOUBLE_EQ(normalCdf(0), 0.5);
    EXPECT_NEAR(normalCdf(1.96), 0.9750021048517795, 1e-15);
    EXPECT_NEAR(normalCdf(-1.96), 1 - 0.9750021048517795, 1e-15);
    EXPECT_NEAR(normalCdf(-6), 9.865876450376946e-10, 1e-22);  // the tail keeps its precision
    EXPECT_NEAR(normalPdf(0), 0.3989422804014327, 1e-15);
}

TEST(OptionMathTest, Black76MatchesTheTextbook) {
    // Besides strikes at, above and below the futures price, the rows hold one day to expiry, a
    // zero rate and a negative rate. The last two are valid input and must not be taken for
    // missing.
    const Reference cases[] = {
        {3000, 3000, 0.2, 30 / 365.0, 0.02}, {3300, 3000, 0.25, 0.5, 0.03},  {20, 20, 0.25, 4 / 12.0, 0.09},
        {4000, 4500, 0.18, 1 / 365.0, 0.0},  {95, 100, 0.6, 2.0, 0.05},      {3000, 2000, 0.1, 0.25, -0.01},
    };
    for (const Reference& c : cases) {
        for (bool call : {true, false}) {
            expectRelative(black76Price(call, c.F, c.K, c.s, c.T, c.r), c.price(call), "price");
            expectRelative(black76Greek(OptionGreek::Delta, call, c.F, c.K, c.s, c.T, c.r), c.delta(call), "delta");
            expectRelative(black76Greek(OptionGreek::Gamma, call, c.F, c.K, c.s, c.T, c.r), c.gamma(), "gamma");
            expectRelative(black76Greek(OptionGreek::Vega, call, c.F, c.K, c.s, c.T, c.r), c.vega(), "vega");
            expectRelative(black76Greek(OptionGreek::Theta, call, c.F, c.K, c.s, c.T, c.r), c.theta(call), "theta");
            expectRelative(black76Greek(OptionGreek::Rho, call, c.F, c.K, c.s, c.T, c.r), c.rho(call), "rho");
        }
    }
    // Hull's Black-76 example: a put on a future, F = K = 20, 4 months, 25 %, 9 %.
    EXPECT_NEAR(black76Price(false, 20, 20, 0.25, 4 / 12.0, 0.09), 1.1166, 5e-5);
    // At the money, one month: delta about 0.51 for the call, -0.49 for the put.
    EXPECT_NEAR(black76Greek(OptionGreek::Delta, true, 3000, 3000, 0.2, 30 / 365.0, 0.02), 0.51, 0.005);
    // The sizes of the two deltas add up to the discount factor, about 0.9984 here, and not to 1.
    EXPECT_NEAR(black76Greek(OptionGreek::Delta, false, 3000, 3000, 0.2, 30 / 365.0, 0.02), -0.49, 0.005);
}

TEST(OptionMathTest, UndefinedInputsAnswerAbsent) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Price, strike, volatility and time must be above zero and finite. The rate need only be
    // finite. INVALID_VALUE as an input counts as absent and must not be calculated with.
    struct Case {
        double F, K, s, T, r;
    } cases[] = {
        {3000, 3000, 0.2, 0, 0.02},     {3000, 3000, 0.2, -0.1, 0.02},   {3000, 3000, 0, 0.1, 0.02},
        {3000, 3000, -0.2, 0.1, 0.02},  {-3000, 3000, 0.2, 0.1, 0.02},   {3000, 0, 0.2, 0.1, 0.02},
        {3000, -1, 0.2, 0.1, 0.02},     {nan, 3000, 0.2, 0.1, 0.02},     {3000, 3000, inf, 0.1, 0.02},
        {3000, 3000, 0.2, 0.1, nan},    {INVALID_VALUE, 3000, 0.2, 0.1, 0.02},
        {3000, 3000, INVALID_VALUE, 0.1, 0.02}, {3000, 3000, 0.2, 0.1, INVALID_VALUE},
    };
    for (const Case& c : cases) {
        for (OptionGreek g : {OptionGreek::Delta, OptionGreek::Gamma, OptionGreek::Vega, OptionGreek::Theta,
                              OptionGreek::Rho})
            EXPECT_EQ(black76Greek(g, true, c.F, c.K, c.s, c.T, c.r), INVALID_VALUE)
                << c.F << " " << c.K << " " << c.s << " " << c.T << " " << c.r;
        // The Greeks above are asked for a call, the price for a put, so both sides meet the bad
        // input.
        EXPECT_EQ(black76Price(false, c.F, c.K, c.s, c.T, c.r), INVALID_VALUE);
    }
}

TEST(OptionMathTest, OptionPrefixes) {
    // The prefix runs up to and including the C or P that follows the digits of the month, and
    // drops the strike. In AP505C8000 the P of the product code must not be taken for a put. A
    // code without such a letter gives an empty prefix.
    struct Case {
        const char* code;
        const char* prefix;
    } cases[] = {{"m2509-C-3000", "m2509-C"}, {"SR501P5000", "SR501P"}, {"AP505C8000", "AP505C"},
                 {"rb2510", ""}, {"12345", ""}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(getOptionPrefix(c.code), c.prefix) << c.code;
    vxtest::AssertCounter asserts;
    EXPECT_EQ(getOptionPrefix(nullptr), "");
    EXPECT_EQ(asserts.delta(), 1u);
}

// Options on m2509 with the quote service faked.
class OptionRecordTest : public CatalogTest {
protected:
    // Leaves each case with the future m2509 at 3000, linked under its trade code. Options made by
    // option() name it as their underlying.
    void SetUp() override {
        CatalogTest::SetUp();
        services.install();
        services.prices["m2509"] = 3000;
        TradeInstrumentFields f;
        f.instrumentId = "m2509";
        f.exchangeId = "DCE";
        f.instrumentName = "m2509";
        f.productId = "m";
        f.productClass = '1';
        f.positionDateType = '2';
        f.expireDate = "20250915";
        f.volumeMultiple = 10;
        f.priceTick = 1;
        underlying = std::make_shared<CodeInfo>(f, CodeKey(), L"");
        link(underlying->tradeCodeKey, underlying);
    }

    // Takes type '1' for a call and '2' for a put. The default expiry lies after the fake trading
    // day 20250602; pass another date to get an expired option or one on its last day.
    std::shared_ptr<CodeInfo> option(const char* code, char type, double strike, const char* expire = "20250701") {
        TradeInstrumentFields f;
        f.instrumentId = code;
        f.exchangeId = "DCE";
        f.instrumentName = code;
        f.productId = "m_o";
        f.productClass = '2';
        f.positionDateType = '2';
        f.optionsType = type;
        f.strikePrice = strike;
        f.underlyingInstrId = "m2509";
        f.expireDate = expire;
        f.volumeMultiple = 10;
        f.priceTick = 0.5;
        auto info = std::make_shared<CodeInfo>(f, CodeKey(), L"");
        // Needed before volatility() is called, because the fake files option information under
        // the quote key.
        info->setVXCodeKey(infos().getVXCodeKey(2101, code));
        link(info->tradeCodeKey, info);
        return info;
    }

    // Files option information for a record made by option() and returns it, so that a case can
    // later mark it as replaced. Its underlying key must be set as well, since it takes the place
    // of the one in the trade fields.
    std::shared_ptr<OptionInfo> volatility(const CodeInfo& info, double sigma) {
        auto oi = std::make_shared<OptionInfo>();
        oi->code = info.vxCodeKey;
        oi->volatility = sigma;
        oi->underlyingKey = underlying->tradeCodeKey;
        services.optionInfos[info.vxCodeKey.get()] = oi;
        return oi;
    }

    vxtest::FakeServices services;
    std::shared_ptr<CodeInfo> underlying;
};

TEST_F(OptionRecordTest, GreeksOfARecordUseItsMarketInputs) {
    auto call = option("m2509-C-3000", '1', 3000);
    auto put = option("m2509-P-3000", '2', 3000);
    volatility(*call, 0.2);
    volatility(*put, 0.2);
    const double T = 30 / 365.0;  // 29 days to 1 July, plus the expiry day
    EXPECT_DOUBLE_EQ(call->getYearsToExpiry(), T);
    // The rate 0.02 is the fake's configured one; the received 0.03 must not be used while that is
    // valid.
    const Reference ref{3000, 3000, 0.2, T, 0.02};
    for (auto [info, isCall] : {std::pair{call, true}, std::pair{put, false}}) {
        expectRelative(info->getDelta(), ref.delta(isCall), "delta");
        expectRelative(info->getGamma(), ref.gamma(), "gamma");
        expectRelative(info->getVega(), ref.vega(), "vega");
        expectRelative(info->getTheta(), ref.theta(isCall), "theta");
        expectRelative(info->getRho(), ref.rho(isCall), "rho");
    }
    // An invalid configured rate falls back to the received one.
    services.configuredRate = INVALID_VALUE;
    // The fake reads its fields at each call, so the assignment alone changes the rate. Theta
    // depends on it far beyond the tolerance, so a record still using 0.02 would fail.
    expectRelative(call->getTheta(), Reference{3000, 3000, 0.2, T, 0.03}.theta(true), "received rate");
    // Neither rate known: priced without discounting, never NaN.
    services.receivedRate = INVALID_VALUE;
    expectRelative(call->getDelta(), Reference{3000, 3000, 0.2, T, 0}.delta(true), "no rate");

    // Expiring today: T = 1/365 and the Greeks are computed.
    auto today = option("m2509-C-3100", '1', 3100, "20250602");
    volatility(*today, 0.2);
    EXPECT_DOUBLE_EQ(today->getYearsToExpiry(), 1 / 365.0);
    // If the expiry day itself did not count, T would be 0, and black76Greek answers INVALID_VALUE
    // for that.
    EXPECT_NE(today->getGamma(), INVALID_VALUE);
}

TEST_F(OptionRecordTest, GreeksWithoutTheirInputsAnswerAbsent) {
    // Expired before the trading day but with a volatility, so the time alone makes its Greeks
    // absent. The next option has time left but no option information.
    auto expired = option("m2509-C-2800", '1', 2800, "20250530");
    volatility(*expired, 0.2);
    auto noVol = option("m2509-C-2900", '1', 2900);
    vxtest::AssertCounter quiet;
    for (auto& info : {expired, noVol}) {
        EXPECT_EQ(info->getDelta(), INVALID_VALUE);
        EXPECT_EQ(info->getGamma(), INVALID_VALUE);
        EXPECT_EQ(info->getVega(), INVALID_VALUE);
        EXPECT_EQ(info->getTheta(), INVALID_VALUE);
        EXPECT_EQ(info->getRho(), INVALID_VALUE);
    }
    // Both states are normal in daily use and must not fill the log with assert records.
    EXPECT_EQ(quiet.delta(), 0u);

    vxtest::AssertCounter future;
    EXPECT_EQ(underlying->getDelta(), INVALID_VALUE);
    // Asking a future for a Greek is a caller's mistake: the answer is the same INVALID_VALUE, but
    // it leaves a record.
    EXPECT_EQ(future.delta(), 1u);

    services.prices.clear();
    vxtest::AssertCounter noQuote;
    EXPECT_EQ(expired->getVega(), INVALID_VALUE);
    // The same expired option was quiet above while its underlying had a price, so the missing
    // quote is noticed before the expiry is looked at.
    EXPECT_EQ(noQuote.delta(), 1u);
}

TEST_F(OptionRecordTest, MoneyTypeAndIntrinsicValue) {
    auto call = option("m2509-C-3000", '1', 3000);
    auto put = option("m2509-P-3000", '2', 3000);
    // Types are 1 in the money, 2 out of the money and 3 at the money. The first row lies
    // 0.0000005 above the strike: close enough to count as at the money, while the intrinsic value
    // is not rounded and keeps the difference.
    struct Case {
        double S;
        uint8_t callType, putType;
        double callValue, putValue;
    } cases[] = {
        {3000.0000005, 3, 3, 0.0000005, 0}, {3200, 1, 2, 200, 0}, {2800, 2, 1, 0, 200}, {3000, 3, 3, 0, 0},
    };
    for (const Case& c : cases) {
        services.prices["m2509"] = c.S;
        EXPECT_EQ(call->getTheMoneyType(), c.callType) << c.S;
        EXPECT_EQ(put->getTheMoneyType(), c.putType) << c.S;
        EXPECT_NEAR(call->getIntrinsicValue(), c.callValue, 1e-9) << c.S;
        EXPECT_NEAR(put->getIntrinsicValue(), c.putValue, 1e-9) << c.S;
    }
    // Without a price there is neither moneyness nor intrinsic value.
    services.prices["m2509"] = INVALID_VALUE;
    EXPECT_EQ(call->getTheMoneyType(), 0);
    EXPECT_EQ(put->getTheMoneyType(), 0);
    EXPECT_EQ(call->getIntrinsicValue(), INVALID_VALUE);
    // Before this the service answered with an invalid price; now it finds none at all. Both must
    // give type 0.
    services.prices.clear();
    EXPECT_EQ(call->getTheMoneyType(), 0);
    EXPECT_EQ(underlying->getTheMoneyType(), 0);
}

TEST_F(OptionRecordTest, OptionInformationIsCachedUntilReplaced) {
    auto call = option("m2509-C-3000", '1', 3000);
    auto oi = volatility(*call, 0.2);
    EXPECT_EQ(call->getOptInfo(), oi);
    EXPECT_EQ(call->getOptInfo(), oi);
    // The second read came from the record's cache and did not reach the service.
    EXPECT_EQ(services.optionInfoCalls, 1);

    auto newer = std::make_shared<OptionInfo>();
    newer->code = oi->code;
    newer->volatility = 0.3;
    auto other = infos().getOrNewTradeCodeKey("m2601");
    newer->underlyingKey = other;
    services.optionInfos[call->vxCodeKey.get()] = newer;
    // This mark makes the record ask again. The new entry in the service's map would not be
    // noticed without it.
    oi->setReplaced();
    EXPECT_EQ(call->getOptInfo(), newer);
    EXPECT_EQ(services.optionInfoCalls, 2);
    // The underlying follows the option information.
    EXPECT_EQ(call->getUnderlyingCodeKey(), other);

    EXPECT_FALSE(underlying->getOptInfo());  // not an option
    EXPECT_FALSE(underlying->getUnderlyingCodeKey());
}

}  // namespace
