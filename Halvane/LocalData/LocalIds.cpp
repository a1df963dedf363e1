/*
 * Defines the process-wide id counters and hands out ids by atomic increment, so concurrent
 * callers draw different values until a counter wraps. BlockID starts at 100, so take() first
 * gives 101 from it.
 */
#include "Halvane/LocalData/LocalIds.h"

namespace LocalIds {

namespace {
constexpr int32_t kFirstBlockID = 100;
}  // namespace

std::atomic<int32_t> OrderLID{0};
std::atomic<int32_t> RequestID{0};
std::atomic<int32_t> RuleID{0};
std::atomic<int32_t> AccID{0};
std::atomic<int32_t> BlockID{kFirstBlockID};
std::atomic<int32_t> ArbDPosID{0};
std::atomic<int32_t> ConditionID{0};

// Atomic integer arithmetic wraps, so -1 + 1 gives 0 without overflow.
int32_t take(std::atomic<int32_t>& counter) {
    int32_t id = counter.fetch_add(1) + 1;
    if (id == 0) id = counter.fetch_add(1) + 1;
    return id;
}

// A fresh counter draws 1, discards it and returns 2; from -1 both 0 and 1 are discarded.
int32_t takeAccId() {
    int32_t id;
    do {
        id = AccID.fetch_add(1) + 1;
    } while (id == 0 || id == 1);
    return id;
}

void reset() {
    for (std::atomic<int32_t>* counter : {&OrderLID, &RequestID, &RuleID, &AccID, &ArbDPosID, &ConditionID})
        counter->store(0);
    BlockID.store(kFirstBlockID);
    ArbCodeID.store(0);
}

}  // namespace LocalIds
