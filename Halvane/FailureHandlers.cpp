#include "Halvane/FailureHandlers.h"

#include <cstdlib>

#include "Include/VXLog.h"
#include "VXUtility/Dump/CrashDump.h"

bool installFailureHandlers(const char* dataRoot) { return installCrashHandlers(dataRoot); }

// Replaces the C++ runtime's handler of a call through a pure virtual slot.
extern "C" void __cxa_pure_virtual() {
    SPDLOG_CRITICAL("pure virtual function call");
    CreateMiniDump(nullptr);  // a break-point signal: the filter writes the dump and ends the process
    std::abort();
}
