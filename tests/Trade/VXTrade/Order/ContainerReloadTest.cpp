// Trees with containers saved and rebuilt: a split order's nesting, what a
// bad row leaves of a tree, and the nesting limit that keeps a corrupt row
// from taking the loaders' stack.

#include <cstring>
#include <string>

#include "Include/VXTiming.h"
#include "Order/OrderFixture.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/OrderRuleExe.h"
#include "Trade/VXTrade/Order/QueueSmartOrders.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

class ContainerReloadTest : public OrderTest {
protected:
    // A root of 25 lots split by 10, its tree built as its start builds it.
    std::shared_ptr<AccSmartOrder> splitRoot() {
        InsertOrderInfoEx r = request(25);
        r.rules.addRule(std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 10));
        return root(r);
    }
    static std::shared_ptr<SmartOrdersBase> containerOf(const AccSmartOrder& r) {
        return std::dynamic_pointer_cast<SmartOrdersBase>(r.getChild());
    }
    // The types below the root: the container, then each part's chain.
    static std::vector<std::vector<uint16_t>> typesOf(const AccSmartOrder& r) {
        std::vector<std::vector<uint16_t>> out;
        auto c = containerOf(r);
        if (!c) return out;
        for (const SmartOrderRef& part : c->getOrders().orders()) {
            std::vector<uint16_t> chain{r.getType(), c->getType()};
            for (SmartOrderRef node = part; node;) {
                chain.push_back(node->getType());
                auto* carrier = dynamic_cast<OneChildSmartOrderEx*>(node.get());
                node = carrier ? carrier->getChild() : nullptr;
            }
            out.push_back(chain);
        }
        return out;
    }
};

