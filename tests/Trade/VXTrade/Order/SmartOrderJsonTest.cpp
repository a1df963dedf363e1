// Saved smart-order trees: the order parameters "e", a final order's "fo1"
// and "fo2", and the reload that files restored final orders with their
// account by order key, by request id, or not at all.

#include <limits>

#include "Order/OrderFixture.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

std::string textOf(const std::function<void(JObjMut&)>& save) {
    JDocMut doc;
    doc.create();
    save(doc);
    return JsonText(doc).text();
}

TEST(InsertOrderInfoJson, DefaultsAndWrappedNegativesRoundTrip) {
    InsertOrderInfo fresh;
    EXPECT_EQ(textOf([&](JObjMut& o) { fresh.save(o); }),
              R"({"e":[0,0,1.7976931348623157e308,0,0,0,51,49,49,1,"",false]})");
    InsertOrderInfo info;
    info.overPriceTicks = -2;
    info.volume = 7;
    info.price = 3500;
    const std::string json = textOf([&](JObjMut& o) { info.save(o); });
    EXPECT_NE(json.find("4294967294"), std::string::npos);
    JDoc doc(json.data(), json.size());
    InsertOrderInfo back;
    back.load(doc.root());
    EXPECT_EQ(back.overPriceTicks, -2);
    EXPECT_EQ(back.volume, 7);
    EXPECT_EQ(back.price, 3500);
}

TEST(InsertOrderInfoJson, AnIntegerPriceReadsAbsentWithARecord) {
    const std::string json = R"({"e":[48,48,3500,0,1,3,51,49,49,1,"",false]})";
    JDoc doc(json.data(), json.size());
    vxtest::AssertCounter asserts;
    InsertOrderInfo back;
    back.load(doc.root());
    EXPECT_EQ(back.price, INVALID_VALUE);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(back.volume, 1);
}

TEST(InsertOrderInfoJson, TheRemarkIsCutTo63Characters) {
    const std::string json = R"({"e":[48,48,1.5,0,1,3,51,49,49,1,")" + std::string(80, 'x') + R"(",false]})";
    JDoc doc(json.data(), json.size());
    InsertOrderInfo back;
    back.load(doc.root());
    EXPECT_EQ(std::string(back.remark), std::string(63, 'x'));
}

using ReloadTest = OrderTest;

TEST_F(ReloadTest, RestoredFinalOrdersAreFiledByKeyByRequestIdOrNotAtAll) {
    struct Case {
        int32_t requestId;
        int32_t orderKey;
        size_t requesting;
        size_t ordering;
    };
    for (const Case& c : {Case{0, 57, 0, 1}, Case{31, 0, 1, 0}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(c.orderKey);
        auto r = root();
        auto f = finalOf(*r);
        f->setRequestID(c.requestId);
        if (c.orderKey) f->setOrderID(c.orderKey);
        std::string json;
        {
            std::shared_lock lock(r->rootLock());
            json = textOf([&](JObjMut& o) { r->save(o); });
        }
        JDoc doc(json.data(), json.size());
        auto back = loadOrder(doc.root());
        ASSERT_TRUE(back);
        auto* node = static_cast<AccSmartOrder*>(back->getOrder());
        auto restored = finalOf(*node);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->getRequestID(), c.requestId);
        EXPECT_EQ(restored->getOrderKey(), c.orderKey);
        EXPECT_EQ(account->requestingCount(), c.requesting);
        EXPECT_EQ(account->orderingCount(), c.ordering);
        if (c.orderKey) EXPECT_EQ(account->getFinalOrder(c.orderKey), restored);
        {
            std::unique_lock lock(back->rootLock());
            node->release();
        }
        EXPECT_EQ(account->requestingCount() + account->orderingCount(), 0u) << "release leaves the tables";
    }
}

TEST_F(ReloadTest, AFinalOrderKeepsItsKeysAndEarlierIds) {
    const std::string json =
        R"({"o1":5,"o2":1718150400,"o0":16,"o5":[0],"fo1":[3,57,0],"fo2":[41,49],"tiv0":[["  7",41,2]],"tiv1":[2]})";
    JDoc doc(json.data(), json.size());
    auto r = root();
    auto f = std::make_shared<PlainFinalOrder>(r.get(), r, doc.root());
    EXPECT_EQ(f->getRequestID(), 3);
    EXPECT_EQ(f->getOrderKey(), 57);
    EXPECT_EQ(f->getEarlierOrderIDs(), std::vector<int32_t>({41, 49}));
    EXPECT_EQ(f->getOriginOrderID(), 41);
    ASSERT_TRUE(f->tradedRecord().find("  7"));
    EXPECT_EQ(f->tradedRecord().total(), 0u) << "the total is not read back";
    std::unique_lock lock(r->rootLock());
    f->release();
}

TEST_F(ReloadTest, CodesThatNameNoAccountRootAreRefused) {
    for (const char* json : {R"({"o0":2})", R"({"o0":-1})", R"({"o0":1.0})", R"({})"}) {
        JDoc doc(json, strlen(json));
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(loadOrder(doc.root())) << json;
        EXPECT_EQ(asserts.delta(), 1u) << json;
    }
}

}  // namespace
}  // namespace orders
