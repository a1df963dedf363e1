// Enumeration texts and colours, the order status derivation, the insert date of
// night orders, smart-order status texts and the log formatters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Trade/VXTrade/OrderType.h"
#include "Trade/VXTrade/TradeType.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "support/TestSupport.h"

namespace {

// One row of a text table. The code is an int so that a single table type serves both number enums
// and character codes: 0 and '0' (48) are different rows and often expect different results.
struct TextCase {
    // Only labels failure messages; it plays no part in the check.
    const char* what;
    int code;
    std::wstring text;
    // Tells apart two codes that share a text: a known blank and an unknown code may both read as
    // empty, but only one of them leaves a record.
    bool asserts;
};

// Runs one text function over a table: text, never null, and exactly one record
// for the codes the table marks.
template <class Fn>
void checkTexts(const std::vector<TextCase>& cases, Fn fn) {
    for (const TextCase& c : cases) {
        // Made anew for each row and before the call, so that delta() counts the records of this
        // one code and a surplus in one row can't hide a lack in another.
        vxtest::AssertCounter asserts;
        const wchar_t* text = fn(c.code);
        // Building a std::wstring from null is undefined, so this has to stop before the next
        // line. ASSERT_NE returns from checkTexts only: the remaining rows of this table are
        // skipped, while the calling test goes on with its next table.
        ASSERT_NE(text, nullptr) << c.what << " " << c.code;
        EXPECT_EQ(std::wstring(text), c.text) << c.what << " " << c.code;
        EXPECT_EQ(asserts.delta(), c.asserts ? 1u : 0u) << c.what << " " << c.code;
    }
}

}  // namespace

// Each table pairs known codes with one just outside the known set, and the lambda casts the int
// to the enum under test. For the direction, 0 is an accepted unset value (empty, no record),
// while '2' is unknown (empty, one record).
TEST(TradeTypeTest, EnumerationTextsWithUnknownFallbacks) {
    checkTexts({{"dir", 0, L"", false}, {"dir", '0', L"买", false}, {"dir", '1', L"卖", false},
                {"dir", '2', L"", true}},
               [](int c) { return toText(static_cast<DirectionType>(c)); });
    // '2' is a hole inside the range, between '1' and '3', so a check of the bounds alone would
    // let it through without its record.
    checkTexts({{"oc", 0, L"", false},
                {"oc", '0', L"开仓", false},
                {"oc", '1', L"平仓", false},
                {"oc", '2', L"", true},
                {"oc", '3', L"平今", false},
                {"oc", '4', L"平昨", false}},
               [](int c) { return toText(static_cast<OCType>(c)); });
    checkTexts({{"hedge", 0, L"", false},
                {"hedge", '1', L"投机", false},
                {"hedge", '2', L"套利", false},
                {"hedge", '3', L"保值", false},
                {"hedge", '4', L"", true},
                {"hedge", '5', L"做市商", false},
                {"hedge", '6', L"投机、套保", false},
                {"hedge", '7', L"套保、投机", false}},
               [](int c) { return toText(static_cast<HedgeType>(c)); });
    // These codes are plain numbers, not digit characters. 11 is a known code whose text is blank,
    // and 12 is the first unknown one; both read as empty, so just the record separates them.
    checkTexts({{"price", 0, L"", false},
                {"price", 1, L"市价", false},
                {"price", 2, L"对手价", false},
                {"price", 3, L"限价", false},
                {"price", 4, L"挂单价", false},
                {"price", 5, L"最新价", false},
                {"price", 6, L"涨停价", false},
                {"price", 7, L"跌停价", false},
                {"price", 8, L"五档价", false},
                {"price", 9, L"停板价", false},
                {"price", 10, L"挂板价", false},
                {"price", 11, L"", false},
                {"price", 12, L"", true}},
               [](int c) { return toText(static_cast<PriceType>(c)); });
    checkTexts({{"cond", 0, L"", false},
                {"cond", 1, L"GFD", false},
                {"cond", 4, L"GIS", false},
                {"cond", 5, L"优一档即成剩撤", false},
                {"cond", 8, L"优五档剩转限价", false},
                {"cond", 9, L"", true}},
               [](int c) { return toText(static_cast<OrderConditionType>(c)); });
    // Here 0 has a text of its own, and the fallback is a visible word instead of an empty string.
    checkTexts({{"key", 0, L"无", false},
                {"key", 12, L"切换超价(0-4)", false},
                {"key", 13, L"关闭键盘下单", false},
                {"key", 14, L"未知", true}},
               [](int c) { return toText(static_cast<TradeKeyboardAction>(c)); });
    checkTexts({{"close", 0, L"平今优先", false}, {"close", 1, L"平昨优先", false}, {"close", 2, L"", true}},
               [](int c) { return toText(static_cast<ClosePriorityType>(c)); });
    checkTexts({{"valid", 0, L"当日有效", false},
                {"valid", 1, L"永久有效", false},
                {"valid", 2, L"无效", false},
                {"valid", 3, L"", true}},
               [](int c) { return toText(static_cast<ValidDateType>(c)); });
    checkTexts({{"state", 0, L"", false},
                {"state", 1, L"执行中", false},
                {"state", 4, L"未完成", false},
                {"state", 5, L"", true}},
               [](int c) { return toText(static_cast<ConditionStateType>(c)); });
    checkTexts({{"send", 0, L"", false}, {"send", 2, L"委托失败", false}, {"send", 3, L"", true}},
               [](int c) { return toText(static_cast<ConditionSendResult>(c)); });
    checkTexts({{"exec", 0, L"", false}, {"exec", '1', L"执行", false}, {"exec", '2', L"放弃", false},
                {"exec", '3', L"", true}},
               [](int c) { return toText(static_cast<ExecActionType>(c)); });
    // Unlike the tables above with a silent 0, this type has no accepted unset value: 0 counts as
    // unknown and is recorded.
    checkTexts({{"vol", '1', L"(AV)任何数量", false}, {"vol", '3', L"(CV)全部数量", false},
                {"vol", 0, L"", true}},
               [](int c) { return toText(static_cast<VolumeConditionType>(c)); });
}

