// Value texts and colours: the same number in every text form, the marker and
// invalid values at their edges, colours around their thresholds, times in two
// zones and the "{}" forms of prices, clock times and log integers.

#include <cfloat>
#include <cmath>
#include <cwchar>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Include/VXFunctions.h"
#include "Include/VXLocalTime.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "support/TestSupport.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Two to the power -52, the gap between 1.0 and the next double. The sign colours below change
// exactly at this size.
constexpr double kEps52 = 2.220446049250313e-16;

// Two of the forms pad to the given decimals and three trim trailing zeros: 1.5 with 2 decimals
// gives 1.50 or 1.5. They part ways at the DBL_MIN marker, where the plain double forms print a
// zero, the price form a dash and the value forms dots.
TEST(ValueTextTest, EachNumberInEveryTextForm) {
    struct Case {
        double value;
        // 16 stands for open decimals. Even the padding forms then trim, so 3.14159 doesn't become
        // 3.141590.
        uint8_t decimals;
        // The columns stand in the order of the calls in the loop below.
        const wchar_t *dbl, *fixed, *price, *valueText, *valueFixed;
    } cases[] = {
        {1.5, 2, L"1.5", L"1.50", L"1.5", L"1.5", L"1.50"},
        {1.0, 2, L"1", L"1.00", L"1", L"1", L"1.00"},
        {100, 2, L"100", L"100.00", L"100", L"100", L"100.00"},
        // No point, so nothing to trim.
        {100, 0, L"100", L"100", L"100", L"100", L"100"},
        {0, 2, L"0", L"0.00", L"0", L"0", L"0.00"},
        // Rounds to zero: every form drops the sign, as the grids show it.
        {-0.004, 2, L"0", L"0.00", L"0", L"0", L"0.00"},
        {-0.0001, 2, L"0", L"0.00", L"0", L"0", L"0.00"},
        {-0.0, 2, L"0", L"0.00", L"0", L"0", L"0.00"},
        {-0.0, 0, L"0", L"0", L"0", L"0", L"0"},
        {1234.56, 2, L"1234.56", L"1234.56", L"1234.56", L"1234.56", L"1234.56"},
        // Open decimals: six, trimmed, in every form, never the binary noise
        // of a longer form.
        {3.14159, 16, L"3.14159", L"3.14159", L"3.14159", L"3.14159", L"3.14159"},
        {1234.56, 16, L"1234.56", L"1234.56", L"1234.56", L"1234.56", L"1234.56"},
        {-0.0000001, 16, L"0", L"0", L"0", L"0", L"0"},
        {1e18, 2, L"1000000000000000000", L"1000000000000000000.00", L"1000000000000000000",
         L"1000000000000000000", L"1000000000000000000.00"},
        {-1e18, 0, L"-1000000000000000000", L"-1000000000000000000", L"-1000000000000000000",
         L"-1000000000000000000", L"-1000000000000000000"},
        // Past the limit: no value, in every form.
        {1.0000001e18, 2, L"--", L"--", L"--", L"--", L"--"},
        {-1.0000001e18, 0, L"--", L"--", L"--", L"--", L"--"},
        {kNaN, 2, L"--", L"--", L"--", L"--", L"--"},
        {kInf, 2, L"--", L"--", L"--", L"--", L"--"},
        {-kInf, 2, L"--", L"--", L"--", L"--", L"--"},
        {DBL_MAX, 2, L"--", L"--", L"--", L"--", L"--"},
        // The not-yet-known marker, either sign.
        {DBL_MIN, 2, L"0", L"0.00", L"--", L"...", L"..."},
        {-DBL_MIN, 2, L"0", L"0.00", L"--", L"...", L"..."},
        // Just inside the marker: a valid tiny number.
        {DBL_MIN * 2, 2, L"0", L"0.00", L"0", L"0", L"0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " with " << int(c.decimals));
        vxtest::AssertCounter asserts;
        // Shared by all the forms in turn, so each text has to be compared before the next call
        // writes over it.
        wchar_t buf[FieldStyle::kBufChars];
        toTextDouble(buf, c.value, c.decimals);
        EXPECT_STREQ(buf, c.dbl);
        toTextFixed(buf, c.value, c.decimals);
        EXPECT_STREQ(buf, c.fixed);
        EXPECT_EQ(toTextPrice(c.value, c.decimals), c.price);
        EXPECT_STREQ(toTextValue(c.value, c.decimals, buf), c.valueText);
        EXPECT_STREQ(toTextValueFixed(c.value, c.decimals, buf), c.valueFixed);
        // Invalid and marker values are ordinary input here: they get their substitute text
        // without leaving a record.
        EXPECT_EQ(asserts.delta(), 0u);
    }
}

// Covers the first value past 16 and the largest a uint8_t can hold. Both must print as 16 does,
// trimmed, even in the fixed form: 1.5 and not 1.50.
TEST(ValueTextTest, DecimalsPastTheOpenMarkerCountAsOpenWithARecord) {
    for (uint8_t decimals : {uint8_t(17), uint8_t(255)}) {
        SCOPED_TRACE(int(decimals));
        wchar_t buf[FieldStyle::kBufChars];
        vxtest::AssertCounter asserts;
        EXPECT_STREQ(toTextValue(1.5, decimals, buf), L"1.5");
        EXPECT_EQ(asserts.delta(), 1u);
        toTextFixed(buf, 1.5, decimals);
        EXPECT_STREQ(buf, L"1.5");
        EXPECT_EQ(toTextPrice(2.25, decimals), L"2.25");
        // One record per call, not per value: one from toTextValue above, then one each from
        // toTextFixed and toTextPrice.
        EXPECT_EQ(asserts.delta(), 3u);
    }
}

// The two functions differ at 0 alone. UINT32_MAX guards against a signed conversion on the way,
// which would print -1.
TEST(ValueTextTest, IntegersAndDashForZero) {
    wchar_t buf[FieldStyle::kBufChars];
    EXPECT_STREQ(toTextInt(0, buf), L"0");
    EXPECT_STREQ(toTextIntOrDash(0, buf), L"--");
    EXPECT_STREQ(toTextIntOrDash(1, buf), L"1");
    EXPECT_STREQ(toTextInt(UINT32_MAX, buf), L"4294967295");
    EXPECT_STREQ(toTextIntOrDash(UINT32_MAX, buf), L"4294967295");
}

// The same moments are printed in two zones, eight hours apart, so a result that ignored the zone
// would fail in one of them.
TEST(ValueTextTest, TimesFollowTheLocalZone) {
    // 2025-03-05 09:30:05 in Asia/Shanghai.
    constexpr int64_t kMorning = 1741138205;
    struct Case {
        const char* zone;
        const wchar_t *time, *dateTime, *epoch;
    } cases[] = {
        {"Asia/Shanghai", L"09:30:05", L"2025-03-05 09:30:05", L"1970-01-01 08:00:00"},
        {"UTC", L"01:30:05", L"2025-03-05 01:30:05", L"1970-01-01 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        vxtest::ScopedEnv tz("TZ", c.zone);
        // Has to follow the change of TZ: the zone in use is refreshed by this call, and the texts
        // below depend on it.
        reloadLocalZone();
        wchar_t buf[FieldStyle::kBufChars];
        EXPECT_STREQ(toTextTime(kMorning, buf), c.time);
        EXPECT_STREQ(toTextDateTime(kMorning, buf), c.dateTime);
        // 0 means no time for this form and gives an empty text, while the date form below prints
        // the epoch itself, at 08:00:00 in Shanghai.
        EXPECT_STREQ(toTextTime(0, buf), L"");
        EXPECT_STREQ(toTextDateTime(0, buf), c.epoch);
    }
    // By now the loop's last ScopedEnv has been destroyed, so this takes up the surrounding zone
    // again. Without it, later tests would run with the UTC of the last case.
    reloadLocalZone();

    // A moment whose year does not fit: no text and one record each.
    vxtest::AssertCounter asserts;
    wchar_t buf[FieldStyle::kBufChars];
    EXPECT_STREQ(toTextTime(INT64_MAX, buf), L"");
    EXPECT_STREQ(toTextDateTime(INT64_MAX, buf), L"");
    EXPECT_EQ(asserts.delta(), 2u);
}

// The two colour functions treat bad input differently: getValueColor leaves the caller's colour
// alone, while getCompareColor writes the neutral one. The limit itself counts as coloured in
// both: kEps52 is up, and the next double towards zero is neutral.
TEST(ValueTextTest, ColoursAroundTheirThresholds) {
    // Read from the current theme instead of written as constants, so the test holds under
    // whichever theme is set.
    const TradeThemeColors t = tradeThemeColors();
    // Marks a colour that was not written; the check relies on no theme colour having this value.
    constexpr uint32_t kCaller = 0x01020304;
    struct Case {
        double value;
        uint32_t want;
    } signs[] = {
        {kEps52, t.up}, {-kEps52, t.down}, {std::nextafter(kEps52, 0.0), t.neutral},
        {std::nextafter(-kEps52, 0.0), t.neutral}, {1e-17, t.neutral}, {-1.5e-16, t.neutral},
        {0, t.neutral}, {-0.0, t.neutral}, {1e18, t.up}, {-1e18, t.down},
        {1.0000001e18, kCaller}, {kNaN, kCaller}, {-kInf, kCaller}, {DBL_MIN, kCaller}, {-DBL_MIN, kCaller},
    };
    for (const Case& c : signs) {
        uint32_t color = kCaller;
        getValueColor(c.value, color);
        EXPECT_EQ(color, c.want) << c.value;
    }

    struct Compare {
        double value, reference;
        uint32_t want;
    } compares[] = {
        {10.0000005, 10, t.neutral}, {9.9999995, 10, t.neutral},
        {10.000002, 10, t.up}, {9.999998, 10, t.down},
        // A difference of exactly 1e-6 is no longer equal.
        {1e-6, 0, t.up}, {-1e-6, 0, t.down}, {9.99e-7, 0, t.neutral},
        {0, 1, t.down},  // 0 is a valid price to compare
        {kNaN, 10, t.neutral}, {10, kInf, t.neutral}, {DBL_MIN, 1, t.neutral}, {2e18, 1, t.neutral},
    };
    for (const Compare& c : compares) {
        SCOPED_TRACE(testing::Message() << c.value << " against " << c.reference);
        // Starting from kCaller shows that neutral is really written for inputs such as NaN, not
        // just left in place.
        uint32_t color = kCaller;
        getCompareColor(c.value, c.reference, color);
        EXPECT_EQ(color, c.want);
        // The returning form must agree with the writing form on every pair.
        EXPECT_EQ(getCompareColorEx(c.value, c.reference), c.want);
    }
}

// Without a precision in the pattern, a price uses its own decimals: 2.5 with 3 gives 2.500. A
// precision in the pattern wins, so 2.26 under .1f gives 2.3. Substitute texts and clock times
// ignore width and fill: {:*>8} of NaN is a bare --.
TEST(ValueTextTest, FormatPatternsOfPricesTimesAndLogIntegers) {
    struct Case {
        // The texts are made while the table is being built, so an exception from one pattern
        // would end the test before the first comparison. Clock times are split by digits without
        // a range check: 93005 reads as 9, 30, 05, and 250000 as 25:00:00.
        std::wstring got, want;
    } cases[] = {
        {fmt::format(L"{}", DecimalPrice{2.5, 16}), L"2.5"},
        {fmt::format(L"{}", DecimalPrice{2.5, 3}), L"2.500"},
        {fmt::format(L"{:>8}", DecimalPrice{2.5, 2}), L"    2.50"},
        // A '.' fill is not a precision.
        {fmt::format(L"{:.>8}", DecimalPrice{2.5, 2}), L"....2.50"},
        {fmt::format(L"{:.1f}", DecimalPrice{2.26, 4}), L"2.3"},
        {fmt::format(L"{:e}", DecimalPrice{1234.5, 2}), L"1.23e+03"},
        // Rounded to six decimals before the general form shows 16 digits.
        {fmt::format(L"{}", DecimalPrice{2.0000004, 16}), L"2"},
        {fmt::format(L"{}", DecimalPrice{1.0000005, 6}), L"1.000001"},
        {fmt::format(L"{}", DecimalPrice{-1.0000005, 6}), L"-1.000001"},
        {fmt::format(L"{:*>8}", DecimalPrice{kNaN, 2}), L"--"},
        {fmt::format(L"{}", DecimalPrice{DBL_MIN, 2}), L"--"},
        {fmt::format(L"{}", DecimalPrice{1.0000001e18, 2}), L"--"},
        {fmt::format(L"{}", ClockTime{93005}), L"09:30:05"},
        {fmt::format(L"{}", ClockTime{250000}), L"25:00:00"},
        {fmt::format(L"{:>12}", ClockTime{93005}), L"09:30:05"},
        {fmt::format(L"{}", ClockTime{-1}), L"--"},
        {fmt::format(L"[{:>5}]", LogInt{-42}), L"[  -42]"},
        {fmt::format(L"{:+}", LogInt{7}), L"+7"},
        {fmt::format(L"{:0>4}", LogUInt{7}), L"0007"},
        {fmt::format(L"{:<3}|", LogUInt{UINT32_MAX}), L"4294967295|"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ValueTextTest, ATextOf300CharactersIsCutAt255WithOneRecord) {
    wchar_t buf[FieldStyle::kBufChars];
    vxtest::AssertCounter asserts;
    // std::size counts characters, not bytes; sizeof would claim more room than the buffer has.
    mformat(buf, std::size(buf), L"{:>300}", DecimalPrice{1.5, 2});
    // The cut text still has to end in a null, since wcslen looks for one.
    EXPECT_EQ(std::wcslen(buf), 255u);
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