// The root holds the split container, which holds one carrier per part with
// the part's volume, each over its final order; the tree comes back whole,
// the rule found again in the root's package.
TEST_F(ContainerReloadTest, ASplitOrderNestsRootContainerPartAndFinalOrderAndComesBackWhole) {
    auto r = splitRoot();
    const std::vector<uint16_t> chain{1, 20, 19, 16};
    EXPECT_EQ(typesOf(*r), (std::vector<std::vector<uint16_t>>{chain, chain, chain}));
    std::vector<int32_t> volumes;
    for (const SmartOrderRef& part : containerOf(*r)->getOrders().orders())
        volumes.push_back(part->getInsertOrderInfo().volume);
    EXPECT_EQ(volumes, (std::vector<int32_t>{10, 10, 5}));

    const std::string json = saved(r);
    vxtest::AssertCounter asserts;
    auto back = reload(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(typesOf(*back), typesOf(*r));
    auto split = std::dynamic_pointer_cast<SplitOrderedOrders>(back->getChild());
    ASSERT_TRUE(split);
    ASSERT_TRUE(split->getRule());
    EXPECT_EQ(split->getRule()->a, 10u);
    EXPECT_EQ(saved(back), json);
}

// The queue's keys: the children under "obs0", then the current index; a
// reloaded queue keeps the index it had reached and the children it had.
TEST_F(ContainerReloadTest, AQueueIsSavedWithItsChildrenAndItsCurrentIndex) {
    auto r = std::make_shared<AccSmartOrder>(request(), 3306);
    roots.push_back(r);
    auto q = std::make_shared<OrderedQueueSmartOrders>(r);
    for (int volume : {1, 2}) {
        InsertOrderInfo piece = request();
        piece.volume = volume;
        auto carrier = std::make_shared<OneChildSmartOrderEx>(piece, q);
        carrier->setOrder(std::make_shared<PlainFinalOrder>(r.get(), carrier));
        q->addOrder(carrier);
    }
    r->setOrder(q);
    std::string json;
    {
        std::unique_lock lock(r->rootLock());
        // Moved on to the second piece.
        auto first = q->getOrders().at(0);
        first->setFlags(SmartOrderBase::kPlaced);
        PlainFinalOrder f(r.get(), r);
        const OrderInfo report(books::orderReport(Order{}));
        // The second piece's start fails here (no session): its turn came all the same.
        q->onRtnOrder_rw(*first, f, report);
        f.release();
    }
    json = saved(r);
    EXPECT_NE(json.find(R"("o0":18,"o5":[)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"(,"qso0":1})"), std::string::npos) << json;

    auto back = reload(json);
    ASSERT_TRUE(back);
    auto queue = std::dynamic_pointer_cast<OrderedQueueSmartOrders>(back->getChild());
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->getCurrentIndex(), 1);
    ASSERT_EQ(queue->getOrderCount(), 2u);
    EXPECT_EQ(queue->getOrders().at(1)->getInsertOrderInfo().volume, 2);
    EXPECT_EQ(saved(back), json);
}

// A container whose second saved child has an unknown type keeps the first
// and stops there; the root still comes back.
TEST_F(ContainerReloadTest, AContainerKeepsTheChildrenBeforeTheFirstThatDoesNotRebuild) {
    std::string json = saved(splitRoot());
    const std::string carrier = R"("o0":19,)";
    const size_t first = json.find(carrier);
    const size_t second = json.find(carrier, first + 1);
    ASSERT_NE(second, std::string::npos);
    json.replace(second, carrier.size(), R"("o0":5,)");
    auto back = reload(json);
    ASSERT_TRUE(back);
    ASSERT_TRUE(containerOf(*back));
    EXPECT_EQ(containerOf(*back)->getOrderCount(), 1u);
}

// Nodes the account factory does not build: a spread part, an unknown or a
// missing type. Each is one record and no node.
TEST_F(ContainerReloadTest, TheFactoryRefusesCodesItDoesNotBuild) {
    auto r = root();
    for (const char* json : {R"({"o1":3,"o0":342,"o5":[0]})", R"({"o1":3,"o0":4,"o5":[0]})", R"({"o1":3,"o5":[0]})"}) {
        SCOPED_TRACE(json);
        JDoc doc(json, strlen(json));
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(_newSmartOrder(*r, r, doc.root()));
        EXPECT_EQ(asserts.delta(), 1u);
    }
}

// A queue without "qso0" (or with one that is no index) starts from its
// first child; one without "obs0" comes back empty.
TEST_F(ContainerReloadTest, AQueueMissingItsKeysReadsTheirDefaults) {
    auto r = root();
    for (const char* json : {R"({"o1":3,"o2":1,"o0":18,"o5":[0]})", R"({"o1":3,"o2":1,"o0":18,"o5":[0],"qso0":-2})",
                             R"({"o1":3,"o2":1,"o0":18,"o5":[0],"obs0":[],"qso0":1.5})"}) {
        SCOPED_TRACE(json);
        JDoc doc(json, strlen(json));
        auto node = std::dynamic_pointer_cast<OrderedQueueSmartOrders>(newSmartOrder(*r, r, doc.root()));
        ASSERT_TRUE(node);
        EXPECT_TRUE(node->loadOrder(*r, doc.root()));
        EXPECT_EQ(node->getCurrentIndex(), 0);
        EXPECT_EQ(node->getOrderCount(), 0u);
        std::unique_lock lock(r->rootLock());
        node->release();
    }
}

// A split container whose root's package lost its rule still comes back
// (one record) and pauses as the system split does.
TEST_F(ContainerReloadTest, ASplitContainerWithoutItsRuleComesBackWithTheDefaultPause) {
    auto r = std::make_shared<AccSmartOrder>(request(4), 3306);
    roots.push_back(r);
    auto split = std::make_shared<SplitOrderedOrders>(r, std::make_shared<OrderRuleSplit>(L"s", 1, 2));
    for (int i = 0; i < 2; ++i) {
        InsertOrderInfo piece = request(2);
        auto carrier = std::make_shared<OneChildSmartOrderEx>(piece, split);
        carrier->setOrder(std::make_shared<PlainFinalOrder>(r.get(), carrier));
        split->addOrder(carrier);
    }
    r->setOrder(split);
    vxtest::AssertCounter asserts;
    auto back = reload(saved(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(asserts.delta(), 1u);
    auto again = std::dynamic_pointer_cast<SplitOrderedOrders>(back->getChild());
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->getRule());
    EXPECT_EQ(again->getOrderCount(), 2u);
    EXPECT_EQ(again->getInterval(), static_cast<uint32_t>(TimingProfile::getInstance().splitPause.count()));
}

// Trees as deep as the limit come back; one level more is refused whole with
// one record, before any node is built.
TEST_F(ContainerReloadTest, ATreeDeeperThanTheLimitIsRefusedWithOneRecord) {
    // `depth` carriers, each the one child of the one above; the innermost has none.
    auto nested = [&](int depth) {
        const std::string e = R"("e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],)";
        std::string inner = "{" + e + R"("o1":99,"o2":1,"o0":19,"o5":[0]})";
        for (int level = 1; level < depth; ++level)
            inner = "{" + e + R"("o1":)" + std::to_string(100 + level) + R"(,"o2":1,"o0":19,"o5":[0],"pso0":)" +
                    inner + "}";
        return R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":9,"o2":1,"o0":1,"o5":[0],"pso0":)" + inner +
               R"(,"r":)" + std::to_string(account->getID()) +
               R"(,"d":[],"aor0":0,"n":[],"a":"rb2410","rp0":[],"rp2":[0,false],"rob0":[0,3306,2]})";
    };
    {
        vxtest::AssertCounter asserts;
        EXPECT_TRUE(reload(nested(32)));
        EXPECT_EQ(asserts.delta(), 0u);
    }
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(reload(nested(33)));
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
}  // namespace orders
