// The search for pending closes to cancel: the smallest total that frees at
// least the need, found depth-first with an order tried taken before left
// out, the first of equal totals kept, and a step budget that ends a walk
// that would be exponential with the best choice found so far.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Trade/VXTrade/Order/CloseSmartOrders.h"

namespace {

int64_t totalOf(const std::vector<int32_t>& volumes, const std::vector<size_t>& at) {
    int64_t total = 0;
    for (size_t i : at) total += volumes[i];
    return total;
}

TEST(CloseSubsetSearch, FindsTheSmallestSufficientSubsetInListOrder) {
    struct Case {
        const char* name;
        std::vector<int32_t> volumes;
        int64_t needed;
        std::vector<size_t> start;
        std::vector<size_t> chosen;
    } cases[] = {
        {"the later order alone is exact", {3, 2}, 2, {0}, {1}},
        {"an exact start is kept", {2, 3}, 2, {0}, {0}},
        {"three small ones beat a large one", {5, 1, 1, 1}, 3, {0}, {1, 2, 3}},
        {"of equal totals the first found stays", {2, 2, 1, 3}, 3, {0, 1}, {0, 2}},
        {"no exact subset: the smallest above", {2, 4, 6}, 5, {0, 1, 2}, {0, 1}},
        {"nothing smaller than the start", {4, 4}, 3, {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(searchCloseSubset(c.volumes, c.needed, c.start, CloseSmartOrders::kSearchBudget), c.chosen);
    }
}

// Past its budget the search answers the best it found, which still frees
// the need; a walk that is exponential (40 even volumes, an odd need, so no
// exact subset ends it) stops at the budget instead of running for ages.
TEST(CloseSubsetSearch, TheBudgetEndsTheWalkWithTheBestChoiceSoFar) {
    const std::vector<int32_t> twos(24, 2);
    std::vector<size_t> all(twos.size());
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(searchCloseSubset(twos, 3, all, 1), all);
    EXPECT_EQ(searchCloseSubset(twos, 3, all, CloseSmartOrders::kSearchBudget), (std::vector<size_t>{0, 1}));

    const std::vector<int32_t> many(40, 2);
    std::vector<size_t> every(many.size());
    std::iota(every.begin(), every.end(), 0);
    const std::vector<size_t> chosen = searchCloseSubset(many, 41, every, CloseSmartOrders::kSearchBudget);
    EXPECT_EQ(totalOf(many, chosen), 42);
}

}  // namespace
