#pragma once
// Display names of the log types of user-visible log records.

#include <cstdint>

// The name of a log type id; "" for an id outside the table. The text is a
// constant of the program. Free of locks and side effects.
const wchar_t* LogTypeName(uint32_t id);

// Whether a record of the type reports a fault of an order or of money (a send, a
// cancel, a modification, a generated order, a deposit or withdrawal): the error
// pop-up keeps such a record until the trader dismisses it.
bool LogTypeIsOrderOrMoneyFault(uint32_t id);
