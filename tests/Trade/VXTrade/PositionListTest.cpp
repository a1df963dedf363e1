// The CTP price type of each own price type, and the position order and
// lookups of an account's position lists.

#include <gtest/gtest.h>

#include "Trade/VXTrade/PositionList.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"

using namespace vxtest;

namespace {

// Values 0, 11 and 255 lie outside the ten known price types: they still convert to '2', but each
// must also raise one assertion.
TEST(PriceTypeTest, ToCTPPriceType) {
    struct Case {
        int type;
        char ctp;
        uint64_t asserts;
    } cases[] = {{1, '1', 0}, {2, '2', 0}, {3, '2', 0}, {4, '2', 0}, {5, '2', 0}, {6, '2', 0},
                 {7, '2', 0}, {8, 'G', 0}, {9, '2', 0}, {10, '2', 0}, {0, '2', 1}, {11, '2', 1}, {255, '2', 1}};
    for (const auto& c : cases) {
        // A fresh counter per case keeps one case's assertion out of the next one's delta.
        AssertCounter asserts;
        EXPECT_EQ(toCTP_PriceType(static_cast<PriceType>(c.type)), c.ctp) << c.type;
        EXPECT_EQ(asserts.delta(), c.asserts) << c.type;
    }
}

// A position entry carries its key.
struct Entry : PosKey {
    explicit Entry(const PosKey& key) : PosKey(key) {}
};
using EntryPtr = std::shared_ptr<Entry>;

class PositionListTest : public ::testing::Test {
protected:
    // The variable has to be set before the data root is chosen, so that the choice can land in
    // this test's temporary folder. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
    }
    // Codes need no earlier registration, since getOrNewTradeCodeKey creates what is missing. The
    // lookups rely on the same text giving an equal key each time.
    static PosKey pos(const char* code, char direction, char hedge) {
        return PosKey(CodeInfos::getInstance().getOrNewTradeCodeKey(code), static_cast<DirectionType>(direction),
                      static_cast<HedgeType>(hedge));
    }
    TempDir dir;
};

TEST_F(PositionListTest, OrderComparesCodeThenDirectionThenHedge) {
    // In position order: buy speculation, buy hedge, sell speculation, then the later contract.
    const PosKey ordered[] = {pos("rb2410", '0', '1'), pos("rb2410", '0', '3'), pos("rb2410", '1', '1'),
                              pos("rb2501", '0', '1')};
    std::vector<EntryPtr> list;
    for (const auto& k : ordered) list.push_back(std::make_shared<Entry>(k));
    EXPECT_TRUE(positions::isSorted(list));
    // Each pair of neighbours is compared pointer to pointer, pointer to key and key to pointer,
    // so the overloads must agree on one order. Writing i + 1 < size() avoids the unsigned wrap
    // that size() - 1 has on an empty list.
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        EXPECT_EQ(positions::cmp_three_way(list[i], list[i + 1]), -1) << i;
        EXPECT_EQ(positions::cmp_three_way(list[i + 1], ordered[i]), 1) << i;
        EXPECT_EQ(positions::cmp_three_way(ordered[i], list[i]), 0) << i;
    }
    // This puts sell speculation ('1', '1') before buy hedge ('0', '3') of the same contract. An
    // order that compared hedge before direction would still call the list sorted, so this pins
    // direction as the stronger part.
    std::swap(list[1], list[2]);
    EXPECT_FALSE(positions::isSorted(list));
    EXPECT_TRUE(positions::isSorted(std::vector<EntryPtr>{}));
    // A position without an instrument sorts as the empty code.
    EXPECT_EQ(positions::cmp_three_way(PosKey(CodeKey(), DirectionType('0'), HedgeType('1')), list[0]), -1);
}

TEST_F(PositionListTest, LookupsByKeyAndIndex) {
    positions::PositionLists<Entry> lists;
    {
        // The list is filled under the exclusive lock, which the block releases before the lookups
        // run. The codes are pushed in position order already.
        std::unique_lock lock(lists.lock());
        for (const char* code : {"a2501", "m2409", "rb2410"})
            lists.listUnsafe(0).push_back(std::make_shared<Entry>(pos(code, '0', '1')));
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lists.indexOf(0, *lists.at(0, i)), i);
    // The code is present but the direction differs, so a match needs the whole key. The next key,
    // "zz", sorts past the last entry.
    EXPECT_EQ(lists.indexOf(0, pos("m2409", '1', '1')), -1);
    EXPECT_EQ(lists.indexOf(0, pos("zz", '0', '1')), -1);
    EXPECT_EQ(lists.indexOf(3, pos("m2409", '0', '1')), -1);
    EXPECT_EQ(lists.indexOf(-1, pos("m2409", '0', '1')), -1);
    EXPECT_FALSE(lists.at(0, 3));
    // List 1 was never filled, and a list number of 3 gives a null entry too instead of failing.
    EXPECT_FALSE(lists.at(1, 0));
    EXPECT_FALSE(lists.at(3, 0));
}

}  // namespace