TEST(TradeTypeTest, CtpCodeTextsWithUnknownFallbacks) {
    // Adapts a function taking a char to the int codes of the table. The inner lambda holds its
    // own copy of fn, because it is used after the outer call and its parameter are gone.
    auto ch = [](auto fn) { return [fn](int c) { return fn(static_cast<char>(c)); }; };
    // Three codes share the fallback text, but 0 and 'a' are expected values and stay silent,
    // while 'x' is recorded. A new status that merely reads as unknown must keep that difference.
    checkTexts({{"status", '0', L"全部成交", false},
                {"status", '1', L"部分成交还在队列中", false},
                {"status", '4', L"未成交不在队列中", false},
                {"status", '5', L"撤单", false},
                {"status", 'b', L"尚未触发", false},
                {"status", 'c', L"已触发", false},
                {"status", 0, L"未知", false},
                {"status", 'a', L"未知", false},
                {"status", 'x', L"未知", true}},
               ch(toTextOrderStatus));
    checkTexts({{"submit", '0', L"已经提交", false},
                {"submit", '6', L"改单已经被拒绝", false},
                {"submit", '7', L"未知", true}},
               ch(toTextSubmitStatus));
    checkTexts({{"tc", '1', L"(IOC)立即完成，否则撤销", false},
                {"tc", '6', L"(GFA)集合竞价有效", false},
                {"tc", '7', L"", true}},
               ch(toTextTimeCondition));
    // The exception among these tables: '9' gets the fallback text without a record, so
    // unrecognised trade types pass silently.
    checkTexts({{"tt", 0, L"NULL", false},
                {"tt", '#', L"组合持仓拆分为单一持仓", false},
                {"tt", '5', L"大宗交易成交", false},
                {"tt", '9', L"未知", false}},
               ch(toTextTradeType));
    // 'a' and '5' give the same text, yet '5' alone is recorded.
    checkTexts({{"res", '0', L"执行成功", false},
                {"res", '9', L"没有足够的历史成交", false},
                {"res", 'a', L"未知", false},
                {"res", 'n', L"没有执行", false},
                {"res", '5', L"未知", true}},
               ch(toTextExecResult));
    checkTexts({{"opt", '1', L"认购", false}, {"opt", '2', L"认沽", false}, {"opt", '3', L"", true}},
               ch(toTextOptionType));
    checkTexts({{"style", '2', L"百慕大", false}, {"style", '3', L"", true}}, ch(toTextExerciseStyle));
    // Takes small numbers, not characters, and a value past the known ones (4) gives an empty text
    // with no record.
    checkTexts({{"money", 1, L"实值", false}, {"money", 3, L"平值", false}, {"money", 4, L"", false}},
               [](int c) { return toTextMoneyness(static_cast<uint8_t>(c)); });
    // '1' is a known code that shows nothing, whereas '5' is blank because it is unknown.
    checkTexts({{"pos", 0, L"", false},
                {"pos", '1', L"", false},
                {"pos", '3', L"今仓", false},
                {"pos", '4', L"昨仓", false},
                {"pos", '5', L"", true}},
               ch(toPosText));
    checkTexts({{"self", '2', L"期权自对冲", false}, {"self", '4', L"期货自对冲", false}, {"self", '5', L"", true}},
               ch(toTextSelfClose));
}

