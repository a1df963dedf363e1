#pragma once
// Quote-list columns of a quote snapshot as typed report values and drawn
// cells. They live with the report values rather than with the snapshot,
// because the quote service sits below the report value types.

#include <cstdint>

#include "Trade/VXTrade/FieldValue.h"

class QuoteData;

// The theme colours the quote columns use besides the rise, fall and neutral
// colours of TradeThemeColors. The main frame installs the loaded theme's.
struct QuoteThemeColors {
    uint32_t volume = 0xFF0096C8;
    uint32_t limitText = 0xFFFFFFFF;
    uint32_t limitUpBack = 0xFF2222E6;
    uint32_t limitDownBack = 0xFF308509;
};

QuoteThemeColors quoteThemeColors();
void setQuoteThemeColors(const QuoteThemeColors& colors);

// The typed value of one quote column; an unknown column gives an empty value.
FieldValue getQuoteValue(const QuoteData& quote, int columnId);

// Colours and fills one cell: its value, value class and text. `background`,
// when given, receives the limit-up or limit-down background of the last
// price (0 for none).
const wchar_t* getQuoteColumnValue(const QuoteData& quote, int columnId, ItemTextColor& cell,
                                   uint32_t* background = nullptr);

// Neutral when either value is invalid or they are within 1e-6, else the
// rise or fall colour by the sign of value − reference.
uint32_t quoteCompareColor(double value, double reference);
