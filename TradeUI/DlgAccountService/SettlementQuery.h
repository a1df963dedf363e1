#pragma once
// What both statement windows share: the query of one account's statement with its
// answer brought to the UI thread as wide text, the trading-day text of a query value
// and the date a statement names after its label.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class AccountBase;

namespace settlement {

constexpr const wchar_t* kTimedOut = L"查询结算超时！";
constexpr const wchar_t* kEmpty = L"未查询到结算信息";
constexpr const wchar_t* kDateLabel = L"日期 Date：";

// "" for 0 (the latest statement), else the decimal value (yyyymmdd or yyyymm).
std::string tradingDayText(int32_t value);

// The date after the statement's label as yyyymmdd: the digits right after it, at most
// 8 of them, forming a real calendar date with a four-digit year; 0 when there is no
// label or no such date.
int32_t statementDate(std::wstring_view statement);

// (timed out, statement) on the UI thread.
using Done = std::function<void(bool timedOut, std::wstring statement)>;

// Queues the statement query of the trading day ("" for the latest). The answer is
// converted from the broker's code page on the library's thread and handed to `done`
// on the UI thread; false when the account's queue is not running (no answer comes).
bool query(AccountBase& account, const std::string& tradingDay, Done done);

}  // namespace settlement
