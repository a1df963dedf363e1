// Report values: rendering, classes, comparison and the sort order of mixed columns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Include/VXBase.h"
#include "Trade/VXTrade/ExecOrderRow.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"

namespace {

// Drives report cells through rendering, classification, comparison and sorting, mostly from
// tables whose rows name the input and the expected outcome. The render helper gathers what one
// conversion yields: the text, the colour and the number of assertion records it raised. This
// constant is the colour handed in beforehand, so finding it unchanged afterwards shows that the
// renderer left the caller's colour alone. Values may borrow text or keys from elsewhere, so the
// tests keep those sources alive for as long as the values are used.
constexpr uint32_t kCaller = 0x01020304;
// NaN is neither less than, equal to nor greater than any number, so a plain < on doubles would
// make it equivalent to all of them and break a sort. The comparison and sorting tests use it for
// that reason.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Outcome of one conversion. The text is a copy, so it stays valid after the buffer it was
// rendered into is gone.
struct Rendered {
    std::wstring text;
    // Still kCaller when the conversion did not choose a colour.
    uint32_t color;
    // Records raised during this conversion alone.
    uint64_t asserts;
};

// The counter is created before the conversion, so its delta leaves out records made earlier, for
// instance while the tables were built. A null result fails the check here and is then replaced by
// a visible marker, because building a wstring from null is undefined.
Rendered render(const FieldValue& f) {
    vxtest::AssertCounter asserts;
    wchar_t buf[FieldStyle::kBufChars];
    uint32_t color = kCaller;
    const wchar_t* text = FieldStyle::toText(f, buf, color);
    EXPECT_NE(text, nullptr);
    return {text ? text : L"<null>", color, asserts.delta()};
}

// 2025-03-05 09:30:05 in Asia/Shanghai.
constexpr int64_t kMorning = 1741138205;

}  // namespace

