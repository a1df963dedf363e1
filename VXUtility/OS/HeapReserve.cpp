#include "VXUtility/OS/HeapReserve.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

namespace heap_reserve {

namespace {

// Below the allocator's threshold for mapping a block of its own, so every
// block comes from the thread's heap and, freed together, merges back into it.
constexpr size_t kBlockBytes = size_t{64} << 10;
constexpr size_t kMaxBlocks = 1024;
// The smallest page there is: one write in each.
constexpr size_t kPageStep = 4096;

}  // namespace

bool reserveTaken() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    return true;
}

size_t reserveThreadHeap(size_t bytes) {
    if (!reserveTaken()) return 0;
    thread_local bool reserved = false;
    if (reserved) return 0;
    reserved = true;
    static std::once_flag kept;
    // Without it the allocator gives a freed top of more than 128 KiB back to
    // the system, and the reserve with it.
    std::call_once(kept, [] { mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptBytes)); });
    std::array<void*, kMaxBlocks> blocks{};
    const size_t count = std::min(kMaxBlocks, bytes / kBlockBytes);
    size_t touched = 0;
    for (size_t i = 0; i < count; ++i) {
        void* block = std::malloc(kBlockBytes);
        if (!block) break;
        // Written, not only allocated: a write faults a page in. Volatile, or
        // the compiler drops the writes with a block nothing reads.
        volatile char* bytesOf = static_cast<char*>(block);
        for (size_t at = 0; at < kBlockBytes; at += kPageStep) bytesOf[at] = 1;
        blocks[i] = block;
        touched += kBlockBytes;
    }
    for (void* block : blocks) std::free(block);
    return touched;
}

}  // namespace heap_reserve
