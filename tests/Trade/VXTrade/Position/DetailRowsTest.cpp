// The blocked detail list against a flat sorted vector: thousands of filings
// and removals (so blocks split, empty and go) keep the same order, the same
// index access and the same binary searches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "Trade/VXTrade/Position/DetailRows.h"
#include "support/TestSupport.h"

namespace {

using Row = DetailRows::Row;

// Distinct row addresses ordered by their number; the list never reads through them.
Row rowOf(uintptr_t n) { return reinterpret_cast<Row>((n + 1) * 16); }

void expectSame(const DetailRows& rows, const std::vector<Row>& model) {
    ASSERT_EQ(rows.size(), model.size());
    EXPECT_EQ(rows.flat(), model);
    for (size_t i = 0; i < model.size(); i += 7) ASSERT_EQ(rows[i], model[i]) << i;
    if (!model.empty()) EXPECT_EQ(rows.back(), model.back());
}

TEST(DetailRows, FilingsAndRemovalsKeepOrderIndexAndSearches) {
    struct Case {
        const char* name;
        int keys;       // distinct sort keys (few: long runs of equal rows)
        int inserts;    // per round
        int erases;     // per round
        int rounds;
    };
    const Case cases[] = {
        {"grow past many blocks", 1000000, 3000, 0, 1},
        {"equal runs across blocks", 5, 2000, 500, 3},
        {"shrink to empty and grow again", 50, 1200, 1200, 2},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailRows rows;
        std::vector<Row> model;
        uintptr_t next = 0;
        // The sort key of a row: its number's class; within a class, filing order.
        std::vector<int> keyOf;
        auto less = [&](Row a, Row b) {
            return keyOf[reinterpret_cast<uintptr_t>(a) / 16 - 1] < keyOf[reinterpret_cast<uintptr_t>(b) / 16 - 1];
        };
        for (int round = 0; round < c.rounds; ++round) {
            for (int i = 0; i < c.inserts; ++i) {
                keyOf.push_back(static_cast<int>(random() % static_cast<unsigned>(c.keys)));
                const Row row = rowOf(next++);
                const size_t at = rows.upperBound(row, less);
                ASSERT_EQ(at, static_cast<size_t>(std::upper_bound(model.begin(), model.end(), row, less) - model.begin()));
                EXPECT_EQ(rows.lowerBound(row, less),
                          static_cast<size_t>(std::lower_bound(model.begin(), model.end(), row, less) - model.begin()));
                rows.insert(at, row);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), row);
            }
            expectSame(rows, model);
            for (int i = 0; i < c.erases && !model.empty(); ++i) {
                const size_t at = random() % model.size();
                rows.erase(at);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            }
            expectSame(rows, model);
        }
        DetailRows copy;
        copy.assign(rows.flat());
        expectSame(copy, model);
        copy.push_back(rowOf(next));
        keyOf.push_back(c.keys);
        model.push_back(rowOf(next));
        expectSame(copy, model);
        rows.clear();
        expectSame(rows, {});
        EXPECT_EQ(rows.lowerBound(rowOf(0), less), 0u);
    }
}

TEST(DetailRows, IndexPastTheEndAnswersNothing) {
    vxtest::AssertCounter asserts;
    DetailRows rows;
    EXPECT_EQ(rows[0], nullptr);
    rows.push_back(rowOf(1));
    EXPECT_EQ(rows[1], nullptr);
    rows.erase(5);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], rowOf(1));
    EXPECT_EQ(asserts.delta(), 3u);
}

}  // namespace