// These are the inputs that must render silently, including odd but legal ones. The same special
// number can differ by kind: NOTYET_VALUE gives "..." as a plain double or a price, but "--" as a
// rounded value. Some unknown codes belong here too, such as trade type 'q' or moneyness 9: they
// have a fallback text and raise no record.
TEST(FieldValueTest, RendersEveryKindAsItsTableSays) {
    // The expected colours come from the current theme and are not fixed numbers, so the table has
    // to be built at run time.
    TradeThemeColors theme = tradeThemeColors();
    struct Case {
        const char* what;
        FieldValue value;
        std::wstring text;
        // kCaller where the kind has no colour of its own, or where its value is absent: money is
        // coloured by sign, but an INVALID_VALUE amount leaves the colour alone.
        uint32_t color;
    } cases[] = {
        {"empty", FieldValue(), L"", kCaller},
        {"absent", FieldValue::invalid(), L"--", kCaller},
        {"bool yes", FieldValue::ofBool(true), L"是", kCaller},
        {"bool no", FieldValue::ofBool(false), L"否", kCaller},
        {"plain", FieldValue::ofDouble(FVT_DOUBLE, 1.50000), L"1.5", kCaller},
        {"plain -0", FieldValue::ofDouble(FVT_DOUBLE, -0.0), L"0", kCaller},
        {"plain tiny negative", FieldValue::ofDouble(FVT_DOUBLE, -1e-9), L"0", kCaller},
        {"plain 1e19", FieldValue::ofDouble(FVT_DOUBLE, 1e19), L"--", kCaller},
        {"plain not yet", FieldValue::ofDouble(FVT_DOUBLE, NOTYET_VALUE), L"...", kCaller},
        {"plain absent", FieldValue::ofDouble(FVT_DOUBLE, INVALID_VALUE), L"--", kCaller},
        {"plain NaN", FieldValue::ofDouble(FVT_DOUBLE, kNaN), L"--", kCaller},
        {"uint", FieldValue::ofUInt(FVT_UINT, 4000000000u), L"4000000000", kCaller},
        {"uint64", FieldValue::ofUInt64(12345678901234ull), L"12345678901234", kCaller},
        {"int", FieldValue::ofInt(FVT_INT, -7), L"-7", kCaller},
        {"rounded", FieldValue::ofDouble(FVT_ROUNDED, 2.4999999999, 2), L"2.50", kCaller},
        {"rounded not yet", FieldValue::ofDouble(FVT_ROUNDED, NOTYET_VALUE, 2), L"--", kCaller},
        {"price", FieldValue::ofDouble(FVT_PRICE, 2.5, 2), L"2.5", kCaller},
        {"price 100", FieldValue::ofDouble(FVT_PRICE, 100, 2), L"100", kCaller},
        {"price not yet", FieldValue::ofDouble(FVT_PRICE, -NOTYET_VALUE, 2), L"...", kCaller},
        {"price NaN", FieldValue::ofDouble(FVT_PRICE, kNaN, 2), L"--", kCaller},
        {"money up", FieldValue::ofDouble(FVT_MONEY, 12.30, 2), L"12.3", theme.up},
        {"money down", FieldValue::ofDouble(FVT_MONEY, -0.5, 2), L"-0.5", theme.down},
        {"money flat", FieldValue::ofDouble(FVT_MONEY, 1e-17, 2), L"0", theme.neutral},
        {"money absent", FieldValue::ofDouble(FVT_MONEY, INVALID_VALUE, 2), L"--", kCaller},
        {"fixed", FieldValue::ofDouble(FVT_FIXED, 2.5, 2), L"2.50", kCaller},
        {"fixed -0", FieldValue::ofDouble(FVT_FIXED, -0.001, 2), L"0.00", kCaller},
        {"fixed signed", FieldValue::ofDouble(FVT_FIXED_SIGNED, -3, 1), L"-3.0", theme.down},
        {"narrow", FieldValue::ofText("rb2505"), L"rb2505", kCaller},
        {"narrow null", FieldValue::ofText(nullptr), L"", kCaller},
        {"wide", FieldValue::ofWText(L"螺纹钢"), L"螺纹钢", kCaller},
        {"owned", FieldValue::ofOwnedWText(L"已报"), L"已报", kCaller},
        {"owned empty", FieldValue::ofOwnedWText(L""), L"", kCaller},
        {"no key", FieldValue::ofCodeKey(nullptr), L"", kCaller},
        {"trade id", FieldValue::ofTradeID(TradeID_t("   12345")), L"   12345", kCaller},
        {"short", FieldValue::ofShortText("abc"), L"abc", kCaller},
        {"datetime", FieldValue::ofTime(FVT_DATETIME, kMorning), L"2025-03-05 09:30:05", kCaller},
        {"date of time", FieldValue::ofTime(FVT_DATE_OF_TIME, kMorning), L"20250305", kCaller},
        {"time of time", FieldValue::ofTime(FVT_TIME_OF_TIME, kMorning), L"09:30:05", kCaller},
        {"time of 0", FieldValue::ofTime(FVT_TIME_OF_TIME, 0), L"", kCaller},
        {"date", FieldValue::ofInt(FVT_DATE, 20250305), L"20250305", kCaller},
        {"date 0", FieldValue::ofInt(FVT_DATE, 0), L"--", kCaller},
        {"hhmmss", FieldValue::ofInt(FVT_HHMMSS, 93005), L"09:30:05", kCaller},
        {"hhmmss none", FieldValue::ofInt(FVT_HHMMSS, -1), L"--", kCaller},
        {"flags", FieldValue::ofFlags(0x0140), L"等待触发", kCaller},
        {"buy", FieldValue::ofChar(FVT_DIRECTION, '0'), L"买", theme.up},
        {"sell", FieldValue::ofChar(FVT_DIRECTION, '1'), L"卖", theme.down},
        {"rights", FieldValue::ofChar(FVT_OPT_DIR, '0'), L"权利", theme.up},
        {"open", FieldValue::ofChar(FVT_OFFSET, '0'), L"开仓", kOpenColor},
        {"close today", FieldValue::ofChar(FVT_OFFSET, '3'), L"平今", kCloseColor},
        {"hedge", FieldValue::ofChar(FVT_HEDGE, '3'), L"保值", kCaller},
        {"hedge 0", FieldValue::ofChar(FVT_HEDGE, 0), L"", kCaller},
        {"price type", FieldValue::ofByte(FVT_PRICE_TYPE, 9), L"停板价", kCaller},
        {"log type", FieldValue::ofInt(FVT_LOG_TYPE, 3301), L"3301", kCaller},
        {"time cond", FieldValue::ofChar(FVT_TIME_CONDITION, '3'), L"(GFD)当日有效", kCaller},
        {"volume cond", FieldValue::ofChar(FVT_VOLUME_CONDITION, '2'), L"(MV)最小数量", kCaller},
        {"put", FieldValue::ofChar(FVT_OPTION_TYPE, '2'), L"认沽", theme.down},
        {"moneyness", FieldValue::ofByte(FVT_MONEYNESS, 2), L"虚值", kCaller},
        {"moneyness unknown", FieldValue::ofByte(FVT_MONEYNESS, 9), L"", kCaller},
        {"style", FieldValue::ofChar(FVT_EXERCISE_STYLE, '1'), L"美式", kCaller},
        {"trade type unknown", FieldValue::ofChar(FVT_TRADE_TYPE, 'q'), L"未知", kCaller},
        {"exec action 0", FieldValue::ofChar(FVT_EXEC_ACTION, 0), L"", kCaller},
        {"submit", FieldValue::ofInt(FVT_SUBMIT_STATUS, '3'), L"已经接受", kCaller},
        {"exec result a", FieldValue::ofInt(FVT_EXEC_RESULT, 'a'), L"未知", kCaller},
        {"condition state", FieldValue::ofByte(FVT_CONDITION_STATE, 3), L"已完成", kCaller},
    };
    // The label is streamed into each check because a failure inside the loop would otherwise not
    // tell which row it came from.
    for (const Case& c : cases) {
        Rendered r = render(c.value);
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(r.color, c.color) << c.what;
        EXPECT_EQ(r.asserts, 0u) << c.what;
    }
}

