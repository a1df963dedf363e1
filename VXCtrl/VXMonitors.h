#pragma once
// Every monitor's rectangle with its effective DPI, for windows that place themselves
// per monitor. The list belongs to the caller.

#include <vector>

#include "Platform/UI/UIPlatform.h"

// Appends one record per monitor of the installed platform; a monitor that reports no
// DPI counts as 96.
void collectMonitors(std::vector<MonitorInfo>& list);