// Direction colours come from the theme set here, while the offset colours stay the same constants
// whatever the theme holds. Both overloads report through their result whether they chose a
// colour.
TEST(TradeTypeTest, ColoursFollowTheThemeAndTheFixedOffsetColours) {
    TradeThemeColors theme;
    theme.up = 0xFF0000AA;
    theme.down = 0xFF00AA00;
    setTradeThemeColors(theme);
    struct Case {
        // Selects the getColor overload, since the same character means different things in the
        // two enums: '1' gives the theme's down colour as a direction and 0xFF5F8A0C as an offset.
        int kind;  // 0 direction, 1 offset
        char code;
        bool coloured;
        uint32_t color;
    } cases[] = {
        {0, '0', true, 0xFF0000AA}, {0, '1', true, 0xFF00AA00}, {0, 0, false, 0x12345678},
        {1, '0', true, 0xFF2A29DC}, {1, '1', true, 0xFF5F8A0C}, {1, '3', true, 0xFF5F8A0C},
        {1, '4', true, 0xFF5F8A0C}, {1, '2', false, 0x12345678},
    };
    for (const Case& c : cases) {
        // A start value that no case sets as its colour. For a code without a colour, such as
        // offset '2', getColor must return false and leave the caller's colour as it was.
        uint32_t color = 0x12345678;
        bool coloured = c.kind == 0 ? getColor(static_cast<DirectionType>(c.code), color)
                                    : getColor(static_cast<OCType>(c.code), color);
        EXPECT_EQ(coloured, c.coloured) << c.kind << c.code;
        EXPECT_EQ(color, c.color) << c.kind << c.code;
    }
    // The theme is shared by the whole process, so the default goes back for later tests. The
    // checks above are EXPECTs, which don't leave the test early, so this line is reached after a
    // mismatch too.
    setTradeThemeColors(TradeThemeColors{});
}

// The submit status outweighs the order status. With '0' or '3' the order status decides; '4', '5'
// and '6' mean rejected whatever it says, so {'5', '0'} is Rejected although '0' alone reads as
// AllTraded. Submit codes outside the known set, here '9' and 0, are rejected as well, with a
// record.
TEST(TradeTypeTest, OrderStatusFromSubmitAndOrderStatus) {
    using S = OrderStatus;
    struct Case {
        char submit;
        char status;
        S result;
        // Says only that something is recorded; the one pair that leaves two records is singled
        // out in the loop.
        bool asserts;
    } cases[] = {
        {'0', '0', S::AllTraded, false},     {'3', '0', S::AllTraded, false},
        {'0', '1', S::PartTraded, false},    {'3', '1', S::PartTraded, false},
        {'3', '2', S::Canceled, true},       {'0', '3', S::Queued, false},
        {'3', '3', S::Queued, false},        {'3', '4', S::Canceled, true},
        {'0', '5', S::Canceled, false},      {'3', '5', S::Canceled, false},
        {'0', 'a', S::Submitted, false},     {'3', 'a', S::StatusUnknown, true},
        {'0', 'b', S::Queued, true},         {'3', 'c', S::Queued, true},
        {'0', 'z', S::StatusUnknown, true},  {'4', '3', S::Rejected, false},
        {'5', '0', S::Rejected, false},      {'5', 'a', S::Rejected, false},
        {'6', '5', S::Rejected, false},      {'9', '0', S::Rejected, true},
        {0, '0', S::Rejected, true},
        // A cancel or modify in flight: one record, then as an accepted order.
        {'1', '3', S::Queued, true},         {'2', '0', S::AllTraded, true},
        {'1', '2', S::Canceled, true},  // two records: the submit status and the order status
    };
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        EXPECT_EQ(fromCTP_OrderStatus(c.submit, c.status), c.result) << c.submit << c.status;
        uint64_t expected = c.asserts ? 1 : 0;
        // Submit '1' leaves one record and order status '2' another, as {'3', '2'} shows by
        // leaving one on its own. {'2', '0'} stays at one because '0' adds none.
        if (c.submit == '1' && c.status == '2') expected = 2;
        EXPECT_EQ(asserts.delta(), expected) << c.submit << c.status;
    }
}