// The counterpart of the silent table: bad input still renders, but leaves one record. The
// fallback depends on the kind: "--" for a type code that cannot be rendered, an empty text for
// most bad characters, and 未知 for submit and execution results. Close neighbours differ: a hedge
// flag of 0 is silent above, while '4' is recorded here, and execution result 'a' is silent while
// '5' is not.
TEST(FieldValueTest, WrongValuesInACellGiveARecordAndAFallbackText) {
    struct Case {
        const char* what;
        FieldValue value;
        std::wstring text;
    } cases[] = {
        {"kind 3", FieldValue(3), L"--"},
        {"kind 29", FieldValue(29), L"--"},
        {"code 48", FieldValue(48), L"--"},
        {"code -1", FieldValue(-1), L"--"},
        {"direction 0", FieldValue::ofChar(FVT_DIRECTION, 0), L""},
        {"direction x", FieldValue::ofChar(FVT_DIRECTION, 'x'), L""},
        {"offset 2", FieldValue::ofChar(FVT_OFFSET, '2'), L""},
        {"option type 0", FieldValue::ofChar(FVT_OPTION_TYPE, 0), L""},
        {"hedge 4", FieldValue::ofChar(FVT_HEDGE, '4'), L""},
        {"price type 12", FieldValue::ofByte(FVT_PRICE_TYPE, 12), L""},
        {"submit 9", FieldValue::ofInt(FVT_SUBMIT_STATUS, '9'), L"未知"},
        {"submit out of range", FieldValue::ofInt(FVT_SUBMIT_STATUS, 1000), L"未知"},
        {"exec result 5", FieldValue::ofInt(FVT_EXEC_RESULT, '5'), L"未知"},
    };
    for (const Case& c : cases) {
        Rendered r = render(c.value);
        EXPECT_EQ(r.text, c.text) << c.what;
        // A wrong value must not pick a colour either, even for kinds such as direction that
        // normally do.
        EXPECT_EQ(r.color, kCaller) << c.what;
        // Exactly one: zero would hide the bad value, and two would mean that one cell reports it
        // twice.
        EXPECT_EQ(r.asserts, 1u) << c.what;
    }
}

