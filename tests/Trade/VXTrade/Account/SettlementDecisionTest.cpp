// Whether an account confirms the day's settlement statement without the
// user: condition orders count with "t15" on; a stop-profit/loss watcher of
// the account counts whatever the setting.

#include <gtest/gtest.h>

#include <mutex>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/LogTypes.h"
#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"

using namespace books;

namespace {

using SettlementDecisionTest = BooksTest;

// "t15" is on by default: condition orders count.
TEST_F(SettlementDecisionTest, ConditionOrdersWithT15OrAWatcher) {
    ASSERT_TRUE(Configs::getInstance().isAutoConfirmSettlement());
    struct Case {
        bool conditionOrder;
        bool watcher;
        bool automatically;
    };
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    ConditionRules& rules = ConditionRules::getInstance();
    for (const Case& c : cases) {
        if (c.conditionOrder) {
            std::unique_lock lock(rules.lock());
            rules.getRulesUnsafe(ConditionRules::kRules)
                .push_back(std::make_shared<ConditionRule>(SelAccGroupKey(*account)));
        }
        if (c.watcher)
            account->stopProfitLosses().loadStored(
                {std::make_shared<StopProfitLoss>(*account, PosKey(rb, DirectionType::Buy, HedgeType::Speculation))});
        EXPECT_EQ(account->isSettlementConfirmedAutomatically(), c.automatically) << c.conditionOrder << c.watcher;
        account->stopProfitLosses().clearAll(kLogUserStopProfitLoss);
        std::unique_lock lock(rules.lock());
        rules.getRulesUnsafe(ConditionRules::kRules).clear();
    }
}

}  // namespace
