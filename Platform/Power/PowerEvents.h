#pragma once
// The power notice of the system to the main window, numbered as Win32 numbers it:
// the message, and the two events the program acts on.

#include "Platform/UI/WinTypes.h"

constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr WPARAM PBT_APMSUSPEND = 4;            // the system is about to sleep
constexpr WPARAM PBT_APMRESUMEAUTOMATIC = 18;   // the system woke up by itself