TEST(FieldValueTest, ValueClassesAndDateAccessors) {
    // Covers the codes from 0 up to, but not including, FVT_COUNT, so a newly added kind is
    // checked against the ranges below and may need them extended.
    for (int t = 0; t < FVT_COUNT; ++t) {
        vxtest::AssertCounter asserts;
        int cls = FieldValue::getValueType(t);
        // Codes inside the range that stand for no kind. Asking for their class gives TextLike and
        // one record.
        bool kindless = t == 3 || t == 8 || t == 14 || t == 18 || t == 29;
        // Of the kindless codes only 8 lies inside these ranges, so it is the one for which the
        // exclusion in the next check matters.
        bool number = (t >= 4 && t <= 13) || (t >= 19 && t <= 28);
        EXPECT_EQ(cls, number && !kindless ? FieldValue::NumberLike : FieldValue::TextLike) << t;
        EXPECT_EQ(asserts.delta(), kindless ? 1u : 0u) << t;
    }
    EXPECT_EQ(FieldValue::ofTime(FVT_DATE_OF_TIME, kMorning).toDate(), 20250305);
    // Times of day are packed in decimal: 09:30:05 becomes 9 * 10000 + 30 * 100 + 5 = 93005.
    EXPECT_EQ(FieldValue::ofTime(FVT_TIME_OF_TIME, kMorning).toHHMMSS(), 93005);
    // Created after the valid calls, so only the misuse below is counted.
    vxtest::AssertCounter asserts;
    // Asking a plain integer for a date hands back the raw number and leaves a record.
    EXPECT_EQ(FieldValue::ofInt(FVT_INT, 77).toDate(), 77);
    EXPECT_EQ(asserts.delta(), 1u);
}

// The sign of the result gives the order, and its size can say more: -2 and 2 mean that an absent
// or invalid value decided it, -1 and 1 that ordinary values or type codes did. kNotComparable is
// a separate answer for pairs without an order, and less has to treat it as false.
TEST(FieldValueTest, ComparisonEdgeCases) {
    auto cmp = [](const FieldValue& a, const FieldValue& b) { return FieldValue::compare(a, b); };
    // Dates of both kinds, times of day of both kinds.
    EXPECT_EQ(cmp(FieldValue::ofTime(FVT_DATE_OF_TIME, kMorning), FieldValue::ofInt(FVT_DATE, 20250305)), 0);
    EXPECT_LT(cmp(FieldValue::ofInt(FVT_DATE, 20250304), FieldValue::ofTime(FVT_DATE_OF_TIME, kMorning)), 0);
    EXPECT_EQ(cmp(FieldValue::ofTime(FVT_TIME_OF_TIME, kMorning), FieldValue::ofInt(FVT_HHMMSS, 93005)), 0);
    // The absent value comes first, against anything.
    EXPECT_EQ(cmp(FieldValue::invalid(), FieldValue::ofDouble(FVT_PRICE, 1, 2)), -2);
    // The mirror of the case above: with the absent value on the right the result turns positive.
    // An empty cell is therefore not the same as an absent one.
    EXPECT_EQ(cmp(FieldValue(), FieldValue::invalid()), 2);
    EXPECT_EQ(cmp(FieldValue::invalid(), FieldValue::invalid()), 0);
    // No order within a kind without one.
    EXPECT_EQ(cmp(FieldValue(), FieldValue()), FieldValue::kNotComparable);
    // A code without a kind behaves like the empty cell: even two equal ones have no order.
    EXPECT_EQ(cmp(FieldValue(14), FieldValue(14)), FieldValue::kNotComparable);
    // If kNotComparable leaked through as "less", a value would sort before itself and std::sort
    // would lose its precondition.
    EXPECT_FALSE(FieldValue::less(FieldValue(), FieldValue()));
    // Numbers: invalid ones first and equal; a grid of 1e-6.
    EXPECT_EQ(cmp(FieldValue::ofDouble(FVT_PRICE, kNaN, 2), FieldValue::ofDouble(FVT_PRICE, INVALID_VALUE, 2)), 0);
    // Invalid sorts below negative numbers too, so it is not treated as zero.
    EXPECT_EQ(cmp(FieldValue::ofDouble(FVT_PRICE, kNaN, 2), FieldValue::ofDouble(FVT_PRICE, -5, 2)), -2);
    // In binary, 0.1 + 0.2 is slightly above 0.3, by far less than one step of the grid, so the
    // two compare equal.
    EXPECT_EQ(cmp(FieldValue::ofDouble(FVT_DOUBLE, 0.1 + 0.2), FieldValue::ofDouble(FVT_DOUBLE, 0.3)), 0);
    // The difference of 1e-5 is ten grid steps, so it counts.
    EXPECT_EQ(cmp(FieldValue::ofDouble(FVT_DOUBLE, 1.0), FieldValue::ofDouble(FVT_DOUBLE, 1.00001)), -1);
    // Texts: a missing text first; owned texts order like borrowed ones.
    EXPECT_LT(cmp(FieldValue::ofText(nullptr), FieldValue::ofText("")), 0);
    // The two values hold separate buffers, so equality has to come from the characters and not
    // from the pointers.
    EXPECT_EQ(cmp(FieldValue::ofOwnedWText(L"甲"), FieldValue::ofOwnedWText(L"甲")), 0);
    // Checks owned against borrowed and not against fixed results, so both storage forms must
    // agree whatever order the text comparison uses.
    for (auto [x, y] : {std::pair{L"a", L"b"}, std::pair{L"b", L"a"}, std::pair{L"买", L"a"}}) {
        EXPECT_EQ(cmp(FieldValue::ofOwnedWText(x), FieldValue::ofOwnedWText(y)),
                  cmp(FieldValue::ofWText(x), FieldValue::ofWText(y)));
    }
    // No key renders empty and sorts before a key.
    CodeKey key = CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2505"));
    // The value is made from a raw pointer; the local key stays in scope for both uses.
    EXPECT_LT(cmp(FieldValue::ofCodeKey(nullptr), FieldValue::ofCodeKey(key.get())), 0);
    EXPECT_EQ(render(FieldValue::ofCodeKey(key.get())).text, L"rb2505");
    // Different kinds by type code.
    EXPECT_EQ(cmp(FieldValue::ofDouble(FVT_DOUBLE, 100), FieldValue::ofUInt(FVT_UINT, 1)), -1);
}

