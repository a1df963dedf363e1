// The quote sheet over a block: its rows, the three-click sort with the rows
// that have no value last, the instruments registered for push quotes as the
// view scrolls and resizes, blocks that do not exist, prices that are absent,
// no number or at a limit, codes that are long, instruments that left the
// catalogue (4102) and trend cells that waited for their series (4107).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <cairo.h>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteSheetFixture.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/NullCodeInfo.h"
#include "VXQuotation/Trend/TrendDatas.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

using quotesheet::QuoteSheetTest;

class DlgSheetBlockTest : public QuoteSheetTest {};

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

// The last price against the limits: at the upper or lower limit the cell is
// filled with the limit colour behind the limit text colour; a limit that is
// absent, or a last price that is absent or no number, marks nothing.
TEST_F(DlgSheetBlockTest, LastPriceAtALimitIsFilledAndAbsentPricesShowNoValue) {
    const QuoteThemeColors theme = quoteThemeColors();
    const double none = DBL_MAX, nan = std::nan("");
    const struct Case {
        const char* what;
        double last, upper, lower;
        const wchar_t* text;  // null: any number
        uint32_t background;  // 0: none
    } cases[] = {
        {"inside the limits", 101, 110, 90, nullptr, 0},
        {"at the upper limit", 110, 110, 90, nullptr, theme.limitUpBack},
        {"at the lower limit", 90, 110, 90, nullptr, theme.limitDownBack},
        {"no limits", 101, none, none, nullptr, 0},
        {"limits no number", 101, nan, nan, nullptr, 0},
        {"absent last price", none, 110, 90, L"--", 0},
        {"last price no number", nan, 110, 90, L"--", 0},
        {"absent last, absent limits", none, none, none, L"--", 0},
    };
    std::vector<CodeKey> keys;
    for (size_t i = 0; i < std::size(cases); ++i) {
        keys.push_back(instrument("lm" + std::to_string(2501 + i), L"限价"));
        auto q = std::make_shared<QuoteData>(QS_VEXO_REPLY);
        q->codeKey = keys.back().getTradeCodeKey();
        q->tradingDay = q->actionDay = 20250415;
        q->updateTime = 100000;
        q->lastPrice = cases[i].last;
        q->upperLimitPrice = cases[i].upper;
        q->lowerLimitPrice = cases[i].lower;
        q->preClosePrice = 100;
        VXQuotation::getInstance().onQuoteDataReply(q);
    }
    block(L"T_LIMITS", keys);
    DlgSheetBlock sheet(nullptr, nullptr);
    sheet.setBlockId(L"T_LIMITS");
    ASSERT_EQ(sheet.getRowCount(), static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        VXCellValue v;
        const wchar_t* t = sheet.getCellText(static_cast<int32_t>(i), 138, v);
        const std::wstring text = t ? t : L"";
        if (c.text) EXPECT_EQ(text, c.text) << c.what;
        else EXPECT_TRUE(!text.empty() && text != L"--") << c.what;
        if (c.background) {
            EXPECT_EQ(v.background, VXColor::fromUInt(c.background)) << c.what;
            EXPECT_EQ(v.text, VXColor::fromUInt(theme.limitText)) << c.what;
        } else {
            EXPECT_TRUE(v.background.isNone()) << c.what;
        }
    }
    // Sorted by the last price, the rows without one stand last.
    sheet.onCaptionClicked(colOf(sheet, 138));
    const std::vector<CodeKey> down = shown(sheet);
    for (size_t r = 5; r < down.size(); ++r)
        EXPECT_TRUE(down[r] == keys[5] || down[r] == keys[6] || down[r] == keys[7]) << r;
}

// A code of 80 characters (the longest a trade key holds) is shown whole,
// known or not, and paints and sorts like any other; a longer one is cut there.
TEST_F(DlgSheetBlockTest, CodesOfEightyCharactersAreShownWhole) {
    const std::string long80(80, 'q');
    const CodeKey known = instrument(long80, L"长代码");
    const CodeKey unknown80 = unknown(std::string(79, 'u') + "1");
    const CodeKey unknown300 = unknown(std::string(300, 'v'));
    quote(known, 5);
    block(L"T_LONG", {known, unknown80, unknown300});
    DlgSheetBlock sheet(nullptr, nullptr);
    sheet.setRect(RECT{0, 0, 900, 300});
    sheet.setBlockId(L"T_LONG");
    ASSERT_EQ(sheet.getRowCount(), 3);
    EXPECT_EQ(cell(sheet, 0, 63), std::wstring(80, L'q'));
    EXPECT_EQ(cell(sheet, 1, 63), std::wstring(79, L'u') + L"1");
    EXPECT_EQ(cell(sheet, 1, 64), L"无此合约");
    EXPECT_EQ(cell(sheet, 2, 63), std::wstring(TradeCodeKey::kMaxCode, L'v'));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 300);
    cairo_t* cr = cairo_create(surface);
    {
        VXDC dc(cr);
        sheet.paint(dc, RECT{0, 0, 900, 300});
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // By code, the unknown codes have no record to compare: they stand last.
    sheet.onCaptionClicked(colOf(sheet, 63));
    EXPECT_EQ(shown(sheet).front(), known);
    sheet.onCaptionClicked(colOf(sheet, 63));
    EXPECT_EQ(shown(sheet).front(), known);
}

