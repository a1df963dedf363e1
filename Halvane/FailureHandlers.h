#pragma once
// The process-wide failure handlers of the entry function: the crash-dump
// filter for fatal signals, and the pure-call handler (defined with them, so
// that a program linking this file replaces the runtime's): a pure virtual
// call writes a critical record and a dump, then ends the process.

// dataRoot is the folder table's narrow data root buffer, read at crash time.
bool installFailureHandlers(const char* dataRoot);
