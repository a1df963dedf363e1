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
    static std::string saved(const std::shared_ptr<AccSmartOrder>& r) {
        std::shared_lock lock(r->rootLock());
        return ruletest::jsonOf([&](JObjMut& o) { r->save(o); });
    }
    std::shared_ptr<AccSmartOrder> reload(const std::string& json) {
        JDoc doc(json.data(), json.size());
        const std::shared_ptr<RootSmartOrderBase> part = loadOrder(doc.root());
        if (!part) return nullptr;
        auto root = std::static_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this());
        roots.push_back(root);
        return root;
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

}  // namespace
}  // namespace orders
