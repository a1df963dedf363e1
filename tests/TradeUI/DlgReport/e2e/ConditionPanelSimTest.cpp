// "立即下单" of the condition-order panel against the simulated broker: the
// orders go in key order; an order of a logged-in account reaches the broker,
// and an order of a logged-out account stops the run with "账号未登录", the
// orders before it fired and the checks kept.

#include <memory>
#include <string>
#include <vector>

#include "../ConditionFixture.h"
#include "OrderGridSimFixture.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "TradeUI/DlgReport/DlgReportCondition.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"

namespace vxtest {
namespace conditionsim {

class ConditionPanelSim : public OrderGridSim {
protected:
    void SetUp() override {
        OrderGridSim::SetUp();
        emptyConditionRules();
    }
    void TearDown() override {
        emptyConditionRules();
        OrderGridSim::TearDown();
    }
    std::vector<double> insertPrices() {
        std::vector<double> out;
        for (const auto& r : front.received())
            if (r.name == "ReqOrderInsert") out.push_back(r.as<CTP_677::CThostFtdcInputOrderField>().LimitPrice);
        return out;
    }

    BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
};

TEST_F(ConditionPanelSim, FireNowSendsUntilAnAccountIsLoggedOut) {
    auto a = ready(2, "u1");
    auto out = makeAccount(3, "u2");  // known, never logged in
    AccountMgr::getInstance().addAcc(out, nullptr);
    const CodeKey rb = CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2410"));
    std::vector<ConditionRuleRef> rules;
    for (const auto& [account, price] : {std::pair{a, 3490.0}, std::pair{out, 3491.0}, std::pair{a, 3492.0}}) {
        auto rule = conditiontest::limitBuy(account->getID(), rb, ConditionRule::kTriggerPreOrder);
        rule->price = price;
        rule->volume = 1;
        ASSERT_EQ(ConditionRules::getInstance().addRule(rule, 3362, false), L"");
        rules.push_back(rule);
    }
    DlgReportCondition panel;
    run();
    ASSERT_EQ(panel.grid().getRowCount(), 3);
    panel.grid().onHeadCheckClicked();
    boxes.answer({L"是", L"确定"});
    panel.onFireNow();
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].text, L"是否要立即下单 3 个条件单");
    EXPECT_EQ(boxes.seen[1].text, L"账号未登录");
    ASSERT_TRUE(uiEventually([&] { return insertPrices().size() == 1; }));
    EXPECT_EQ(insertPrices(), std::vector<double>{3490.0});
    EXPECT_EQ(rules[0]->getState(), ConditionRule::kStopped);
    EXPECT_EQ(rules[1]->getState(), ConditionRule::kPaused);
    EXPECT_EQ(rules[2]->getState(), ConditionRule::kPaused);
    // The stop keeps the checks of the orders still live.
    EXPECT_EQ(panel.grid().checkedKeys().size(), 2u);
    EXPECT_EQ(panel.grid().getRowCount(), 2);
}

}  // namespace conditionsim
}  // namespace vxtest
