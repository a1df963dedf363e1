#pragma once
// Heap pages made present ahead of the order paths. A thread's first use of a
// fresh heap page faults it in; the order trees keep their nodes, so the heap
// of a thread that builds orders keeps growing into fresh pages, and on the
// virtual machines measured one such fault costs more than the rest of a
// quote's way to its order. A thread that fires or sends orders (the UI
// thread, the quote callbacks, the trade callbacks) touches a reserve of its
// allocator's heap once and gives it back; the allocator keeps freed pages
// mapped up to kKeptBytes, so the orders built later take pages already there.

#include <cstddef>

namespace heap_reserve {

// Free heap the allocator keeps mapped instead of giving it back to the system.
constexpr size_t kKeptBytes = size_t{256} << 20;
// The UI thread's reserve, and that of a thread of quote or trade callbacks:
// an order tree takes a few KiB, so thousands of orders. Touching costs the
// thread about 5-10 ms a MiB on the machines measured, once.
constexpr size_t kMainThreadBytes = size_t{16} << 20;
constexpr size_t kCallbackThreadBytes = size_t{4} << 20;

// False in a build whose allocator is the address sanitizer's: it takes its
// memory elsewhere and keeps freed blocks aside, so a reserve would only cost
// the calling thread time (tens of milliseconds on the first quote or report,
// which tests with short timeouts see).
bool reserveTaken();

// Touches `bytes` of the calling thread's heap once per thread (later calls do
// nothing) and keeps it mapped once freed. Returns the bytes touched now;
// nothing where the reserve is not taken.
size_t reserveThreadHeap(size_t bytes);

}  // namespace heap_reserve
