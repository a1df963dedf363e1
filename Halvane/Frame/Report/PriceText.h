#pragma once
// Price texts of the quote views, the quote boxes and the report grids. A price that is
// no number to show (beyond ±1e18, the not-yet-known marker ±DBL_MIN, not finite) reads
// "-", one dash where other grid values read "--", so an absent price and an absent
// amount look different side by side. Any thread; no allocation.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kPriceTextChars = 256;

// One price's text, terminating zero included; a text never runs past it (a longer one
// is cut at 255 characters with an "assert" record).
using PriceText = std::array<wchar_t, kPriceTextChars>;

// The price with exactly `decimals` decimals ("3521.0" with 1), so that a column of
// prices lines up; returns the buffer.
const wchar_t* formatPriceText(wchar_t (&buf)[kPriceTextChars], double price, uint8_t decimals);

// The price with at most `decimals` decimals, trailing decimal zeros cut ("3521" with 1),
// for labels; returns the text.
const wchar_t* setPriceText(PriceText& text, double price, uint8_t decimals);
