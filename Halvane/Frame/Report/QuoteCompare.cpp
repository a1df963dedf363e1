/*
 * Orders quote rows by first deciding whether each side has a usable value, then comparing only
 * when both do. A null snapshot becomes an empty value and so takes the same path as an absent
 * one.
 */
#include "Halvane/Frame/Report/QuoteCompare.h"

#include "Include/VXBase.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "VXQuotation/QuoteData.h"

bool hasSortValue(const FieldValue& v) {
    switch (v.getType()) {
    case FVT_EMPTY:
    case FVT_INVALID: return false;
    case FVT_DOUBLE:
    case FVT_ROUNDED:
    case FVT_PRICE:
    case FVT_MONEY:
    case FVT_FIXED:
    case FVT_FIXED_SIGNED: return isValidNumber(v.getDouble());
    default: return true;
    }
}

int compareSortValues(const FieldValue& a, const FieldValue& b) {
    const bool ha = hasSortValue(a), hb = hasSortValue(b);
    if (ha && hb) {
        const int c = FieldValue::compare(a, b);
        // Has to precede the sign test: this code is negative and would otherwise pass for "less".
        if (c == FieldValue::kNotComparable) return QuoteCmp::kUndecided;
        return c < 0 ? QuoteCmp::kLess : c > 0 ? QuoteCmp::kGreater : QuoteCmp::kEqual;
    }
    if (ha) return QuoteCmp::kOnlyFirst;
    if (hb) return QuoteCmp::kOnlySecond;
    return QuoteCmp::kUndecided;
}

int compareQuoteColumn(int columnId, const QuoteData* a, const QuoteData* b) {
    return compareSortValues(a ? getQuoteValue(*a, columnId) : FieldValue(),
                             b ? getQuoteValue(*b, columnId) : FieldValue());
}
