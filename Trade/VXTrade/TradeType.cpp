/*
 * Turns order, trade and condition codes into Chinese display texts, translates price types and
 * order statuses to and from CTP codes, and finds the calendar day on which an evening order was
 * entered. The text functions depend only on their argument; some look the text up in trade_texts,
 * others switch over the codes here, and a code outside the expected set mostly leaves an
 * assertion record and still yields a usable value. The one piece of shared state is the holiday
 * predicate: the setter swaps it atomically and the date calculation works on its own reference.
 * Until one is set, only weekends count as closed.
 */
#include "Trade/VXTrade/TradeType.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Include/TradeTexts.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {

// Fallback for a value outside its table: one record, then the given text.
const wchar_t* unknown(const wchar_t* text = L"") {
    VX_ASSERT_FAIL();
    return text;
}

// A null from a lookup table means the code has no text. The conditional evaluates unknown() only
// in that case, so a hit leaves no record.
const wchar_t* orUnknown(const wchar_t* known, const wchar_t* text = L"") { return known ? known : unknown(text); }

}  // namespace

const wchar_t* toText(DirectionType v) {
    return orUnknown(trade_texts::direction(static_cast<char>(v)));
}

const wchar_t* toText(OCType v) {
    return orUnknown(trade_texts::offset(static_cast<char>(v)));
}

const wchar_t* toText(HedgeType v) {
    return orUnknown(trade_texts::hedge(static_cast<char>(v)));
}

const wchar_t* toText(PriceType v) {
    return orUnknown(trade_texts::priceType(static_cast<uint32_t>(v)));
}

// Market and five-level prices have their own CTP codes; every other kind below PriceTypeEnd is
// sent as a limit order, '2', its price being worked out elsewhere. None, PriceTypeEnd and
// anything above it reach the assertion and also come out as '2', so the caller gets a valid code
// in every case.
char toCTP_PriceType(PriceType v) {
    switch (v) {
        case PriceType::Market: return '1';
        case PriceType::FiveLevel: return 'G';
        case PriceType::None:
        case PriceType::PriceTypeEnd: break;
        default:
            if (static_cast<uint8_t>(v) < static_cast<uint8_t>(PriceType::PriceTypeEnd)) return '2';
    }
    VX_ASSERT_FAIL();  // toCTP_PriceType
    return '2';
}

const wchar_t* toText(OrderConditionType v) {
    return orUnknown(trade_texts::orderCondition(static_cast<uint32_t>(v)));
}

const wchar_t* toText(TradeKeyboardAction v) {
    return orUnknown(trade_texts::keyboardAction(static_cast<uint32_t>(v)), L"未知");
}

const wchar_t* toText(ExecActionType v) {
    switch (static_cast<char>(v)) {
        // Zero means no action was set and gives an empty text without a record, unlike other
        // unlisted codes.
        case 0: return L"";
        case '1': return L"执行";
        case '2': return L"放弃";
        default: return unknown();
    }
}

const wchar_t* toText(VolumeConditionType v) {
    switch (static_cast<char>(v)) {
        case '1': return L"(AV)任何数量";
        case '2': return L"(MV)最小数量";
        case '3': return L"(CV)全部数量";
        default: return unknown();
    }
}

const wchar_t* toText(ClosePriorityType v) {
    switch (static_cast<uint8_t>(v)) {
        case 0: return L"平今优先";
        case 1: return L"平昨优先";
        default: return unknown();
    }
}

const wchar_t* toText(ValidDateType v) {
    switch (static_cast<uint8_t>(v)) {
        case 0: return L"当日有效";
        case 1: return L"永久有效";
        case 2: return L"无效";
        default: return unknown();
    }
}

const wchar_t* toText(ConditionStateType v) {
    static constexpr const wchar_t* kTexts[] = {L"", L"执行中", L"已暂停", L"已完成", L"未完成"};
    auto i = static_cast<size_t>(v);
    // The value is the index, so the texts must stay in the order of the enum: 2 gives the third
    // entry, 5 is past the end and goes to unknown(). A negative value would become a huge size_t
    // and fail the same check.
    return i < std::size(kTexts) ? kTexts[i] : unknown();
}