TEST(FieldValueTest, CopiesOwnTheirTextsAndTakeTheRowOwner) {
    // Owned texts are cut when stored: of 300 characters 255 remain.
    FieldValue owned = FieldValue::ofOwnedWText(std::wstring(300, L'x'));
    EXPECT_EQ(std::wcslen(owned.getWText()), 255u);
    FieldValue copy(owned);
    // Different addresses show that the copy has a buffer of its own, which the next steps rely
    // on.
    EXPECT_NE(copy.getWText(), owned.getWText());
    EXPECT_EQ(FieldValue::compare(copy, owned), 0);
    // Replaces the original's text. Were the buffer shared, the copy would now read freed memory
    // or lose its text.
    owned = FieldValue();
    EXPECT_EQ(std::wcslen(copy.getWText()), 255u);

    auto row = std::make_shared<std::string>("row text");
    // Only the pointer is taken, so this value depends on row staying alive.
    FieldValue borrowed = FieldValue::ofText(row->c_str());
    // Copying with an owner attaches the row to the value, and the borrowed text then lives at
    // least as long as the value does.
    FieldValue kept(borrowed, row);
    EXPECT_EQ(kept.owner, row);
    // The move has to carry the owner along with the pointer, or the text could outlive its row.
    FieldValue moved(std::move(kept));
    EXPECT_EQ(moved.owner, row);
    EXPECT_EQ(render(moved).text, L"row text");

    FieldValue shortText = FieldValue::ofShortText("12345");
    const wchar_t* wide = shortText.getShortTextW();
    // The wide form is built once and kept: a second call returns the same address, so a pointer
    // handed out earlier stays usable.
    EXPECT_EQ(wide, shortText.getShortTextW());
    FieldValue shortCopy(shortText);
    EXPECT_NE(shortCopy.getShortTextW(), wide);  // a copy builds its own
    EXPECT_EQ(std::wstring(shortCopy.getShortTextW()), L"12345");

    vxtest::AssertCounter asserts;
    // Short texts have a fixed capacity: of these 24 characters the first 20 are kept, and the cut
    // leaves one record.
    FieldValue cut = FieldValue::ofShortText("123456789012345678901234");
    EXPECT_EQ(std::string(cut.getShortText()), "12345678901234567890");
    EXPECT_EQ(asserts.delta(), 1u);

    std::string longText(400, 'a');
    // A borrowed text is not cut when stored but when rendered, here from 400 to 255 characters.
    EXPECT_EQ(render(FieldValue::ofText(longText.c_str())).text.size(), 255u);
}

