// The gate outside trading hours against the simulated broker: with the
// conversion switched on and no question asked, an account's order becomes one
// continuous-trading condition order, stored in "local.db", and nothing reaches
// the broker; at the next push of continuous trading the rule sends exactly
// that one order. Declining the conversion, or ordering for a group, sends the
// order unchanged.

#include <fstream>
#include <memory>

#include "Halvane/Configure/Configs.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "tests/TradeUI/DlgTrade/e2e/OrderUISimTest.h"

namespace vxtest {
namespace {

class OutOfHoursGateSimTest : public OrderUISimTest {
protected:
    void SetUp() override {
        OrderUISimTest::SetUp();
        emptyConditionRules();
    }
    void TearDown() override {
        for (const ConditionRuleRef& rule : ConditionRules::getInstance().getRules()) {
            auto root = std::dynamic_pointer_cast<AccSmartOrder>(rule->getRootOrder());
            if (root) roots.push_back(root);
        }
        emptyConditionRules();
        OrderUISimTest::TearDown();
    }
    size_t brokerOrders() { return front.broker().orders().size(); }
    // A limit buy of one lot of rb at 3400 for the selection.
    static InsertOrderInfoEx buyRb(const SelAccGroup& selection) {
        InsertOrderInfoEx o(key("rb2410"), selection);
        o.direction = '0';
        o.offsetFlag = '0';
        o.price = 3400;
        o.volume = 1;
        o.priceType = PriceType::Limit;
        return o;
    }
};

TEST_F(OutOfHoursGateSimTest, AnOrderOutOfHoursBecomesOneRuleThatSendsOnce) {
    auto a = ready(2, "u1");
    makeTradable();
    ASSERT_TRUE(closeRb());
    settings(R"({"t13":true,"t14":false})");
    LocalData& local = attachStore();
    InsertOrderInfoEx o = buyRb(SelAccGroup(a));
    const size_t before = brokerOrders();

    boxes->answer({L"确定"});
    // False: the panel starts nothing, the rule alone will send.
    EXPECT_FALSE(confirmInsertOrder(L"下单确认：开仓", nullptr, o, false));
    EXPECT_EQ(boxes->left(), 0u);
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].title, L"信息提示");
    EXPECT_EQ(boxes->seen[0].text, L"添加条件单成功");
    const auto rules = ConditionRules::getInstance().getRules();
    ASSERT_EQ(rules.size(), 1u);
    const ConditionRuleRef rule = rules[0];
    EXPECT_EQ(rule->triggerType, ConditionRule::kTriggerContinuous);
    EXPECT_EQ(rule->price, 3400);
    EXPECT_EQ(rule->volume, 1u);
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    EXPECT_EQ(recordsOfType(*a, kLogOutOfHoursCondition).size(), 2u);  // its start and its addition
    EXPECT_EQ(brokerOrders(), before);
    local.saveAll();
    const std::string row = "FROM CONDITIONS_v1 WHERE ID = " + std::to_string(rule->getID());
    EXPECT_EQ(local.getMaxID(("SELECT COUNT(*) " + row + " AND DELETED = 0 AND FINISHED = 0;").c_str(), -1), 1);
    EXPECT_GT(local.getMaxID(("SELECT TRADINGDAY " + row + ";").c_str(), -1), 0);

    front.pushInstrumentStatus("SHFE", "rb", '2');
    ASSERT_TRUE(eventually([&] { return rule->getOrderResult() == ConditionRule::kResultPlaced; }));
    ASSERT_TRUE(drainPool());
    EXPECT_EQ(brokerOrders(), before + 1);
}

// Asked first ("t14"), the user declines the conversion: the gate lets the
// panel send the order as it is, and no rule is made.
TEST_F(OutOfHoursGateSimTest, DecliningTheConversionSendsTheOrderUnchanged) {
    auto a = ready(2, "u1");
    makeTradable();
    ASSERT_TRUE(closeRb());
    settings(R"({"t13":true,"t14":true})");
    InsertOrderInfoEx o = buyRb(SelAccGroup(a));
    const size_t before = brokerOrders();
    boxes->answer({L"取消"});
    EXPECT_TRUE(confirmInsertOrder(L"下单确认：开仓", nullptr, o, false));
    EXPECT_EQ(boxes->left(), 0u);
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text,
              L"合约 rb2410 价格：3400.00 买 开仓 1手 投机|非交易时间，报单失败?是否转为“连续交易时自动发出委托”的条件单");
    EXPECT_TRUE(ConditionRules::getInstance().getRules().empty());
    ASSERT_TRUE(startKept(o));
    EXPECT_TRUE(eventually([&] { return brokerOrders() == before + 1; }));
}

// A group's order is never converted: it goes unchanged to every member.
TEST_F(OutOfHoursGateSimTest, AGroupOrderGoesUnchanged) {
    auto a = ready(2, "u1");
    auto b = ready(3, "u2");
    makeTradable();
    ASSERT_TRUE(closeRb());
    settings(R"({"t13":true,"t14":false})");
    const AccGroupRef group = AccountMgr::getInstance().newAccGroup(L"一组");
    AccountMgr::getInstance().setAccsToGroup({a, b}, group);
    InsertOrderInfoEx o = buyRb(SelAccGroup(group));
    const size_t before = brokerOrders();
    boxes->answer({});
    EXPECT_TRUE(confirmInsertOrder(L"下单确认：开仓", nullptr, o, false));
    EXPECT_TRUE(boxes->seen.empty());
    EXPECT_TRUE(ConditionRules::getInstance().getRules().empty());
    const std::shared_ptr<RootSmartOrderBase> root = TradeOrders::startOrder(o, 3306);
    ASSERT_TRUE(root);
    EXPECT_TRUE(eventually([&] { return brokerOrders() == before + 2; })) << "one order a member";
    {
        std::unique_lock lock(root->rootLock());
        root->getOrder()->release();
    }
    AccountMgr::getInstance().delAccGroup(group);  // the members let go of it
}

}  // namespace
}  // namespace vxtest
