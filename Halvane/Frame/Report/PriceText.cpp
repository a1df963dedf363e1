/*
 * Turns prices into text in a caller's buffer, with fixed decimals for columns or shortened for
 * labels. Both forms test the number first and write a dash for an unusable one.
 */
#include "Halvane/Frame/Report/PriceText.h"

#include <cwchar>

#include "Include/VXBase.h"
#include "Trade/VXTrade/FieldStyle.h"

static_assert(kPriceTextChars == FieldStyle::kBufChars, "the value texts write whole buffers");

namespace {

constexpr const wchar_t* kNoPrice = L"-";

// "-0.00" from a small negative spread price reads as a sign where there is none.
void dropNegativeZero(wchar_t* text) {
    if (text[0] != L'-') return;
    // A nonzero digit keeps the sign: "-0.05" stays, "-0.00" becomes "0.00".
    for (const wchar_t* p = text + 1; *p; ++p)
        if (*p != L'0' && *p != L'.') return;
    // The old length counts the minus, so it equals the remaining characters plus the terminating
    // zero.
    std::wmemmove(text, text + 1, std::wcslen(text));
}

}  // namespace

const wchar_t* formatPriceText(wchar_t (&buf)[kPriceTextChars], double price, uint8_t decimals) {
    if (!isValidNumber(price)) {
        std::wcscpy(buf, kNoPrice);
        return buf;
    }
    toTextFixed(buf, price, decimals);
    dropNegativeZero(buf);
    return buf;
}

const wchar_t* setPriceText(PriceText& text, double price, uint8_t decimals) {
    if (!isValidNumber(price)) std::wcscpy(text.data(), kNoPrice);
    else toTextDouble(text.data(), price, decimals);
    return text.data();
}
