/*
 * Runs one table of doubles through isValidValue and isValidNumber, which part ways in it only at
 * zero: 0.0 and -0.0 fail the first check and pass the second. Infinities, NaN and both markers
 * with either sign fail both.
 */
#include "Include/VXBase.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(InvalidNumbers, MarkersAndLimitsAreNoValues) {
    struct Case {
        double v;
        bool value;   // isValidValue: 0 is absent
        bool number;  // isValidNumber: 0 is a value
    };
    const double inf = std::numeric_limits<double>::infinity();
    // nextafter gives the neighbouring double, so an edge is pinned to a single step: 1e18 passes
    // and the next double towards 2e18 fails, while NOTYET_VALUE fails and its neighbour towards 1
    // passes.
    const Case cases[] = {
        {1.5, true, true},
        {-3200.0, true, true},
        {0.0, false, true},
        {-0.0, false, true},
        {-12.5, true, true},  // a spread may be priced below 0
        {1e18, true, true},
        {-1e18, true, true},
        {std::nextafter(1e18, 2e18), false, false},
        {1e19, false, false},
        {-1e19, false, false},
        {INVALID_VALUE, false, false},
        {-INVALID_VALUE, false, false},
        {NOTYET_VALUE, false, false},
        {-NOTYET_VALUE, false, false},
        {2.2250738585072014e-308, false, false},
        {-2.2250738585072014e-308, false, false},
        {std::nextafter(NOTYET_VALUE, 1.0), true, true},
        // Below the marker, subnormal numbers are values like any other.
        {std::numeric_limits<double>::denorm_min(), true, true},
        {-std::numeric_limits<double>::denorm_min(), true, true},
        {inf, false, false},
        {-inf, false, false},
        {std::nan(""), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidValue(c.v), c.value) << c.v;
        EXPECT_EQ(isValidNumber(c.v), c.number) << c.v;
    }
}