TEST(FieldValueTest, CellsRenderAndReset) {
    ItemTextColor cell;
    auto row = std::make_shared<int>(1);
    // The cell takes the row as well as the value, so what it shows stays valid while the cell is
    // in use.
    const wchar_t* text = cell.set(FieldValue::ofDouble(FVT_PRICE, 3.14159, 2), row);
    EXPECT_EQ(std::wstring(text), L"3.14");
    EXPECT_EQ(cell.valueClass, FieldValue::NumberLike);
    EXPECT_EQ(cell.rowOwner, row);
    cell.reset();
    EXPECT_EQ(cell.text, nullptr);
    EXPECT_EQ(cell.valueClass, FieldValue::TextLike);
    EXPECT_EQ(cell.value.getType(), FVT_EMPTY);
    // Only the local pointer is left, so the reset released every reference the cell had taken. A
    // leftover one would keep rows alive after their cells were cleared.
    EXPECT_EQ(row.use_count(), 1);
}

// A column of mixed values sorts consistently: std::sort under the sanitizers,
// then the strict-weak-ordering properties on samples and the documented order.
TEST(FieldValueTest, MixedColumnsSortAsAStrictWeakOrdering) {
    // A fixed seed, so that a failing column can be produced again.
    std::mt19937 rng(20250305);
    // Gives 0 to n - 1 in the type of n, which must not be 0.
    auto pick = [&rng](auto n) { return static_cast<decltype(n)>(rng() % n); };
    // Declared before the column and so destroyed after it: the column's values hold raw pointers
    // from these keys.
    CodeKey keys[] = {CodeKey(), CodeInfos::getInstance().getTradeCodeKey(std::string_view("ag2506")),
                      CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2505"))};
    // Several values lie within one step of the 1e-6 grid on purpose. With a tolerance of 1e-6 in
    // place of a grid, 0 would equal 6e-7 and 6e-7 would equal 1e-6, yet 0 would be less than
    // 1e-6, and equivalence would no longer be transitive.
    const double doubles[] = {kNaN,   INVALID_VALUE, NOTYET_VALUE, -NOTYET_VALUE, -0.0, 0.0,  1e-7, 4e-7,
                              6e-7,   1e-6,          1.5,          -2.25,         1e19, -1e19, 3.0000001};
    const char* texts[] = {nullptr, "", "a", "ab", "b", "\xe4\xb9\xb0"};
    const wchar_t* wtexts[] = {nullptr, L"", L"a", L"买", L"卖"};
    const int types[] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 13, 15, 16, 17, 19, 20, 22,
                         23, 24, 25, 26, 27, 28, 30, 31, 33, 34, 36, 44, 45, 47, 48, -3};

    std::vector<FieldValue> column;
    // 10000 values over 35 type codes give roughly 285 of each, drawn from few distinct values, so
    // the sort meets many ties.
    column.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        int t = types[pick(std::size(types))];
        switch (t) {
            case 4: case 9: case 10: case 11: case 12: case 13:
                // The digits vary independently of the number, so equal numbers with different
                // digits meet in the sort.
                column.push_back(FieldValue::ofDouble(t, doubles[pick(std::size(doubles))], uint8_t(pick(4u))));
                break;
            case 2: case 30: case 31: case 33: case 34: case 47:
                column.push_back(t == 30 ? FieldValue::ofFlags(uint16_t(pick(4u) << 6))
                                         : FieldValue::ofByte(t, uint8_t('0' + pick(3u))));
                break;
            case 5: column.push_back(FieldValue::ofUInt(t, pick(5u))); break;
            // Shifted by 40 bits, so a comparison that looked only at the low 32 bits would see
            // each of these values as 0.
            case 6: column.push_back(FieldValue::ofUInt64(uint64_t(pick(5u)) << 40)); break;
            case 7: case 20: case 36: case 44: case 45:
                // Ranges from -2 to 2, so that negative numbers take part.
                column.push_back(FieldValue::ofInt(t, int32_t(pick(5u)) - 2));
                break;
            case 15: column.push_back(FieldValue::ofText(texts[pick(std::size(texts))])); break;
            case 16: column.push_back(FieldValue::ofWText(wtexts[pick(std::size(wtexts))])); break;
            case 17: {
                const wchar_t* w = wtexts[pick(std::size(wtexts))];
                // The source table contains a null, which is replaced by an empty text before it
                // reaches the owning factory.
                column.push_back(FieldValue::ofOwnedWText(w ? w : L""));
                break;
            }
            case 19: column.push_back(FieldValue::ofCodeKey(keys[pick(std::size(keys))].get())); break;
            case 22: column.push_back(FieldValue::ofTradeID(TradeID_t(pick(2u) ? "123" : " 99"))); break;
            // Skips index 0, the null entry, so short texts are made from real strings only.
            case 23: column.push_back(FieldValue::ofShortText(texts[1 + pick(std::size(texts) - 1)])); break;
            case 24: case 25: case 26:
                // Three days around midnight, some at 0.
                column.push_back(FieldValue::ofTime(t, pick(4u) ? kMorning + int64_t(pick(6u)) * 43200 : 0));
                break;
            // Uses the same three days as the timestamps above, so dates of both kinds tie with
            // each other. A quarter of the values are 0.
            case 27: column.push_back(FieldValue::ofInt(t, pick(4u) ? 20250305 + int32_t(pick(3u)) : 0)); break;
            // One of the possible values, 93005, is also the time of day of kMorning, so the two
            // time kinds can tie. A quarter of the values are -1.
            case 28: column.push_back(FieldValue::ofInt(t, pick(4u) ? int32_t(pick(3u)) * 93005 : -1)); break;
            // Takes the codes built without a payload: 0, 1, 3, 48 and the negative -3.
            default: column.push_back(FieldValue(t)); break;
        }
    }

    // An inconsistent comparator makes this call undefined, and it may then read outside the
    // vector. The sanitizers can show that even when the result looks sorted.
    std::sort(column.begin(), column.end(), FieldValue::Less());

    auto less = FieldValue::less;
    // Neighbours may be equivalent, so the check is that no later value is less than the one
    // before it.
    for (size_t i = 1; i < column.size(); ++i) ASSERT_FALSE(less(column[i], column[i - 1])) << i;
    // The absent values lead the column.
    size_t absent = std::count_if(column.begin(), column.end(), [](const FieldValue& f) { return f.getType() == 1; });
    for (size_t i = 0; i < absent; ++i) EXPECT_EQ(column[i].getType(), 1) << i;
    // Then kinds by type code, dates (27 with 25) and times of day (28 with 26) interleaved.
    auto rank = [](int t) { return t == 1 ? -100 : t == 27 ? 25 : t == 28 ? 26 : t; };
    // The rank of -100 keeps absent values below the out-of-range code -3, which otherwise sorts
    // by its number, ahead of 0.
    for (size_t i = 1; i < column.size(); ++i)
        ASSERT_LE(rank(column[i - 1].getType()), rank(column[i].getType())) << i;

    std::uniform_int_distribution<size_t> any(0, column.size() - 1);
    // Checking all triples of 10000 values is out of reach, so 20000 random ones stand in for
    // them. The many ties make equivalent triples likely enough to matter.
    for (int n = 0; n < 20000; ++n) {
        const FieldValue& a = column[any(rng)];
        const FieldValue& b = column[any(rng)];
        const FieldValue& c = column[any(rng)];
        ASSERT_FALSE(less(a, a));
        // Asymmetry: two values must not each come before the other.
        ASSERT_FALSE(less(a, b) && less(b, a));
        if (less(a, b) && less(b, c)) {
            ASSERT_TRUE(less(a, c));
        }
        // Neither is less than the other, which is what equivalence means to std::sort.
        bool ab = !less(a, b) && !less(b, a);
        bool bc = !less(b, c) && !less(c, b);
        // Equivalence must be transitive as well. This is the property that a comparison by
        // tolerance breaks while still passing the checks on less.
        if (ab && bc) {
            ASSERT_TRUE(!less(a, c) && !less(c, a));
        }
    }
}

