/*
 * Checks that VectorMap and VectorSet keep their two halves in agreement: a sequence that holds
 * the order and an index that finds a key in it. The map tests build a small map with makeMap,
 * apply an edit and read the result back through orderOf, which compares index and sequence before
 * it returns the order as text. Refused edits must leave the order as it was, and an AssertCounter
 * tells the silent refusals from those that raise an assertion.
 */
#include "Include/VXClass.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using Map = VectorMap<std::string>;

// A repeated key in the list fails the test through add's result. EXPECT is used because ASSERT
// returns without a value, which a function returning a Map cannot do.
Map makeMap(std::initializer_list<const char*> keys) {
    Map m;
    for (const char* k : keys) EXPECT_TRUE(m.add(k));
    return m;
}

// The order as one text, after checking that the index agrees with the vector.
std::string orderOf(const Map& m) {
    std::string order;
    // Equal sizes rule out stale keys in the index; together with the position check in the loop
    // this proves that both sides hold the same keys.
    EXPECT_EQ(m.index().size(), m.size());
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m.indexOf(m[i]), int(i)) << "index of " << m[i];
        order += m[i];
    }
    return order;
}

}  // namespace

TEST(VectorMap, OrderChangesKeepTheIndexInStep) {
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer, so each row can carry
        // its own edit.
        bool (*op)(Map&);
        bool result;
        const char* order;
    };
    // The target of a move is the position after removal: for 0 to 2, taking A out of ABCD leaves
    // BCD, and A put in at 2 gives BCAD.
    const Case cases[] = {
        {"move 0 to 2", [](Map& m) { return m.move(0, 2); }, true, "BCAD"},
        {"move 3 to 1", [](Map& m) { return m.move(3, 1); }, true, "ADBC"},
        {"move 0 to 3", [](Map& m) { return m.move(0, 3); }, true, "BCDA"},
        {"move 1 to 4", [](Map& m) { return m.move(1, 4); }, false, "ABCD"},
        {"move 4 to 1", [](Map& m) { return m.move(4, 1); }, false, "ABCD"},
        {"move 2 to 2", [](Map& m) { return m.move(2, 2); }, false, "ABCD"},
        {"up 0", [](Map& m) { return m.up(0); }, false, "ABCD"},
        {"up 4", [](Map& m) { return m.up(4); }, false, "ABCD"},
        {"up 2", [](Map& m) { return m.up(2); }, true, "ACBD"},
        {"down 3", [](Map& m) { return m.down(3); }, false, "ABCD"},
        {"down 0", [](Map& m) { return m.down(0); }, true, "BACD"},
        {"add present", [](Map& m) { return m.add("C"); }, false, "ABCD"},
        {"add new", [](Map& m) { return m.add("E"); }, true, "ABCDE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map m = makeMap({"A", "B", "C", "D"});
        vxtest::AssertCounter asserts;
        EXPECT_EQ(c.op(m), c.result);
        EXPECT_EQ(orderOf(m), c.order);
        EXPECT_EQ(asserts.delta(), 0u);
    }
}

TEST(VectorMap, ReplaceAndErase) {
    Map m = makeMap({"A", "B", "C", "D"});
    {
        vxtest::AssertCounter asserts;
        // The result tells the refusals apart: 2 when the new key is already in the map, here the
        // old key itself, and 1 when the old key is absent. Success is 0.
        EXPECT_EQ(m.replace("B", "B"), 2);
        EXPECT_EQ(m.replace("X", "Y"), 1);
        EXPECT_EQ(asserts.delta(), 2u);
        EXPECT_EQ(orderOf(m), "ABCD");
    }
    EXPECT_EQ(m.replace("B", "X"), 0);
    EXPECT_EQ(orderOf(m), "AXCD");
    EXPECT_FALSE(m.contains("B"));

    m.erase(std::string("X"));
    EXPECT_EQ(orderOf(m), "ACD");
    m.erase(m.find("A"));
    EXPECT_EQ(orderOf(m), "CD");
    {
        vxtest::AssertCounter asserts;
        // An absent key and the end iterator each raise one assertion and erase nothing.
        m.erase(std::string("Q"));
        m.erase(m.index().end());
        EXPECT_EQ(asserts.delta(), 2u);
        EXPECT_EQ(orderOf(m), "CD");
    }
    EXPECT_EQ(m.indexOf("Q"), -1);
}