const wchar_t* toText(ConditionSendResult v) {
    static constexpr const wchar_t* kTexts[] = {L"", L"委托成功", L"委托失败"};
    auto i = static_cast<size_t>(v);
    return i < std::size(kTexts) ? kTexts[i] : unknown();
}

const wchar_t* toTextOrderStatus(char s) {
    switch (s) {
        case '0': return L"全部成交";
        case '1': return L"部分成交还在队列中";
        case '2': return L"部分成交不在队列中";
        case '3': return L"未成交还在队列中";
        case '4': return L"未成交不在队列中";
        case '5': return L"撤单";
        case 'a': return L"未知";
        case 'b': return L"尚未触发";
        case 'c': return L"已触发";
        // An unset status reads the same as the broker's own 'a' (unknown) and is not recorded;
        // only codes outside the list are.
        case 0: return L"未知";
        default: return unknown(L"未知");
    }
}

const wchar_t* toTextSubmitStatus(char s) {
    switch (s) {
        case '0': return L"已经提交";
        case '1': return L"撤单已经提交";
        case '2': return L"修改已经提交";
        case '3': return L"已经接受";
        case '4': return L"报单已经被拒绝";
        case '5': return L"撤单已经被拒绝";
        case '6': return L"改单已经被拒绝";
        default: return unknown(L"未知");
    }
}

const wchar_t* toTextTimeCondition(char c) {
    switch (c) {
        case '1': return L"(IOC)立即完成，否则撤销";
        case '2': return L"(GFS)本节有效";
        case '3': return L"(GFD)当日有效";
        case '4': return L"(GTD)指定日期前有效";
        case '5': return L"(GTC)撤销前有效";
        case '6': return L"(GFA)集合竞价有效";
        default: return unknown();
    }
}

const wchar_t* toTextTradeType(char t) {
    switch (t) {
        case 0: return L"NULL";
        case '#': return L"组合持仓拆分为单一持仓";
        case '0': return L"普通成交";
        case '1': return L"期权执行";
        case '2': return L"OTC成交";
        case '3': return L"期转现衍生成交";
        case '4': return L"组合衍生成交";
        case '5': return L"大宗交易成交";
        // Unlisted trade types get the text for unknown without a record, unlike the neighbouring
        // functions.
        default: return L"未知";
    }
}

const wchar_t* toTextExecResult(char r) {
    switch (r) {
        case '0': return L"执行成功";
        case '1': return L"期权持仓不够";
        case '2': return L"资金不够";
        case '3': return L"会员不存在";
        case '4': return L"客户不存在";
        case '6': return L"合约不存在";
        case '7': return L"没有执行权限";
        case '8': return L"不合理的数量";
        case '9': return L"没有足够的历史成交";
        case 'a': return L"未知";
        case 'c': return L"已经取消";
        case 'n': return L"没有执行";
        default: return unknown(L"未知");
    }
}

const wchar_t* toTextOptionType(char t) {
    switch (t) {
        case '1': return L"认购";
        case '2': return L"认沽";
        default: return unknown();
    }
}

const wchar_t* toTextExerciseStyle(char s) {
    switch (s) {
        case '0': return L"欧式";
        case '1': return L"美式";
        case '2': return L"百慕大";
        default: return unknown();
    }
}

const wchar_t* toTextMoneyness(uint8_t m) {
    switch (m) {
        case 1: return L"实值";
        case 2: return L"虚值";
        case 3: return L"平值";
        // Values outside 1 to 3 simply show nothing and are not recorded.
        default: return L"";
    }
}

const wchar_t* toPosText(char offsetFlag) {
    switch (offsetFlag) {
        // Unset, open and plain close name no particular position, so the text stays empty; only
        // close-today and close-yesterday do.
        case 0:
        case '0':
        case '1': return L"";
        case '3': return L"今仓";
        case '4': return L"昨仓";
        default: return unknown();
    }
}

const wchar_t* toTextSelfClose(char flag) {
    switch (flag) {
        case '1':
        case '2': return L"期权自对冲";
        case '3':
        case '4': return L"期货自对冲";
        default: return unknown();
    }
}

