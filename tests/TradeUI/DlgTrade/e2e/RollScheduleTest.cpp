// The order panels' schedule over the month-roll panel: batches of short
// fixed seeds on one logged-in account, and a fresh seed; every seed is
// printed, and one replays with VX_ROLL_SCHEDULE_SEED (VX_ROLL_SCHEDULE_STEPS
// sets the steps a seed, VX_ROLL_SCHEDULE_SEEDS how many fresh seeds). Each
// check is shown once to catch the slip the test plants for it.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Account/e2e/LimitOrder.h"
#include "RollSchedule.h"
#include "ScheduleSeeds.h"

namespace vxtest {
namespace {

// CI's fixed seeds: two batches of 25 seeds at 20 steps.
constexpr uint32_t kRollShards = 2, kRollShardSeeds = 25;
constexpr int kRollShardSteps = 20;

// The month-roll panel on u1 in its own window; u2 another trader who buys
// the new months' asks.
class RollScheduleFixture : public TransMonthSimFixture {
protected:
    void SetUp() override {
        TransMonthSimFixture::SetUp();
        addInvestor("u2");
        // Enough of both old months for a batch of seeds to keep rolling.
        auto u1 = *front.broker().account("9999", "u1");
        hold(u1, {"m2409", "DCE", THOST_FTDC_D_Buy, 20, 3100, "      15"});
        hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 20, 3400, "      16"});
        front.broker().addAccount(u1);
        open();
        wnd = std::make_unique<VXWnd>(L"roll", 0u, frame.get());
        wnd->show(nullptr, RECT{0, 0, 900, 380}, 0);
        m_handed = deliveries().size();
    }
    void TearDown() override {
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        TransMonthSimFixture::TearDown();
    }
    RollSchedule::World world(RollSchedule::Slip slip) {
        KeepingForm& sub = frame->subPanel();
        return {front,
                *hp,
                *frame,
                sub,
                *wnd,
                [this, &sub](const char* code) {
                    if (!choosePosition(sub, code)) return false;
                    if (sub.destGroup().code.dropList().getRowCount() > 0) sub.destGroup().code.selectRow(0);
                    return true;
                },
                [this] {
                    const std::vector<MsgDelivery> all = deliveries();
                    for (; m_handed < all.size(); ++m_handed)
                        frame->onUserWndMsg(all[m_handed].id, all[m_handed].payload.get());
                },
                [this](const char* code, int volume) {
                    // Good for the moment only: what does not trade at once is gone.
                    auto o = foreignOrder("u2", '0', 3800, volume, 0, code);
                    fmt::format_to_n(o.OrderRef, sizeof o.OrderRef - 1, "{}", ++m_foreignRef);
                    o.TimeCondition = '1';
                    front.insertForeignOrder("9999", "u2", 5, o);
                },
                [this](const char* code, int volume) {
                    if (auto node = startLimitOrder(SelAccGroup(account), code, '0', '0', volume, 2700))
                        roots.push_back(node);
                },
                [](int move) {
                    pushBook("m2409", 3000 + move, 3010 + move);
                    pushBook("m2501", 2940 + move, 2950 + move);
                    pushBook("rb2410", 3498 + move, 3500 + move);
                    pushBook("rb2411", 3440 + move, 3450 + move);
                },
                slip};
    }

    std::unique_ptr<VXWnd> wnd;

private:
    size_t m_handed = 0;
    int m_foreignRef = 700000;
};

class RollScheduleTest : public RollScheduleFixture, public ::testing::WithParamInterface<SeedRun> {};

// Each roll the form starts is one the trader confirmed as the panel showed
// it, none twice, and no new month opens more than its old month closed.
TEST_P(RollScheduleTest, MonthRollPanel) {
    // One schedule for the batch: its bound counts every roll the batch confirmed.
    RollSchedule schedule(world(RollSchedule::Slip::None));
    runSeeds(GetParam(), "VX_ROLL_SCHEDULE", "Seeds/RollScheduleTest.*", kRollShardSteps,
             [&](uint32_t seed, int steps) { return schedule.run(seed, steps); });
    std::cout << schedule.summary() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RollScheduleTest,
                         ::testing::ValuesIn(seedRuns("VX_ROLL_SCHEDULE", kRollShards, kRollShardSeeds)), seedRunName);

// Each check against the slip planted for it: the recorder a lot off, a lot
// of the new month opened behind the panel.
TEST_F(RollScheduleFixture, EachCheckCatchesItsSlip) {
    const struct {
        RollSchedule::Slip slip;
        const char* caught;
    } cases[] = {
        {RollSchedule::Slip::RecorderOffByALot, "is no roll the trader confirmed as the panel showed it"},
        {RollSchedule::Slip::OpenBehind, "more than the rolled months' accepted closes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caught);
        RollSchedule schedule(world(c.slip));
        std::string broken;
        for (uint32_t seed = 1; seed <= 20 && broken.empty(); ++seed) broken = schedule.run(seed, 40);
        EXPECT_NE(broken.find(c.caught), std::string::npos) << broken;
        std::cout << "slip caught: " << broken.substr(0, broken.find('\n')) << std::endl;
    }
}

}  // namespace
}  // namespace vxtest
