#pragma once
// The cells of a report grid whose row is one model record (an order, a
// position) standing for one instrument: the record answers a column first,
// the instrument what the record cannot. Text and comparison ask the two in
// the same order, so a grid sorts by what it shows. Position grids also ask
// the instrument's quote snapshot, the one their profits are counted from.

#include <cstdint>

#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"

namespace reportcells {

// The codes of a report grid's comparison (as VXGridViewSort reads them):
// -1, 0, 1; 2 when only the first value is there, -2 when only the second;
// -129 when neither, or the two cannot be compared.
inline constexpr int kOnlyFirst = 2, kOnlySecond = -2, kUndecided = FieldValue::kNotComparable;

inline int cmpValues(const FieldValue& u, const FieldValue& v) {
    if (!u.isEmpty() && !v.isEmpty()) {
        const int c = FieldValue::compare(u, v);
        if (c == kUndecided) return c;
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (!u.isEmpty()) return kOnlyFirst;
    if (!v.isEmpty()) return kOnlySecond;
    return kUndecided;
}

// The quote column of an instrument's snapshot as a cell: text, colour and
// value into cell; null without a snapshot.
inline const wchar_t* quoteText(const CodeKey& code, int32_t fieldId, ItemTextColor& cell) {
    const QuoteDataPtr quote = TradeQuotes::find(code);
    return quote ? getQuoteColumnValue(*quote, fieldId, cell) : nullptr;
}

// Two rows' records (null: the row has none) on one column, then their
// instruments (instrumentOf(record) → CodeInfoPtr).
template <class Rec, class InstrumentOf>
int cmpRecords(const Rec* x, const Rec* y, int32_t fieldId, InstrumentOf&& instrumentOf) {
    auto value = [fieldId](const Rec* r) { return r ? r->getValue(fieldId) : FieldValue(); };
    const int code = cmpValues(value(x), value(y));
    if (code != kUndecided) return code;
    const CodeInfoPtr ix = x ? instrumentOf(*x) : nullptr;
    const CodeInfoPtr iy = y ? instrumentOf(*y) : nullptr;
    return cmpValues(ix ? ix->getValue(fieldId) : FieldValue(), iy ? iy->getValue(fieldId) : FieldValue());
}

// The record's text for the column, else its instrument's (instrument() →
// CodeInfoPtr, asked only then); null when neither answers. The colour and
// font class the record gives go to value; cell is the grid's buffer for the
// text, reused from cell to cell. Some columns the record formats itself
// without a value (a price in its instrument's decimals): a text answers as
// well as a value.
template <class Rec, class Instrument>
const wchar_t* recordText(const Rec& rec, Instrument&& instrument, int32_t fieldId, ItemTextColor& cell,
                          VXCellValue& value) {
    cell.reset();
    cell.color = value.text.toUInt();
    auto answered = [&cell](const wchar_t* t) { return (t && *t) || !cell.value.isEmpty(); };
    const wchar_t* text = rec.getText(fieldId, cell);
    if (!answered(text)) {
        if (const CodeInfoPtr info = instrument()) text = cell.set(info->getValue(fieldId));
        if (!answered(text)) return nullptr;
    }
    value.text = VXColor::fromUInt(cell.color);
    value.firstFont = cell.valueClass != FieldValue::NumberLike;
    return text;
}

}  // namespace reportcells