// The same row class is built from two different broker records, and each column must answer for
// both. Where a self-close record has no matching data, the cell is blank, "--" or 0, depending on
// the column.
TEST(FieldValueTest, ExerciseRowValues) {
    // Value-initialised, so fields not set below are zero and their texts are empty.
    CTP_677::CThostFtdcExecOrderField exec{};
    strcpy(exec.InstrumentID, "m2505-C-3000");
    strcpy(exec.ExchangeID, "DCE");
    strcpy(exec.ExecOrderRef, "1");
    strcpy(exec.ExecOrderLocalID, "77");
    strcpy(exec.ExecOrderSysID, "556");
    strcpy(exec.InsertTime, "10:00:01");
    exec.Volume = 3;
    exec.OffsetFlag = '3';
    exec.HedgeFlag = '1';
    exec.ActionType = '1';
    exec.CloseFlag = '0';
    exec.OrderSubmitStatus = '3';
    exec.ExecResult = 'n';
    auto row = std::make_shared<ExecOrderRow>(exec);

    // Left sparse on purpose: the instrument and insert time are never set, so columns 63 and 203
    // are expected to be blank.
    CTP_677::CThostFtdcOptionSelfCloseField self{};
    strcpy(self.ExchangeID, "DCE");
    strcpy(self.OptionSelfCloseRef, "2");
    strcpy(self.OptionSelfCloseLocalID, "78");
    self.OptSelfCloseFlag = '3';
    self.OrderSubmitStatus = '0';
    self.ExecResult = '0';
    auto selfRow = std::make_shared<ExecOrderRow>(self);

    // The last table entry, column 999, yields an empty text for both rows, which covers an id
    // that has no value here.
    struct Case {
        int column;
        std::wstring exec;
        std::wstring selfClose;
    } cases[] = {
        {20, L"556", L""},          {63, L"m2505-C-3000", L""}, {118, L"平今", L"--"},
        {130, L"3", L"0"},          {157, L"已经接受", L"已经提交"}, {203, L"10:00:01", L""},
        {348, L"投机", L""},        {8145, L"执行", L"自对冲"},  {8146, L"行权后期货自对冲", L"期货自对冲"},
        {8147, L"没有执行", L"执行成功"}, {8158, L"今仓", L"--"}, {999, L"", L""},
    };
    for (const Case& c : cases) {
        // The temporary value lives until the end of the full expression, and render has copied
        // its text by then.
        EXPECT_EQ(render(row->getFieldValue(c.column)).text, c.exec) << c.column;
        EXPECT_EQ(render(selfRow->getFieldValue(c.column)).text, c.selfClose) << c.column;
    }
    // The value keeps the row alive, so a cell may go on using texts borrowed from the row after
    // other holders have dropped it.
    EXPECT_EQ(row->getFieldValue(163).owner, row);
}

