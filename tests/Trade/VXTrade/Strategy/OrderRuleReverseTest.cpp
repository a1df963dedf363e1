// The reverse rule: its description and stored form, the offset it gives
// the order above it, the two legs in the order of its type, and a leg
// that cannot be built (no position to close) left out with a record the
// user sees. The legs' run against a broker is in the simulated-broker tests.

#include <cstring>
#include <memory>
#include <string>

#include "Order/OrderFixture.h"
#include "Strategy/RuleTestSupport.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Strategy/OrderRuleReverse.h"
#include "Trade/VXTrade/Strategy/OrderRuleStrategyBase.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

TEST(OrderRuleReverseTest, DescribesAndStoresItsType) {
    const struct {
        const char* json;
        uint8_t type;
        const wchar_t* describe;
    } cases[] = {
        {R"({"or0":"Reverse","or1":3,"j":51,"ReverseType":0})", 0, L"反手：平仓优先"},
        {R"({"or0":"Reverse","or1":3,"j":51,"ReverseType":1})", 1, L"反手：开仓优先"},
        // A type no version writes describes itself empty.
        {R"({"or0":"Reverse","or1":3,"j":51,"ReverseType":2})", 2, L"反手："},
        {R"({"or0":"Reverse","or1":3,"j":51})", 0, L"反手：平仓优先"},
        {R"({"or0":"Reverse","or1":3,"j":51,"ReverseType":-1})", 0, L"反手：平仓优先"},
        {R"({"or0":"Reverse","or1":3,"j":51,"ReverseType":"1"})", 0, L"反手：平仓优先"},
    };
    for (const auto& c : cases) {
        JDoc doc(c.json, std::strlen(c.json));
        auto rule = std::dynamic_pointer_cast<OrderRuleReverse>(OrderRuleStrategyBase::createOrderRule(doc.root()));
        ASSERT_TRUE(rule) << c.json;
        EXPECT_EQ(rule->reverseType, c.type) << c.json;
        std::wstring text;
        rule->getDescribe(text);
        EXPECT_EQ(text, c.describe) << c.json;
        auto copy = std::dynamic_pointer_cast<OrderRuleReverse>(rule->clone());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getID(), 0);
        EXPECT_EQ(copy->reverseType, c.type);
    }
    OrderRuleReverse made(1);
    EXPECT_EQ(made.getName(), L"Reverse");
    EXPECT_NE(made.getID(), 0);
    EXPECT_NE(ruletest::jsonOf([&](JObjMut& o) { made.save(o); }).find(R"("ReverseType":1)"), std::string::npos);
}

class ReverseTest : public OrderTest {
protected:
    std::shared_ptr<AccSmartOrder> reverseRoot(uint8_t type, int volume) {
        InsertOrderInfoEx r = request(volume, '1', '0');
        r.code = m01;  // one close order per position, no dated lots
        r.rules.addRule(std::make_shared<OrderRuleReverse>(type));
        return root<AccSmartOrder>(r);
    }
};

// Without a position the close leg has no chain: it is left out with an
// error record naming it, and the reverse is a plain opening order. The
// order above the container carries the first leg's offset.
TEST_F(ReverseTest, LegsInTheOrderOfTheTypeAndAMissingCloseLegLeftOut) {
    const struct {
        uint8_t type;
        uint16_t container;
        char rootOffset;
    } cases[] = {
        {0, ReverseOrderCloseFirst::kType, '1'},
        {1, ReverseOrderOpenFirst::kType, '0'},
        {2, ReverseOrderCloseFirst::kType, '1'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const size_t before = errorRecordsWith(L"反手：平仓单生成失败");
        auto r = reverseRoot(c.type, 3);
        auto container = std::dynamic_pointer_cast<ReverseOrderBase>(r->getChild());
        ASSERT_TRUE(container);
        EXPECT_EQ(container->getType(), c.container);
        EXPECT_EQ(r->getInsertOrderInfo().offsetFlag, c.rootOffset);
        ASSERT_EQ(container->getOrderCount(), 1u);
        const InsertOrderInfo& leg = container->getOrders().at(0)->getInsertOrderInfo();
        EXPECT_EQ(leg.offsetFlag, '0');
        EXPECT_EQ(leg.volume, 3);
        EXPECT_EQ(leg.direction, '1');
        EXPECT_EQ(errorRecordsWith(L"反手：平仓单生成失败"), before + 1);
        // No out-of-memory handling for a leg that simply has nothing to close.
        EXPECT_EQ(errorRecordsWith(L"请重新启动程序"), 0u);
    }
}

TEST_F(ReverseTest, VolumeZeroGivesAContainerWithoutLegs) {
    auto r = reverseRoot(0, 0);
    auto container = std::dynamic_pointer_cast<ReverseOrderBase>(r->getChild());
    ASSERT_TRUE(container);
    EXPECT_EQ(container->getOrderCount(), 0u);
}

// The stored tree rebuilds as the same queue, at the leg it had reached.
TEST_F(ReverseTest, ReloadsAsTheSameQueue) {
    auto r = reverseRoot(1, 2);
    const std::string json = saved(r);
    auto back = reload(json);
    ASSERT_TRUE(back);
    auto container = std::dynamic_pointer_cast<ReverseOrderOpenFirst>(back->getChild());
    ASSERT_TRUE(container);
    EXPECT_EQ(container->getOrderCount(), 1u);
    EXPECT_EQ(saved(back), json);
}

}  // namespace
}  // namespace orders