// The sheet in a window of its own, hearing the hub while shown.
class ShownSheetTest : public quotesheet::ShownQuoteTest {
protected:
    DlgSheetBlock& open(const std::wstring& blockId) {
        sheet = new __NewLife<DlgSheetBlock>(nullptr, nullptr);
        wnd = &show(sheet, kArea);
        sheet->setBlockId(blockId);
        hp().dispatchPending();
        return *sheet;
    }
    // Pixels of a cell unlike its top-left one.
    int inked(int32_t row, int32_t col) {
        const RECT r = sheet->getCellRect(row, col);
        cairo_surface_t* s = hp().surface(wnd->getHWND());
        const uint32_t bk = vxtest::pixel(s, r.left + 1, r.top + 1);
        int n = 0;
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 1; x < r.right - 1; ++x) n += vxtest::pixel(s, x, y) != bk;
        return n;
    }

    // Wide enough for every default column, the trends included.
    static constexpr RECT kArea{0, 0, 1400, 300};
    DlgSheetBlock* sheet = nullptr;  // the window's root
    VXWnd* wnd = nullptr;
};

// An instrument the catalogue no longer resolves keeps its row; 4102 reads the
// rows again, and it shows "无此合约" and sorts after the known ones.
TEST_F(ShownSheetTest, RecountAfterTheCatalogueDroppedAnInstrument) {
    const CodeKey a = instrument("rc2501", L"甲"), b = instrument("rc2502", L"乙"), c = instrument("rc2503", L"丙");
    quote(a, 1), quote(b, 3), quote(c, 2);
    open(L"T_RECOUNT");
    block(L"T_RECOUNT", {a, b, c});
    hub().postText(L"T_RECOUNT");
    run();
    ASSERT_EQ(sheet->getRowCount(), 3);
    EXPECT_EQ(cell(*sheet, 1, 64), L"乙");
    {
        const CodeKey trade = b.getTradeCodeKey();
        CodeInfos& infos = CodeInfos::getInstance();
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(b, NullCodeInfo::instance());
        infos.linkCodeInfoUnsafe(trade, NullCodeInfo::instance());
    }
    hub().post(kMsgRecount);
    run();
    ASSERT_EQ(sheet->getRowCount(), 3);
    EXPECT_EQ(cell(*sheet, 1, 64), L"无此合约");
    sheet->onCaptionClicked(colOf(*sheet, 138));
    EXPECT_EQ(shown(*sheet), (std::vector<CodeKey>{c, a, b}));
}

// The day trend of an instrument whose series has not come is an empty cell;
// the reply's 4107 repaints it with the line.
TEST_F(ShownSheetTest, TrendCellWaitingForItsSeriesIsPaintedOn4107) {
    const CodeKey a = instrument("tw2501", L"甲");
    quote(a, 104);
    block(L"T_TRENDWAIT", {a});
    open(L"T_TRENDWAIT");
    // The quote's own 4104 (which repaints too) is delivered first.
    run();
    hp().dispatchPending();
    const int32_t col = colOf(*sheet, 8070);
    ASSERT_GE(col, 0);
    EXPECT_EQ(inked(0, col), 0);
    auto day = std::make_shared<DayTrendData>(DayTrendData::kTrendTypeDay, a, 100, 225);
    day->tradingDay = TradeDates::getInstance().getLocalTradingDayNow();
    day->preClose = 100;
    for (int i = 0; i < 30; ++i) {
        TrendData bar;
        bar.date = day->tradingDay;
        bar.time = static_cast<int16_t>(900 + i);
        bar.close = 100 + i * 0.2;
        day->appendRow(bar);
    }
    TrendDatasManager::getInstance().addDayTrendDatas(a, day, 0);
    // Nothing repaints the cell before the message.
    hp().dispatchPending();
    EXPECT_EQ(inked(0, col), 0);
    run();
    hp().dispatchPending();
    EXPECT_GT(inked(0, col), 10);
}

}  // namespace
