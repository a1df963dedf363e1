#include "QuoteUI/TQuoteSort.h"

#include <algorithm>
#include <memory>

#include "Halvane/Frame/Report/QuoteCompare.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "VXQuotation/QuoteData/OptionInfo.h"
#include "VXQuotation/VXQuotation.h"

void TQuoteSortState::click(int32_t clickedSide, int32_t clickedCol) {
    side = clickedSide;
    if (clickedCol == col) {
        if (order == kOrderDesc) {
            order = kOrderAsc;
            return;
        }
        col = -1;
        // Only the centre cell turns the strike order around; a column's third
        // click leaves the order as it was, which the centre caption shows.
        if (clickedSide == kSideStrike) order = kOrderDesc;
        return;
    }
    col = clickedCol;
    order = kOrderDesc;
}

int compareOptionQuoteColumn(int32_t fieldId, const CodeInfoPtr& a, const CodeInfoPtr& b) {
    return compareSortValues(a ? a->getValue(fieldId) : FieldValue(), b ? b->getValue(fieldId) : FieldValue());
}

namespace {

FieldValue optionInfoValue(const OptionInfo& info, int32_t fieldId) {
    switch (fieldId) {
    case OptionInfo::kColVolatility:
        return isValidNumber(info.volatility) ? FieldValue::ofDouble(FVT_DOUBLE, info.volatility * 100, 2) : FieldValue();
    case OptionInfo::kColOptionUnit: return FieldValue::ofInt(FVT_INT, info.optionUnit);
    case OptionInfo::kColExerciseStyle:
        return info.exerciseStyle ? FieldValue::ofInt(FVT_INT, info.exerciseStyle) : FieldValue();
    default: return FieldValue();
    }
}

// One row's key and what keeps a borrowed text of it alive.
struct RowKey {
    FieldValue value;
    CodeInfoPtr info;
    QuoteDataPtr quote;
    std::shared_ptr<const OptionInfo> optInfo;
};

RowKey rowKey(const CodeKey& option, int32_t fieldId) {
    RowKey key;
    if (!option) return key;
    key.info = option.getCodeInfo();
    if (key.info) {
        key.value = key.info->getValue(fieldId);
        if (hasSortValue(key.value)) return key;
    }
    key.quote = VXQuotation::getInstance().getQuoteData(option);
    if (key.quote) {
        key.value = getQuoteValue(*key.quote, fieldId);
        if (hasSortValue(key.value)) return key;
    }
    key.optInfo = key.info ? key.info->getOptInfo() : nullptr;
    key.value = key.optInfo ? optionInfoValue(*key.optInfo, fieldId) : FieldValue();
    if (!hasSortValue(key.value)) key.value = FieldValue();
    return key;
}

}  // namespace

FieldValue optionSortValue(const CodeKey& option, int32_t fieldId) {
    RowKey key = rowKey(option, fieldId);
    // The caller may keep it past the row's records: a copy that owns its text.
    return FieldValue(key.value, key.info ? std::static_pointer_cast<const void>(key.info)
                                          : std::static_pointer_cast<const void>(key.quote));
}

std::vector<int32_t> sortOptionRows(const std::vector<OptionGroupByUnderlying::StrikeRow>& rows,
                                    const TQuoteSortState& state, int32_t fieldId, int32_t filter,
                                    size_t* undecided) {
    if (undecided) *undecided = 0;
    std::vector<int32_t> order;
    if (!state.active() || rows.empty()) return order;
    const int32_t n = static_cast<int32_t>(rows.size());
    order.resize(rows.size());
    const bool asc = state.order == TQuoteSortState::kOrderAsc;
    for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = asc || state.col != -1 ? i : n - 1 - i;
    if (state.col == -1) return order;  // the chain's rows ascend by strike

    const bool call = state.callSide(filter);
    std::vector<RowKey> keys;
    keys.reserve(rows.size());
    size_t without = 0;
    for (const auto& row : rows) {
        keys.push_back(rowKey(call ? row.call : row.put, fieldId));
        if (!hasSortValue(keys.back().value)) ++without;
    }
    if (undecided) *undecided = without;
    // Rows with no value anywhere stay unordered among themselves: one record
    // for the sort, not one for each pair the sort happens to compare.
    if (without >= 2) VX_ASSERT_FAIL();
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int c = compareSortValues(keys[static_cast<size_t>(a)].value, keys[static_cast<size_t>(b)].value);
        return c == QuoteCmp::kOnlyFirst || c == (asc ? QuoteCmp::kLess : QuoteCmp::kGreater);
    });
    return order;
}
