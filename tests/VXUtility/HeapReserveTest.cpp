#include "VXUtility/OS/HeapReserve.h"

#include <sys/resource.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// The address sanitizer's allocator does not take the reserve
// (heap_reserve::reserveTaken) and counts its own pages: the case means
// something only in a build without it, and is built only there.
#if defined(__SANITIZE_ADDRESS__)
#define VX_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_HEAP_SANITIZED 1
#endif
#endif

#ifndef VX_HEAP_SANITIZED
namespace {

long threadMinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The page faults of allocating and writing `bytes` in order-sized blocks on
// the calling thread, the blocks kept as an order tree keeps its nodes.
long faultsOfAllocating(size_t bytes, std::vector<void*>& kept) {
    constexpr size_t kNode = 512;
    const long before = threadMinorFaults();
    for (size_t done = 0; done < bytes; done += kNode) {
        auto* node = static_cast<volatile char*>(std::malloc(kNode));
        if (!node) break;
        for (size_t at = 0; at < kNode; at += 64) node[at] = 1;
        kept.push_back(const_cast<char*>(node));
    }
    return threadMinorFaults() - before;
}

}  // namespace

// Each case on a thread of its own, so it has a heap (arena) of its own that
// no other case warmed or used.
TEST(HeapReserve, OrdersBuiltAfterTheReserveTakePagesAlreadyThere) {
    ASSERT_TRUE(heap_reserve::reserveTaken());
    constexpr size_t kOrders = size_t{2} << 20;  // 512 pages of nodes
    struct Case {
        bool reserve;
        long faults = 0;
        size_t touched = 0;
        size_t again = 0;
    };
    Case cold{false}, warm{true};
    for (Case* c : {&cold, &warm}) {
        std::thread([c] {
            // The thread's heap exists before the count starts.
            std::free(std::malloc(16));
            if (c->reserve) {
                c->touched = heap_reserve::reserveThreadHeap(size_t{8} << 20);
                c->again = heap_reserve::reserveThreadHeap(size_t{8} << 20);
            }
            std::vector<void*> kept;
            kept.reserve(kOrders / 512 + 1);
            c->faults = faultsOfAllocating(kOrders, kept);
            for (void* p : kept) std::free(p);
        }).join();
    }
    EXPECT_EQ(warm.touched, size_t{8} << 20);
    EXPECT_EQ(warm.again, 0u) << "a thread reserves once";
    // Without the reserve nearly every page of the nodes faults; with it
    // hardly any (the vector's own growth aside).
    EXPECT_GE(cold.faults, 400);
    EXPECT_LT(warm.faults, 40);
}
#endif