// The submit status is looked at first and a rejection settles the result: '4' with order status
// 'a' is Rejected. Otherwise the order status decides, so '3' with '1' is PartTraded.
OrderStatus fromCTP_OrderStatus(char submitStatus, char orderStatus) {
    switch (submitStatus) {
        case '0':
        case '3': break;
        case '1':
        case '2':
            // A cancel or modify in flight is not expected on an order report.
            VX_ASSERT_FAIL();
            break;
        case '4':
        case '5':
        case '6': return OrderStatus::Rejected;
        default:
            VX_ASSERT_FAIL();
            return OrderStatus::Rejected;
    }
    switch (orderStatus) {
        case '0': return OrderStatus::AllTraded;
        case '1': return OrderStatus::PartTraded;
        case '3': return OrderStatus::Queued;
        case '5': return OrderStatus::Canceled;
        case '2':
        case '4':
            // The rest of the order is no longer in the queue and cannot trade, so it counts as
            // canceled, even if part of it was filled.
            VX_ASSERT_FAIL();
            return OrderStatus::Canceled;
        case 'a':
            // 'a' is normal only while the order is submitted but not yet accepted; with any other
            // submit status that gets here it is recorded and reported as unknown.
            if (submitStatus == '0') return OrderStatus::Submitted;
            VX_ASSERT_FAIL();
            return OrderStatus::StatusUnknown;
        case 'b':
        case 'c':
            VX_ASSERT_FAIL();
            return OrderStatus::Queued;
        default:
            VX_ASSERT_FAIL();
            return OrderStatus::StatusUnknown;
    }
}

namespace {

// The slot is created on first use, so it is ready even for callers running during static
// initialisation. It starts out null.
std::atomic<std::shared_ptr<const HolidayPredicate>>& holidayPredicate() {
    static std::atomic<std::shared_ptr<const HolidayPredicate>> slot;
    return slot;
}

// Splits a yyyymmdd number: 20240520 gives 2024, 5 and 20. Day 0 is Sunday and 6 is Saturday; the
// predicate is asked only about weekdays.
bool isClosedDay(int32_t date, const HolidayPredicate* isHoliday) {
    int dow = dayOfWeek(date / 10000, date / 100 % 100, date % 100);
    if (dow == 0 || dow == 6) return true;
    return isHoliday && *isHoliday && (*isHoliday)(date);
}

}  // namespace

// An empty predicate clears the slot, which returns the calculation to weekends only. A
// calculation already running keeps the predicate it loaded alive until it finishes.
void setOrderDateHolidayPredicate(HolidayPredicate isHoliday) {
    holidayPredicate().store(isHoliday ? std::make_shared<const HolidayPredicate>(std::move(isHoliday))
                                       : nullptr);
}

// From 20:00 on, the given date is taken as the trading day the evening session belongs to, and
// the order was entered on the open day before it. With no holidays set, 20240520 (a Monday) at
// 21:05:00 steps over Sunday and Saturday to 20240517, while 14:30:00 returns 20240520. A missing
// or unreadable date gives 0.
int32_t getOrderInsertDate(const char* insertDate, const char* insertTime) {
    int32_t date = insertDate ? std::atoi(insertDate) : 0;
    if (date == 0) return 0;
    int h = 0, m = 0, s = 0;
    // Without a complete h:m:s time the evening cannot be recognised, so the date is returned
    // unchanged.
    if (!insertTime || std::sscanf(insertTime, "%d:%d:%d", &h, &m, &s) != 3 || h < 20) return date;
    // Back to the previous trading day. Long holidays in the tables span at most
    // a few weeks, so the bound only guards against a predicate that closes
    // every day.
    std::shared_ptr<const HolidayPredicate> isHoliday = holidayPredicate().load();
    // A copy is stepped back, because addDays changes its argument and the fallback below still
    // needs the original date.
    int32_t day = date;
    for (int i = 0; i < 60; ++i) {
        addDays(day, -1);
        if (!isClosedDay(day, isHoliday.get())) return day;
    }
    VX_ASSERT_FAIL();
    // Reached only when 60 days in a row were closed; the plain calendar day before is the best
    // guess left.
    return addDays(date, -1);
}
