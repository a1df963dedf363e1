// Price texts: which numbers are no price (both sides of every limit), fixed against
// trimmed decimals, and the 256-character buffer that no text runs past.

#include "Halvane/Frame/Report/PriceText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMinNormal = std::numeric_limits<double>::min();

// Both writers into buffers with a guard behind them.
struct Written {
    std::wstring fixed, trimmed;
    bool guardsIntact = true;
};

Written write(double price, uint8_t decimals) {
    constexpr wchar_t kGuard = L'\x2603';
    struct {
        wchar_t buf[kPriceTextChars];
        wchar_t guard[8];
    } fixed;
    struct {
        PriceText text;
        wchar_t guard[8];
    } trimmed;
    std::fill(std::begin(fixed.buf), std::end(fixed.buf), L'x');
    std::fill(std::begin(fixed.guard), std::end(fixed.guard), kGuard);
    trimmed.text.fill(L'x');
    std::fill(std::begin(trimmed.guard), std::end(trimmed.guard), kGuard);
    Written w;
    w.fixed = formatPriceText(fixed.buf, price, decimals);
    w.trimmed = setPriceText(trimmed.text, price, decimals);
    for (int i = 0; i < 8; ++i) w.guardsIntact &= fixed.guard[i] == kGuard && trimmed.guard[i] == kGuard;
    return w;
}

TEST(PriceText, NoNumberToShowIsOneDash) {
    // 1e18 + 1 is 1e18 as a double: the first number beyond the limit is the next one up.
    const double beyond = std::nextafter(1e18, kInf);
    const double cases[] = {std::nan(""), kInf, -kInf, beyond, -beyond, kMinNormal, -kMinNormal, 1e300};
    for (double price : cases) {
        SCOPED_TRACE(price);
        const Written w = write(price, 2);
        EXPECT_EQ(w.fixed, L"-");
        EXPECT_EQ(w.trimmed, L"-");
    }
}

TEST(PriceText, EveryNumberWithinTheLimitsIsShown) {
    const struct {
        double price;
        uint8_t decimals;
        const wchar_t* fixed;
        const wchar_t* trimmed;
    } cases[] = {
        {3521, 0, L"3521", L"3521"},
        {3521, 1, L"3521.0", L"3521"},
        {3521, 4, L"3521.0000", L"3521"},
        {3521.26, 1, L"3521.3", L"3521.3"},
        {0, 2, L"0.00", L"0"},
        {1e18, 0, L"1000000000000000000", L"1000000000000000000"},
        {-1e18, 0, L"-1000000000000000000", L"-1000000000000000000"},
        // Just beside the not-yet-known marker: a number, however small.
        {std::nextafter(kMinNormal, kInf), 2, L"0.00", L"0"},
        // A small negative spread price shows no sign once rounded to nothing.
        {-0.004, 2, L"0.00", L"0"},
        {-12.5, 1, L"-12.5", L"-12.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " with " << int(c.decimals));
        const Written w = write(c.price, c.decimals);
        EXPECT_EQ(w.fixed, c.fixed);
        EXPECT_EQ(w.trimmed, c.trimmed);
    }
}

TEST(PriceText, TheLongestTextsStayInsideTheBuffer) {
    // Open decimals (16) and a count the value texts refuse (one record each writer).
    const struct {
        double price;
        uint8_t decimals;
        uint64_t asserts;
    } cases[] = {{-1e18, 16, 0}, {-9.87654321e17, 15, 0}, {-1e18, 255, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.decimals));
        vxtest::AssertCounter asserts;
        const Written w = write(c.price, c.decimals);
        EXPECT_TRUE(w.guardsIntact);
        EXPECT_LT(w.fixed.size(), kPriceTextChars);
        EXPECT_LT(w.trimmed.size(), kPriceTextChars);
        EXPECT_EQ(w.fixed.rfind(L"-", 0), 0u) << "a number, not a dash";
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}

}  // namespace
