#pragma once
// The row order of the option T-quote: the header-click rule that steps the
// sort state, the comparison of two options by one column, and the sort of a
// chain's strike rows into a vector of row indexes (the chain never moves).
//
// The order must be strict and weak whatever the data: strikes are ordered by
// row index (a chain's rows ascend by strike), every other column sorts on a
// key read once per row (NaN, the absent marker and "not known" count as no
// value) with a stable sort, and rows without a value stand after the others
// in both directions. UI thread only.

#include <cstdint>
#include <vector>

#include "Trade/VXTrade/FieldValue.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/OptionData.h"

// The sort state shared by the grid and its header.
struct TQuoteSortState {
    // Header areas of the last sorting click.
    static constexpr int32_t kSidePut = 16, kSideStrike = 17, kSideCall = 272;
    static constexpr int32_t kOrderNone = 0, kOrderAsc = 1, kOrderDesc = 2;

    int32_t col = -1;  // index into the current column group; -1 strike order
    int32_t order = kOrderNone;
    int32_t side = 0;

    // A release on a header item (col) or on the centre cell (col -1) of side.
    void click(int32_t clickedSide, int32_t clickedCol);
    void reset() { *this = TQuoteSortState(); }
    // Whether the rows stand in any order other than ascending strikes.
    bool active() const { return (col != -1 && order != kOrderNone) || (col == -1 && order == kOrderDesc); }
    // The side whose options are compared: calls after a click on the call
    // header or when only calls are shown.
    bool callSide(int32_t filter) const { return side == kSideCall || filter == 1; }
};

// Two instruments by one field of their records, in the grids' three-way
// codes: -1/0/1 with both values, 2 only a has one, -2 only b, -129 neither.
int compareOptionQuoteColumn(int32_t fieldId, const CodeInfoPtr& a, const CodeInfoPtr& b);

// The value an option shows in a column, from its first source that has one:
// its instrument record, its quote snapshot, its option information. Empty for
// no key or no value anywhere.
FieldValue optionSortValue(const CodeKey& option, int32_t fieldId);

// The displayed order of a chain's rows under the sort state (fieldId is the
// sort column's field id; unused for strike order). Empty when the rows stand
// in ascending strike order. `undecided` counts the rows that had no value.
std::vector<int32_t> sortOptionRows(const std::vector<OptionGroupByUnderlying::StrikeRow>& rows,
                                    const TQuoteSortState& state, int32_t fieldId, int32_t filter,
                                    size_t* undecided = nullptr);
