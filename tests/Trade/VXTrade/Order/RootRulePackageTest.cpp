// The rules a root order carries: saved and read back with the root, and a
// rule of a strategy (type above 100) makes the root a strategy root.

#include <algorithm>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Order/OrderFixture.h"
#include "Strategy/RuleTestSupport.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

using RootRulesTest = OrderTest;

RulePackage packageOf(const std::vector<OrderRuleRef>& rules) {
    RulePackage package;
    package.setRules(rules);
    package.setCloseType(RulePackage::kCloseYesterdayFirst);
    package.setCancelBeforeClose(true);
    return package;
}

TEST_F(RootRulesTest, ThePackageIsSavedWithTheRootAndReadBack) {
    auto r = root();
    r->setRulePackage(packageOf({std::make_shared<OrderRulePingPong>(L"乒乓", true,
                                                                     OrderRulePingPong::BasePriceType::OrderPrice, 1, 2, 3),
                                 std::make_shared<OrderRulePursue>(L"追", 1, 2, 500, PriceType::Counter, 0)}));
    std::string json;
    {
        std::shared_lock lock(r->rootLock());
        json = ruletest::jsonOf([&](JObjMut& o) { r->save(o); });
    }
    EXPECT_NE(json.find(R"("a":"rb2410","rp0":[{"or0":"乒乓","or1":0,"j":3,)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("rp2":[1,true],"rob0":)"), std::string::npos) << json;

    JDoc doc(json.data(), json.size());
    vxtest::AssertCounter asserts;
    auto back = std::make_shared<AccSmartOrder>(doc.root());
    roots.push_back(back);
    EXPECT_EQ(asserts.delta(), 0u);
    const RulePackage& rules = back->getRulePackage();
    EXPECT_EQ(ruletest::names(rules.getRules()), (std::vector<std::wstring>{L"3:乒乓", L"2:追"}));
    EXPECT_EQ(rules.getCloseType(), RulePackage::kCloseYesterdayFirst);
    EXPECT_TRUE(rules.isCancelBeforeClose());
    EXPECT_EQ(back->getStrategyType(), 0);
}

// Filed with its account: a strategy's rule lists the root among the
// strategy orders and posts 1053 once; a root with other rules is a plain one.
TEST_F(RootRulesTest, ARuleAbove100FilesTheRootAsAStrategyRoot) {
    auto plain = root();
    plain->setRulePackage(packageOf({ruletest::rule<ruletest::kLine>(L"线")}));
    account->addOrder(part(plain));
    EXPECT_FALSE(has(events(), kMsgSmartOrderAdded));
    EXPECT_EQ(account->plainOrderCount(), 1u);

    auto strategy = root();
    strategy->setRulePackage(packageOf({ruletest::rule<ruletest::kLine>(L"线"), ruletest::rule<150>(L"策略"),
                                        ruletest::rule<ruletest::kGrid>(L"网格")}));
    EXPECT_EQ(strategy->getStrategyType(), 150);
    account->addOrder(part(strategy));
    const std::vector<uint32_t> posted = events();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), kMsgSmartOrderAdded), 1);
    EXPECT_EQ(account->getStrategyOrders(150), std::vector<int32_t>({strategy->getID()}));
    EXPECT_EQ(account->plainOrderCount(), 1u);
}

}  // namespace
}  // namespace orders