// The colour follows the direction and not the side of the position: buying to close a short gives
// 平空 in the up colour. A blank offset on a sell is still shown as a close, with one record, while
// an unknown direction gives no text and leaves the colour as it was.
TEST(FieldValueTest, LongShortTextsOfDirectionAndOffset) {
    const TradeThemeColors theme = tradeThemeColors();
    struct Case {
        char direction, offset;
        const wchar_t* text;
        uint32_t colour;  // 1: left as it was
        uint64_t asserts;
    } cases[] = {
        {'0', '0', L"买多", theme.up, 0},  {'1', '0', L"卖空", theme.down, 0}, {'0', '1', L"平空", theme.up, 0},
        {'1', '3', L"平多", theme.down, 0}, {'1', ' ', L"平多", theme.down, 1}, {'2', '0', L"", 1, 1},
    };
    for (const Case& c : cases) {
        // Shows the two characters together in failure messages, for example "13" for a sell that
        // closes today's position.
        SCOPED_TRACE(std::string(1, c.direction) + c.offset);
        vxtest::AssertCounter asserts;
        // Reset for each case, so a colour written by the previous one cannot pass for an
        // untouched value.
        uint32_t colour = 1;
        EXPECT_STREQ(FieldStyle::toTextLS(c.direction, c.offset, colour), c.text);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}
