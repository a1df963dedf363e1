#include "Halvane/Frame/Report/QuoteCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "QuoteUI/DlgSheetBlock.h"

namespace {

FieldValue price(double v) { return FieldValue::ofDouble(FVT_FIXED, v, 2); }

// Every double a quote may carry that is no price to sort by.
const double kNoPrices[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN};

TEST(QuoteCompare, NumbersThatAreNoPriceCountAsNoValue) {
    for (double v : kNoPrices) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(hasSortValue(price(v)));
        EXPECT_EQ(compareSortValues(price(1), price(v)), QuoteCmp::kOnlyFirst);
        EXPECT_EQ(compareSortValues(price(v), price(1)), QuoteCmp::kOnlySecond);
        EXPECT_EQ(compareSortValues(price(v), price(v)), QuoteCmp::kUndecided);
    }
    EXPECT_FALSE(hasSortValue(FieldValue()));
    EXPECT_FALSE(hasSortValue(FieldValue::invalid()));
    // 0 is a price.
    EXPECT_TRUE(hasSortValue(price(0)));
    EXPECT_EQ(compareSortValues(price(0), price(-1)), QuoteCmp::kGreater);
}

// The sort layer with the codes above: rows without a value stay last both
// ways, and mixing NaN and the absent marker among prices never breaks the
// order (a comparison that is no strict weak order would scramble it).
TEST(QuoteCompare, RowsWithoutValueSortLastInBothDirections) {
    std::vector<FieldValue> rows = {price(3), price(std::nan("")), price(1), price(DBL_MAX), FieldValue(),
                                    price(2), price(-std::numeric_limits<double>::infinity()), price(5)};
    for (int32_t dir : {kSortAsc, kSortDesc}) {
        std::vector<int> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return DlgSheetBlock::goesBefore(compareSortValues(rows[a], rows[b]), dir);
        });
        std::vector<double> shown;
        for (int i = 0; i < 4; ++i) shown.push_back(rows[order[i]].getDouble());
        const std::vector<double> want =
            dir == kSortAsc ? std::vector<double>{1, 2, 3, 5} : std::vector<double>{5, 3, 2, 1};
        EXPECT_EQ(shown, want) << "direction " << dir;
        for (size_t i = 4; i < order.size(); ++i) EXPECT_FALSE(hasSortValue(rows[order[i]])) << "position " << i;
    }
}

TEST(QuoteCompare, MissingSnapshotsAreNoValue) {
    EXPECT_EQ(compareQuoteColumn(138, nullptr, nullptr), QuoteCmp::kUndecided);
}

}  // namespace
