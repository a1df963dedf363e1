#pragma once
// Base helpers shared by every module: the markers of numbers without a value.
//
// The largest finite double stands for an absent value (no quote, not
// computable); the smallest normal double of either sign for a value not yet
// known. Both show as texts rather than as numbers.

#include <cmath>
#include <limits>

// An absent or not computable value.
inline constexpr double INVALID_VALUE = std::numeric_limits<double>::max();
// A value not yet known (computed later), either sign.
inline constexpr double NOTYET_VALUE = std::numeric_limits<double>::min();
// Magnitudes beyond this are no real prices or amounts.
inline constexpr double VALUE_LIMIT = 1e18;

// Shown in place of an invalid number.
inline constexpr const wchar_t* INVALID_TEXT = L"--";

// True for ±NOTYET_VALUE.
inline bool isNotYetValue(double v) { return v == NOTYET_VALUE || v == -NOTYET_VALUE; }

// A number that carries a value: finite, within ±1e18, neither marker (the
// largest double lies beyond the limit). 0 counts as a value: amounts, sums and
// profits may be 0.
inline bool isValidNumber(double v) {
    return std::isfinite(v) && v <= VALUE_LIMIT && v >= -VALUE_LIMIT && !isNotYetValue(v);
}

// The general rule for prices, rates and limits: a valid number that is not 0.
inline bool isValidValue(double v) { return v != 0.0 && isValidNumber(v); }
