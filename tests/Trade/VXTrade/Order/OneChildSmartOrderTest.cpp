// Nodes with their own parameters and one child: the plain carrier (19) and
// the head of a chain for its own instrument and account (27), saved and
// rebuilt by the factory with the child below them.

#include "Order/OrderFixture.h"
#include "Strategy/RuleTestSupport.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

class OneChildTest : public OrderTest {
protected:
    // A root whose child is `head`, with a plain final order below `head`.
    template <class Head, class... Args>
    std::shared_ptr<Head> chain(const std::shared_ptr<AccSmartOrder>& r, Args&&... args) {
        auto head = std::make_shared<Head>(std::forward<Args>(args)..., r);
        head->setOrder(std::make_shared<PlainFinalOrder>(r.get(), head));
        r->setOrder(head);
        return head;
    }
    std::shared_ptr<AccSmartOrder> bareRoot() {
        auto made = std::make_shared<AccSmartOrder>(request(), 3306);
        roots.push_back(made);
        return made;
    }
};

TEST_F(OneChildTest, ACarrierIsSavedWithItsChildAndRebuiltBelowTheSameParent) {
    auto r = bareRoot();
    InsertOrderInfo piece = request();
    piece.volume = 1;
    auto head = chain<OneChildSmartOrderEx>(r, piece);
    const std::string json = saved(r);
    const std::string own = R"("pso0":{"e":[48,48,3500.0,0,1,)";
    ASSERT_NE(json.find(own), std::string::npos) << json;
    EXPECT_NE(json.find(R"("o0":19,"o5":[0],"pso0":{)"), std::string::npos) << json;

    vxtest::AssertCounter asserts;
    auto back = reload(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(asserts.delta(), 0u);
    const SmartOrderRef carrier = back->getChild();
    ASSERT_TRUE(carrier);
    EXPECT_EQ(carrier->getType(), OneChildSmartOrderEx::kType);
    EXPECT_EQ(carrier->getID(), head->getID());
    EXPECT_EQ(carrier->getInsertOrderInfo().volume, 1);
    const SmartOrderRef bottom = std::static_pointer_cast<OneChildSmartOrderEx>(carrier)->getChild();
    ASSERT_TRUE(bottom);
    EXPECT_EQ(bottom->getType(), PlainFinalOrder::kType);
    EXPECT_EQ(bottom->getParent(), carrier);
    EXPECT_EQ(saved(back), json);
}

// The full node keeps its own "a" and "r": the chain below it trades its
// instrument for its account, whatever the root trades.
TEST_F(OneChildTest, AFullNodeKeepsItsOwnInstrumentAndAccount) {
    auto r = bareRoot();
    auto head = chain<OneChildSmartOrderFull>(r, AccKey(static_cast<int32_t>(account->getID())), m09, request());
    const std::string json = saved(r);
    const std::string keys = R"("o0":27,"o5":[0],"a":"m2409","r":)" + std::to_string(account->getID()) + R"(,"pso0":{)";
    EXPECT_NE(json.find(keys), std::string::npos) << json;

    auto back = reload(json);
    ASSERT_TRUE(back);
    auto full = std::dynamic_pointer_cast<OneChildSmartOrderFull>(back->getChild());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->getTradeCodeKey(), m09);
    EXPECT_EQ(full->getChild()->getTradeCodeKey(), m09);
    EXPECT_EQ(back->getTradeCodeKey(), rb);
    EXPECT_EQ(full->getAccRef(), account);
    EXPECT_EQ(saved(back), json);

    // An account that is gone: no account; a missing "r" reads 0.
    OneChildSmartOrderFull gone(AccKey(9999), m09, request(), r);
    EXPECT_EQ(gone.getAccRef(), nullptr);
    const std::string bare = R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":3,"o2":1,"o0":27,"o5":[0]})";
    JDoc doc(bare.data(), bare.size());
    OneChildSmartOrderFull noAccount(r, doc.root());
    EXPECT_EQ(noAccount.getAccountID(), 0);
    gone.release();
    noAccount.release();
}

// The types of a chain, top down, following the one child of each node.
std::vector<uint16_t> chainTypes(SmartOrderRef node) {
    std::vector<uint16_t> types;
    while (node) {
        types.push_back(node->getType());
        auto* carrier = dynamic_cast<OneChildSmartOrderBaseT<SmartOrderExBase>*>(node.get());
        auto* full = dynamic_cast<OneChildSmartOrderFull*>(node.get());
        node = carrier ? carrier->getChild() : full ? full->getChild() : nullptr;
    }
    return types;
}

// A rule that puts a plain carrier below the node it is asked for.
OrderRuleRef carrierRule() {
    return ruletest::rule<ruletest::kLine>(L"c", 0, [](const SmartOrderRef& parent, InsertOrderInfo& info, bool&) {
        return std::make_shared<OneChildSmartOrderEx>(info, parent);
    });
}

// The package's builders hang what they build below the parent they are
// given: a carrier over the rules' chain; a full head over the final order
// alone, whatever rules the package holds, trading the head's instrument.
TEST_F(OneChildTest, ThePackageBuildsCarrierAndFullHeadBelowTheGivenParent) {
    auto r = bareRoot();
    RulePackage package;
    package.setRules({carrierRule()});
    InsertOrderInfo piece = request();
    piece.volume = 1;
    std::unique_lock lock(r->rootLock());
    vxtest::AssertCounter asserts;
    const auto carrier = package.newOneChildOrder(*r, 0, r, piece);
    ASSERT_TRUE(carrier);
    EXPECT_EQ(chainTypes(carrier), (std::vector<uint16_t>{19, 19, 16}));
    EXPECT_EQ(carrier->getParent(), r);
    EXPECT_EQ(carrier->getInsertOrderInfo().volume, 1);
    EXPECT_EQ(carrier->getChild()->getParent(), carrier);

    const auto head = package.newFullOrderEx_rw(*r, AccKey(static_cast<int32_t>(account->getID())), m09, piece, r);
    ASSERT_TRUE(head);
    EXPECT_EQ(chainTypes(head), (std::vector<uint16_t>{27, 16}));
    EXPECT_EQ(head->getChild()->getTradeCodeKey(), m09);
    EXPECT_EQ(asserts.delta(), 0u);
    carrier->release();
    head->release();
}

// A child built below a one-child node that has one already replaces it
// after one record; every node answers the close type of its root's rules,
// and a node without root answers 0 with a record.
TEST_F(OneChildTest, ASecondChildIsRecordedAndTheCloseTypeComesFromTheRoot) {
    InsertOrderInfoEx r0 = request();
    r0.rules.setCloseType(RulePackage::kCloseYesterdayFirst);
    auto r = std::make_shared<AccSmartOrder>(r0, 3306);
    roots.push_back(r);
    auto carrier = chain<OneChildSmartOrderEx>(r, request());
    const SmartOrderRef first = carrier->getChild();
    std::unique_lock lock(r->rootLock());
    vxtest::AssertCounter asserts;
    EXPECT_TRUE(carrier->genOrderEx_rw(*r, RulePackage(), 0));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(first->isReleased());
    EXPECT_NE(carrier->getChild(), first);
    EXPECT_EQ(carrier->getChild()->getCloseType(), RulePackage::kCloseYesterdayFirst);
    EXPECT_EQ(r->getCloseType(), RulePackage::kCloseYesterdayFirst);

    OneChildSmartOrderEx orphan(request(), nullptr);
    EXPECT_EQ(orphan.getCloseType(), 0);
    EXPECT_EQ(asserts.delta(), 2u);
    orphan.release();
}

}  // namespace
}  // namespace orders