// An evening time moves the reported date back to the trading day before, skipping the weekend:
// Monday 20250310 at 21:00:00 gives Friday 20250307. A time that can't be read never moves the
// date, and a missing date gives 0 whatever the time.
TEST(TradeTypeTest, NightOrdersAreDatedOnThePreviousTradingDay) {
    struct Case {
        const char* date;
        const char* time;
        // The date as one decimal number, year, month, day: 20250304 is 4 March 2025.
        int32_t expected;
    } cases[] = {
        {"20250305", "21:05:00", 20250304},  // Wednesday night -> Tuesday
        {"20250305", "09:05:00", 20250305},
        {"20250101", "20:00:00", 20241231},  // across the year
        {"20250310", "21:00:00", 20250307},  // Monday report of a Friday-night order
        {"20250310", "2100", 20250310},      // unreadable time keeps the date
        {"20250310", "", 20250310},
        {"", "21:00:00", 0},
        {"0", "21:00:00", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(getOrderInsertDate(c.date, c.time), c.expected) << c.date << " " << c.time;
    // A null time is a permitted input and acts like an empty one.
    EXPECT_EQ(getOrderInsertDate("20250310", nullptr), 20250310);

    // With a holiday table closing Wednesday to Friday, a night order reported
    // on Monday goes back to the Tuesday before.
    setOrderDateHolidayPredicate([](int32_t d) { return d >= 20251001 && d <= 20251003; });
    // Going back from Monday 6 October passes Sunday and Saturday, then the closed 3rd, 2nd and
    // 1st, and stops at 30 September.
    EXPECT_EQ(getOrderInsertDate("20251006", "21:30:00"), 20250930);
    // The predicate is held outside the call, so it must be removed before later tests. Without
    // one, only weekends are skipped, which is why the next line lands on Friday the 3rd.
    setOrderDateHolidayPredicate(nullptr);
    EXPECT_EQ(getOrderInsertDate("20251006", "21:30:00"), 20251003);
}

// Two texts come from the same flags. Once SOF_FINISHED is set the flags decide both, error before
// cancelled. Without it the first text follows the action, and the second follows the flags: in
// the last row SOF_CANCELLED alone doesn't make the order cancelled.
TEST(TradeTypeTest, SmartOrderStatusTexts) {
    struct Case {
        uint8_t flags;
        uint8_t action;
        // Expected from toText, which also sees the action. It can be more exact than the text
        // from the flags: a finished, traded order reads 已成交 here and 已完成 there.
        std::wstring root;
        std::wstring flagsOnly;
    } cases[] = {
        {SOF_FINISHED | SOF_ERROR | SOF_CANCELLED, 1, L"错误", L"错误"},
        {SOF_FINISHED | SOF_CANCELLED, 1, L"已撤单", L"已撤单"},
        {SOF_FINISHED | SOF_TRADED, 1, L"已成交", L"已完成"},
        {SOF_FINISHED, 2, L"已完成", L"已完成"},
        {0, 0, L"运行中", L"进行中"},
        {0, 2, L"已暂停", L"进行中"},
        {0, 3, L"已终止", L"进行中"},
        {SOF_WAIT_TRIGGER | SOF_CANCELLED, 4, L"已完成", L"等待触发"},
    };
    for (const Case& c : cases) {
        // The int casts matter for the message: a uint8_t would be streamed as a character.
        EXPECT_EQ(std::wstring(toText(c.flags, c.action)), c.root) << int(c.flags) << " " << int(c.action);
        EXPECT_EQ(std::wstring(toTextSmartOrderFlags(c.flags)), c.flagsOnly) << int(c.flags);
    }
    vxtest::AssertCounter asserts;
    // An unknown action on an unfinished order falls back to the running text and leaves one
    // record.
    EXPECT_EQ(std::wstring(toText(0, 9)), L"运行中");
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST(TradeTypeTest, LogFormattersPrintDisplayTexts) {
    // The {:>8} is accepted but adds no padding: the expected text has 投机 directly between the
    // bars.
    EXPECT_EQ(fmt::format(L"{}|{}|{:>8}|{}", OCType::CloseToday, DirectionType::Sell, HedgeType::Speculation,
                          PriceType::Counter),
              L"平今|卖|投机|对手价");
    EXPECT_EQ(fmt::format(L"{} {} {} {}", ClosePriorityType::YesterdayFirst, ValidDateType::Forever,
                          ConditionStateType::Paused, ConditionSendResult::Success),
              L"平昨优先 永久有效 已暂停 委托成功");
    // 2025-03-05 21:05:09 in the exchanges' zone (tests run with TZ=Asia/Shanghai).
    EXPECT_EQ(fmt::format(L"{}", LogTime(time_t(1741179909))), L"2025-03-05 21:05:09");
}
