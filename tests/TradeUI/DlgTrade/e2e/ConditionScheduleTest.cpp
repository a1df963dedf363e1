// The order panels' schedule over the condition-order editor: batches of
// short fixed seeds on one logged-in account, and fresh seeds; every seed is
// printed, and one replays with VX_CONDITION_SCHEDULE_SEED
// (VX_CONDITION_SCHEDULE_STEPS sets the steps a seed,
// VX_CONDITION_SCHEDULE_SEEDS how many fresh seeds). Each check is shown once
// to catch the slip the test plants for it.

#include <iostream>
#include <memory>
#include <string>

#include "Account/e2e/LimitOrder.h"
#include "ConditionSchedule.h"
#include "ScheduleSeeds.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "tests/TradeUI/DlgTrade/PushedLast.h"
#include "tests/TradeUI/DlgTrade/e2e/OrderUISimTest.h"

namespace vxtest {
namespace {

// CI's fixed seeds: two batches of 25 seeds at 20 steps.
constexpr uint32_t kConditionShards = 2, kConditionShardSeeds = 25;
constexpr int kConditionShardSteps = 20;

// The editor of u1's condition orders in its own window, rb2410 tradable and
// its book at the broker, the rules saved to the test's store.
class ConditionScheduleFixture : public OrderUISimTest {
protected:
    void SetUp() override {
        OrderUISimTest::SetUp();
        emptyConditionRules();
        a = ready(2, "u1");
        makeTradable();
        attachStore();
        front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 5}}, 3800, 3200);
        settings(R"({"t7":false})");
        wnd = std::make_unique<EditorWnd>(L"condition", 0u, nullptr);
        wnd->show(nullptr, RECT{0, 0, DlgCondition::kWidth, DlgCondition::kHeight}, 0);
    }
    void TearDown() override {
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        for (const ConditionRuleRef& r : ConditionRules::getInstance().getRules())
            if (r->getState() == ConditionRule::kRunning) r->pause(3);
        emptyConditionRules();
        a->stop();
        EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
        a->clearOrders();
        a.reset();
        OrderUISimTest::TearDown();
    }
    ConditionSchedule::World world(ConditionSchedule::Slip slip) {
        return {front,
                *hp,
                *wnd,
                [this] {
                    return std::make_unique<DlgCondition>(SelAccGroupKey(SelAccGroupKeyView::kAccount, a->getID()),
                                                          key("rb2410"), '1', 2, 0.0, CmbPriceBase::kCounter);
                },
                [](double last) { pushLastPrice(key("rb2410"), last); },
                [this](bool confirm) { settings(confirm ? R"({"t7":true})" : R"({"t7":false})"); },
                [this](double price) {
                    if (auto node = startLimitOrder(SelAccGroup(a), "rb2410", '0', '0', 1, price))
                        roots.push_back(node);
                },
                slip};
    }

    std::shared_ptr<Account> a;
    std::unique_ptr<EditorWnd> wnd;
};

class ConditionScheduleTest : public ConditionScheduleFixture, public ::testing::WithParamInterface<SeedRun> {};

// Each rule the editor registers is one the trader confirmed as the editor
// showed it, none twice, each fires once its trigger held, and the broker
// holds no more than the fired rules sent.
TEST_P(ConditionScheduleTest, ConditionEditor) {
    // One schedule for the batch: the rules of its earlier seeds stay armed.
    ConditionSchedule schedule(world(ConditionSchedule::Slip::None));
    runSeeds(GetParam(), "VX_CONDITION_SCHEDULE", "Seeds/ConditionScheduleTest.*", kConditionShardSteps,
             [&](uint32_t seed, int steps) { return schedule.run(seed, steps); });
    std::cout << schedule.summary() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConditionScheduleTest,
                         ::testing::ValuesIn(seedRuns("VX_CONDITION_SCHEDULE", kConditionShards, kConditionShardSeeds)),
                         seedRunName);

// Each check against the slip planted for it: the recorder a lot off, a
// refusal's box unrecorded, the pushed last prices recorded ten points off,
// an order of u1 sent behind the editor.
TEST_F(ConditionScheduleFixture, EachCheckCatchesItsSlip) {
    const struct {
        ConditionSchedule::Slip slip;
        const char* caught;
    } cases[] = {
        {ConditionSchedule::Slip::RecorderOffByALot, "is no rule the trader confirmed as the panel showed it"},
        {ConditionSchedule::Slip::BoxLost, "refused without a message"},
        {ConditionSchedule::Slip::LastOffByTen, "its trigger"},
        {ConditionSchedule::Slip::SentBehind, "the fired rules sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caught);
        std::string broken;
        {
            ConditionSchedule schedule(world(c.slip));
            for (uint32_t seed = 1; seed <= 20 && broken.empty(); ++seed) broken = schedule.run(seed, 40);
            if (broken.empty()) std::cout << schedule.summary() << std::endl;
        }
        EXPECT_NE(broken.find(c.caught), std::string::npos) << broken;
        std::cout << "slip caught: " << broken.substr(0, broken.find('\n')) << std::endl;
        // The next slip's schedule meets no rule of this one.
        for (const ConditionRuleRef& r : ConditionRules::getInstance().getRules())
            if (r->getState() == ConditionRule::kRunning) r->pause(3);
        emptyConditionRules();
    }
}

}  // namespace
}  // namespace vxtest
