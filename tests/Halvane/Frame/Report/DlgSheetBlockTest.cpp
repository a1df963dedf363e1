// The quote sheet over a block: its rows, the three-click sort with the rows
// that have no value last, the instruments registered for push quotes as the
// view scrolls and resizes, and blocks that do not exist.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "QuoteSheetFixture.h"

namespace {

using quotesheet::QuoteSheetTest;

class DlgSheetBlockTest : public QuoteSheetTest {
protected:
    static int32_t colOf(DlgSheetBlock& sheet, int32_t fieldId) {
        for (int32_t c = 0, n = sheet.getColCount(); c < n; ++c)
            if (sheet.getColFieldID(c) == fieldId) return c;
        ADD_FAILURE() << "no column " << fieldId;
        return -1;
    }
};

// Three clicks on the last-price caption: descending, ascending, the block's
// own order; the unknown code stays last both ways and shows "无此合约".
TEST_F(DlgSheetBlockTest, ThreeClicksSortDownUpAndBackWithUnknownRowsLast) {
    const CodeKey a = instrument("sa2505", L"甲"), b = instrument("sb2505", L"乙"), c = instrument("sc2505", L"丙");
    const CodeKey u = unknown("zz9999");
    quote(a, 3), quote(b, 1), quote(c, 2);
    block(L"T_SORT", {a, u, b, c});
    DlgSheetBlock sheet(nullptr, nullptr);
    sheet.setBlockId(L"T_SORT");
    ASSERT_EQ(sheet.getRowCount(), 4);
    EXPECT_EQ(cell(sheet, 1, 64), L"无此合约");
    EXPECT_EQ(cell(sheet, 1, 63), L"zz9999");
    const int32_t last = colOf(sheet, 138);
    sheet.onCaptionClicked(last);
    EXPECT_EQ(shown(sheet), (std::vector<CodeKey>{a, c, b, u})) << "descending";
    sheet.onCaptionClicked(last);
    EXPECT_EQ(shown(sheet), (std::vector<CodeKey>{b, c, a, u})) << "ascending";
    sheet.onCaptionClicked(last);
    EXPECT_EQ(shown(sheet), (std::vector<CodeKey>{a, u, b, c})) << "block order";
    // By name as well: the unknown row has no record to compare.
    const int32_t name = colOf(sheet, 64);
    sheet.onCaptionClicked(name);
    EXPECT_EQ(shown(sheet).back(), u);
    sheet.onCaptionClicked(name);
    EXPECT_EQ(shown(sheet).back(), u);
}

// Prices that are no number (NaN, ±inf, the absent marker) never meet real
// prices in the sort, and a column where no row has a value keeps every row.
TEST_F(DlgSheetBlockTest, RowsWithoutPriceSortLastAndNoRowIsLost) {
    std::vector<CodeKey> keys;
    const double prices[] = {5, std::nan(""), 2, DBL_MAX, std::numeric_limits<double>::infinity(), 7, DBL_MIN, 1};
    for (size_t i = 0; i < std::size(prices); ++i) {
        keys.push_back(instrument("np" + std::to_string(2501 + i), L"品种"));
        quote(keys.back(), prices[i]);
    }
    block(L"T_NOPRICE", keys);
    DlgSheetBlock sheet(nullptr, nullptr);
    sheet.setBlockId(L"T_NOPRICE");
    const int32_t last = colOf(sheet, 138);
    sheet.onCaptionClicked(last);
    const std::vector<CodeKey> down = shown(sheet);
    ASSERT_EQ(down.size(), keys.size());
    EXPECT_EQ((std::vector<CodeKey>(down.begin(), down.begin() + 4)),
              (std::vector<CodeKey>{keys[5], keys[0], keys[2], keys[7]}));
    sheet.onCaptionClicked(last);
    const std::vector<CodeKey> up = shown(sheet);
    EXPECT_EQ((std::vector<CodeKey>(up.begin(), up.begin() + 4)),
              (std::vector<CodeKey>{keys[7], keys[2], keys[0], keys[5]}));
    // The bid volume: no snapshot has a book.
    sheet.onCaptionClicked(colOf(sheet, 2016));
    std::vector<CodeKey> all = shown(sheet);
    std::sort(all.begin(), all.end());
    std::vector<CodeKey> want = keys;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(all, want);
}

// Registered: the rows that fit in the sheet's height and the one above the
// first visible row; scrolled to the top, rows 0 to rows.
TEST_F(DlgSheetBlockTest, RegistersTheVisibleRowsAndTheOneAbove) {
    std::vector<CodeKey> keys;
    for (int i = 0; i < 60; ++i) keys.push_back(instrument("rg" + std::to_string(1000 + i), L"品种"));
    block(L"T_REG", keys);
    DlgSheetBlock sheet(nullptr, nullptr);
    const int32_t h = sheet.getRowHeight(0);
    ASSERT_GT(h, 0);
    sheet.setRect(RECT{0, 0, 600, 10 * h + h / 2});
    sheet.setBlockId(L"T_REG");
    auto registered = [&](int32_t from, int32_t to) {
        CodeKeySet want;
        for (int32_t r = from; r < to; ++r) want.insert(keys[static_cast<size_t>(sheet.getRowItem(r))]);
        return want;
    };
    // The whole height (header included) holds 10 rows: rows 0..10.
    EXPECT_EQ(sheet.getRegKeys(), registered(0, 11));
    sheet.moveFirstVidibleRowTo(20 * h);
    EXPECT_EQ(sheet.getFirstVisibleRow(), 20);
    EXPECT_EQ(sheet.getRegKeys(), registered(19, 30));
    // Four rows high: the first visible row (where the bar left it) less one,
    // and the four that fit.
    sheet.setRect(RECT{0, 0, 600, 4 * h});
    const int32_t first = sheet.getFirstVisibleRow();
    const int32_t from = first > 0 ? first - 1 : 0;
    EXPECT_EQ(sheet.getRegKeys(), registered(from, from + 5));
    // A sort puts other instruments into the same rows.
    const CodeKeySet before = sheet.getRegKeys();
    sheet.onCaptionClicked(colOf(sheet, 63));
    EXPECT_EQ(sheet.getRegKeys(), registered(from, from + 5));
    EXPECT_NE(sheet.getRegKeys(), before);
}

TEST_F(DlgSheetBlockTest, UnknownOrEmptyBlockIdGivesAnEmptySheet) {
    const CodeKey a = instrument("ub2505", L"甲");
    block(L"T_GONE", {a});
    DlgSheetBlock sheet(nullptr, nullptr);
    sheet.setRect(RECT{0, 0, 600, 300});
    sheet.setBlockId(L"T_GONE");
    ASSERT_EQ(sheet.getRowCount(), 1);
    EXPECT_FALSE(sheet.getRegKeys().empty());
    sheet.setBlockId(L"NO_SUCH_BLOCK");
    EXPECT_EQ(sheet.getRowCount(), 0);
    EXPECT_TRUE(sheet.getRegKeys().empty());
    EXPECT_EQ(sheet.getBlock(), nullptr);
    // An empty id is ignored: the sheet keeps what it shows.
    sheet.setBlockId(L"");
    EXPECT_EQ(sheet.getBlockId(), L"NO_SUCH_BLOCK");
    // Sorting an empty sheet is harmless.
    sheet.onCaptionClicked(0);
    EXPECT_EQ(sheet.getRowCount(), 0);
}

}  // namespace
