#pragma once
// Crash dumps. A fatal signal (segmentation fault, bus error, arithmetic or
// illegal-instruction fault, abort, breakpoint) runs a handler on an alternate
// stack that writes a text dump of the process — the signal, the registers, a
// backtrace and the memory maps — into "<data root>/Dump/<program>_<time>.dmp"
// (time %Y%m%d%H%M%S, local), writes a critical record and ends the process
// with the same signal. Everything the dump writer does is async-signal-safe:
// the process is already broken and may hold any lock.

#include <csignal>
#include <cstddef>
#include <ctime>

#include <ucontext.h>

// What the handler received: the stand-in for the exception pointers.
struct ExceptionInfo {
    int signo = 0;
    const siginfo_t* info = nullptr;
    const ucontext_t* context = nullptr;
};

// Installs the dump handler for the fatal signals and an alternate stack for
// the calling thread. dataRoot is the folder table's narrow data root buffer;
// it is read at crash time, so it may be filled after installing. Call it
// after the sanitizer runtime is up (any time after main starts).
bool installCrashHandlers(const char* dataRoot);
// An alternate signal stack for the calling thread, so that a stack overflow
// on it still produces a dump.
bool installCrashStack();

// The process's fatal-signal filter: writes the dump, then the critical record
// "^_^ 2"; answers 1: the process ends.
int ManualExceptionFilter(const ExceptionInfo* info);
// With information: the dump into the data root's "Dump" folder. Without: the
// critical record "^_^ 1", then a breakpoint signal, so that the filter runs
// with a full context and writes the dump.
void CreateMiniDump(const ExceptionInfo* info);
// Writes one dump file into the folder (created with its parents); false when
// nothing could be written.
bool writeMiniDump(const ExceptionInfo& info, const char* folder);

// "<folder>/<program>_<YYYYmmddHHMMSS>.dmp" for the moment t shifted by
// gmtoff seconds east of UTC; false (buf empty) when it does not fit in cap.
bool formatDumpPath(char* buf, size_t cap, const char* folder, const char* program, time_t t,
                    long gmtoff);
