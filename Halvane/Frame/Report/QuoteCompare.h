#pragma once
// The row comparison of quote columns that every sortable quote grid shares
// (the quote sheet here, the report grids of the trading panels): two quote
// snapshots compared by one column's typed value, with the grids' three-way
// codes. A value counts only when it is a number to show: the absent marker,
// NaN, ±inf and the "not known" doubles all count as no value, so they never
// meet a real price inside the sort and the order stays strict and weak.

#include <memory>

#include "Trade/VXTrade/FieldValue.h"

class QuoteData;

namespace QuoteCmp {
// The grid codes (the sort layer's own: -1, 0, 1; 2 only the first has a
// value; -2 only the second; -129 neither).
inline constexpr int kLess = -1, kEqual = 0, kGreater = 1, kOnlyFirst = 2, kOnlySecond = -2, kUndecided = -129;
}  // namespace QuoteCmp

// Whether a typed cell value is something to order by.
bool hasSortValue(const FieldValue& v);

// Two values by the grid codes: both with a value give -1, 0 or 1 (values of
// kinds without order -129), else the one with a value goes first.
int compareSortValues(const FieldValue& a, const FieldValue& b);

// Two rows by the quote column columnId; a null snapshot has no value.
int compareQuoteColumn(int columnId, const QuoteData* a, const QuoteData* b);
