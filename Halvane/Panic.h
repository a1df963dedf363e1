#pragma once
// The out-of-memory report. Not a handler: code that could not create an
// object calls it and goes on with an empty result.

// Writes "panic no memory" to the diagnostic log and the user-visible error
// record "请重新启动程序" (type 50), which the main window's error pop-up shows.
void panic_nomemory();
