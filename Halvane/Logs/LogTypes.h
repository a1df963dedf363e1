#pragma once
// Display names of the log types of user-visible log records.

#include <cstdint>

// The name of a log type id; "" for an id outside the table. The text is a
// constant of the program. Free of locks and side effects.
const wchar_t* LogTypeName(uint32_t id);