TEST(VectorMap, EraseAllClosesEveryGapInOnePass) {
    struct Case {
        std::vector<std::string> erase;
        size_t removed;
        const char* order;
    };
    const Case cases[] = {
        {{}, 0, "ABCDEF"},
        {{"A"}, 1, "BCDEF"},
        {{"F"}, 1, "ABCDE"},
        {{"B", "D", "F"}, 3, "ACE"},
        {{"F", "A", "C"}, 3, "BDE"},  // listed out of order
        {{"C", "C", "X"}, 1, "ABDEF"},  // repeated and absent keys
        {{"A", "B", "C", "D", "E", "F"}, 6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        Map m = makeMap({"A", "B", "C", "D", "E", "F"});
        vxtest::AssertCounter asserts;
        // The result counts keys that left the map, not keys listed: C, C, X removes only C and
        // gives 1. Unlike erase, an absent key raises no assertion here.
        EXPECT_EQ(m.eraseAll(c.erase), c.removed);
        EXPECT_EQ(orderOf(m), c.order);
        EXPECT_EQ(asserts.delta(), 0u);
        // The map stays usable: the positions the index gives are the ones later edits use.
        EXPECT_TRUE(m.add("Z"));
        EXPECT_EQ(m.indexOf("Z"), int(m.size()) - 1);
    }
}

TEST(VectorMap, SharedPointerKeysAreFoundByIdentity) {
    // The quote-market instance keys by the pointer, so equal texts stay apart.
    using Key = std::shared_ptr<const std::string>;
    // Shared pointers are ordered by address, not by the text they point to, and a and b are
    // separate live objects, so they stay two keys.
    VectorMap<Key> m;
    const Key a = std::make_shared<const std::string>("rb2510");
    const Key b = std::make_shared<const std::string>("rb2510");
    EXPECT_TRUE(m.add(a));
    EXPECT_TRUE(m.add(b));
    EXPECT_FALSE(m.add(a));
    EXPECT_EQ(m.indexOf(b), 1);
    EXPECT_TRUE(m.move(1, 0));
    EXPECT_EQ(m[0], b);
    EXPECT_EQ(m.indexOf(a), 1);
}

TEST(VectorSet, KeepsInsertionOrderAndRefusesEquivalents) {
    struct Node {
        std::string name;
        int id;
    };
    using NodePtr = std::shared_ptr<Node>;
    struct LessName {
        bool operator()(const NodePtr& a, const NodePtr& b) const { return a->name < b->name; }
    };
    VectorSet<NodePtr, LessName> set;
    set.emplace_back(std::make_shared<Node>(Node{"金属", 1}));
    set.emplace_back(std::make_shared<Node>(Node{"能源", 2}));
    const NodePtr& last = set.emplace_back(std::make_shared<Node>(Node{"农产品", 3}));
    EXPECT_EQ(last->id, 3);

    vxtest::AssertCounter asserts;
    // The name alone decides equivalence, so the node with id 9 is refused. The returned reference
    // is then to the last element, id 3, and not to the equivalent one, id 2.
    const NodePtr& again = set.emplace_back(std::make_shared<Node>(Node{"能源", 9}));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(again->id, 3);  // the current last element
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set.index().size(), 3u);
    std::vector<int> ids;
    for (const auto& n : set) ids.push_back(n->id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(set.contains(std::make_shared<Node>(Node{"金属", 0})));
}
