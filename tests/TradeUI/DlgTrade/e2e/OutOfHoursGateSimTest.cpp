// The gate outside trading hours against the simulated broker: with the
// conversion switched on and no question asked, an account's order becomes one
// continuous-trading condition order and nothing reaches the broker; at the next
// push of continuous trading the rule sends exactly that one order.

#include <fstream>
#include <memory>

#include "AccountSim/OrdersSimFixture.h"
#include "Halvane/Configure/Configs.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"

namespace vxtest {
namespace {

class OutOfHoursGateSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        uiApp = std::make_unique<TestApp>();
        ASSERT_EQ(uiApp->init(), 0);
        PathConfig::getInstance().setInstallFolders();
        boxes = std::make_unique<BoxRecorder>(*hp);
        emptyConditionRules();
    }
    void TearDown() override {
        for (const ConditionRuleRef& rule : ConditionRules::getInstance().getRules()) {
            auto root = std::dynamic_pointer_cast<AccSmartOrder>(rule->getRootOrder());
            if (root) roots.push_back(root);
        }
        emptyConditionRules();
        boxes.reset();
        uiApp.reset();
        UIPlatform::install(nullptr);
        OrdersSimTest::TearDown();
    }
    void settings(const char* trade) {
        const std::string path = (settingsDir / "Global.json").string();
        std::ofstream(path) << R"({"Trade":)" << trade << "}";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }
    size_t brokerOrders() { return front.broker().orders().size(); }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> uiApp;
    std::unique_ptr<BoxRecorder> boxes;
    TempDir settingsDir;
};

TEST_F(OutOfHoursGateSimTest, AnOrderOutOfHoursBecomesOneRuleThatSendsOnce) {
    auto a = ready(2, "u1");
    makeTradable();
    ASSERT_TRUE(closeRb());
    settings(R"({"t13":true,"t14":false})");
    InsertOrderInfoEx o(key("rb2410"), SelAccGroup(a));
    o.direction = '0';
    o.offsetFlag = '0';
    o.price = 3400;
    o.volume = 1;
    o.priceType = PriceType::Limit;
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
    EXPECT_EQ(recordsOfType(*a, ConditionRules::kLogTypeOutOfHours).size(), 2u);  // its start and its addition
    EXPECT_EQ(brokerOrders(), before);

    front.pushInstrumentStatus("SHFE", "rb", '2');
    ASSERT_TRUE(eventually([&] { return rule->getOrderResult() == ConditionRule::kResultPlaced; }));
    ASSERT_TRUE(drainPool());
    EXPECT_EQ(brokerOrders(), before + 1);
}

}  // namespace
}  // namespace vxtest
