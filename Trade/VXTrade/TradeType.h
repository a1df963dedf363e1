#pragma once
// The small trade enumerations every order, trade and position row carries, with
// their one display text each. Character-coded enumerations use the CTP codes
// themselves, so a value read from a CTP record is stored without translation; 0
// means "not set" there. Text functions return constant texts (never null) and
// are safe on any thread; an unexpected value writes one "assert" record unless
// its table says otherwise.

#include <cstdint>
#include <functional>
#include <string_view>

enum class DirectionType : char { Buy = '0', Sell = '1' };

enum class OCType : char { Open = '0', Close = '1', CloseToday = '3', CloseYesterday = '4' };

enum class HedgeType : char {
    Speculation = '1',
    Arbitrage = '2',
    Hedge = '3',
    MarketMaker = '5',
    SpecHedge = '6',
    HedgeSpec = '7',
};

// How an order's price is chosen (own numbering); PriceTypeEnd marks the end.
enum class PriceType : uint8_t {
    None = 0,
    Market = 1,
    Counter = 2,
    Limit = 3,
    Queue = 4,
    Last = 5,
    UpperLimit = 6,
    LowerLimit = 7,
    FiveLevel = 8,
    LimitBoard = 9,
    QueueBoard = 10,
    PriceTypeEnd = 11,
};

// The time and volume condition a user picks for an order (own numbering).
enum class OrderConditionType : uint8_t {
    None = 0,
    GFD = 1,
    FOK = 2,
    FAK = 3,
    GIS = 4,
    BestOneFAK = 5,
    BestOneToLimit = 6,
    BestFiveFAK = 7,
    BestFiveToLimit = 8,
};

// The system's own order status, derived from the two CTP status codes.
enum class OrderStatus : uint8_t {
    StatusUnknown = 0,
    Submitted = 1,   // accepted by the trader front, exchange state not yet known
    Queued = 2,      // in the book, nothing traded
    PartTraded = 3,  // partly traded, rest in the book
    AllTraded = 4,
    Canceled = 5,    // no longer in the book, whether or not something traded
    Rejected = 6,    // insert, cancel or modify refused
};

// Whether an order may still trade: until a report says it has left the book
// (all traded, cancelled, refused). An order whose state could not be read is
// counted in, so its rest stays frozen and it can still be cancelled.
inline bool isOrderInBook(OrderStatus s) {
    return s != OrderStatus::AllTraded && s != OrderStatus::Canceled && s != OrderStatus::Rejected;
}

enum class TradeKeyboardAction : uint8_t {
    None = 0,
    SendOrder = 1,
    CancelAll = 2,
    VolumeUp = 3,
    VolumeDown = 4,
    PriceUp = 5,
    PriceDown = 6,
    SetCounterPrice = 7,
    SetQueuePrice = 8,
    FocusCode = 9,
    FocusPrice = 10,
    FocusVolume = 11,
    SwitchOverPrice = 12,
    CloseKeyboard = 13,
};

enum class ClosePriorityType : uint8_t { TodayFirst = 0, YesterdayFirst = 1 };

enum class ValidDateType : uint8_t { Today = 0, Forever = 1, Invalid = 2 };

// CTP volume condition codes.
enum class VolumeConditionType : char { AV = '1', MV = '2', CV = '3' };

// CTP exercise action codes.
enum class ExecActionType : char { Exec = '1', Abandon = '2' };

// State of a condition order (0 unset).
enum class ConditionStateType : uint8_t { None = 0, Running = 1, Paused = 2, Done = 3, Undone = 4 };

// Result of a condition order's send (0 unset).
enum class ConditionSendResult : uint8_t { None = 0, Success = 1, Failed = 2 };

const wchar_t* toText(DirectionType v);
const wchar_t* toText(OCType v);
const wchar_t* toText(HedgeType v);
const wchar_t* toText(PriceType v);
// The CTP order price type: '1' any price for market, 'G' five levels, '2'
// limit for every other type (the order path works out the price); a value
// out of range gives '2' after an "assert" record.
char toCTP_PriceType(PriceType v);
const wchar_t* toText(OrderConditionType v);
const wchar_t* toText(TradeKeyboardAction v);
const wchar_t* toText(ExecActionType v);
const wchar_t* toText(VolumeConditionType v);
const wchar_t* toText(ClosePriorityType v);
const wchar_t* toText(ValidDateType v);
const wchar_t* toText(ConditionStateType v);
const wchar_t* toText(ConditionSendResult v);

// Texts of CTP codes as the records deliver them.
const wchar_t* toTextOrderStatus(char ctpOrderStatus);
const wchar_t* toTextSubmitStatus(char ctpSubmitStatus);
const wchar_t* toTextTimeCondition(char ctpTimeCondition);
const wchar_t* toTextTradeType(char ctpTradeType);      // "未知" silently for unknown codes
const wchar_t* toTextExecResult(char ctpExecResult);
const wchar_t* toTextOptionType(char ctpOptionsType);
const wchar_t* toTextExerciseStyle(char ctpStyle);
const wchar_t* toTextMoneyness(uint8_t moneyness);      // silent for unknown values
// Position kind of an exercise order, from its offset flag.
const wchar_t* toPosText(char offsetFlag);
// Kind of an option self-close order, from its self-close flag.
const wchar_t* toTextSelfClose(char selfCloseFlag);

// The system's status of an order report from its CTP submit and order status.
OrderStatus fromCTP_OrderStatus(char submitStatus, char orderStatus);

// Whether a yyyymmdd date is an exchange holiday. The holiday tables arrive with
// the quote service; until one is installed only weekends count as closed.
using HolidayPredicate = std::function<bool(int32_t yyyymmdd)>;
void setOrderDateHolidayPredicate(HolidayPredicate isHoliday);

// The natural date (yyyymmdd) of an order from the insert date and time of its
// CTP record. A night order (from 20:00) is reported with the next trading day,
// so its date goes back to the previous trading day: a Friday-night order is
// dated Friday, not Sunday. An unreadable time keeps the date; no date gives 0.
int32_t getOrderInsertDate(const char* insertDate, const char* insertTime);
