// The safety schedule over account roots, some carrying rules, chases and stop
// parameters, some closing a position, and again with condition orders among
// them, with the market moving the stop watchers, with month rolls, and
// with spread orders, on fixed seeds and on fresh ones drawn every run (each
// printed with the command that replays it). VX_SCHEDULE_SEED replays one
// seed; VX_SCHEDULE_RUNS sets how many fresh seeds follow the fixed ones;
// VX_SCHEDULE_STEPS sets the steps of a run. scripts/safety-long.sh runs
// hundreds of fresh seeds at 240 steps.

#include <cstdlib>
#include <iostream>
#include <random>

#include "Account/e2e/SimHoldings.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Order/e2e/SafetySchedule.h"

namespace vxtest {
namespace {

// Fresh seeds of a run without VX_SCHEDULE_RUNS: each world and fresh seed is
// a test of 3 to 4 s at 60 steps in the sanitized build (up to 10 s on a
// loaded machine), so the 18 add about a minute, spread over parallel tests.
constexpr uint32_t kFreshSeeds = 3;

// A fresh seed is drawn when its test runs: the test list stays the same
// between listing and running, the seed is the test's output. Its parameter
// is -1, -2, ..., so that each fresh test has a name of its own in ctest.
// Fixed seeds, then the fresh ones; or the one of VX_SCHEDULE_SEED.
std::vector<int64_t> scheduleSeeds() {
    if (const char* one = std::getenv("VX_SCHEDULE_SEED"))
        return {static_cast<int64_t>(std::strtoul(one, nullptr, 10))};
    std::vector<int64_t> out{1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t fresh = kFreshSeeds;
    if (const char* runs = std::getenv("VX_SCHEDULE_RUNS")) fresh = static_cast<uint32_t>(std::strtoul(runs, nullptr, 10));
    for (uint32_t i = 1; i <= fresh; ++i) out.push_back(-static_cast<int64_t>(i));
    return out;
}
uint32_t freshSeed() {
    // Above the fixed seeds.
    std::random_device device;
    return 1000 + std::uniform_int_distribution<uint32_t>(0, 999999999)(device);
}

// Steps a run: 60, or VX_SCHEDULE_STEPS.
int scheduleSteps() {
    if (const char* steps = std::getenv("VX_SCHEDULE_STEPS")) return static_cast<int>(std::strtol(steps, nullptr, 10));
    return 60;
}

// The command that runs this test's world again on the seed, from the build folder.
std::string replayCommand(uint32_t seed, int steps) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string world = test ? test->name() : "*";
    world = world.substr(0, world.find('/'));
    return fmt::format("cd tests/Trade/VXTrade && VX_SCHEDULE_SEED={} VX_SCHEDULE_STEPS={} TZ=Asia/Shanghai "
                       "./test_VXTradeAccountSim --gtest_filter='Seeds/SafetyScheduleTest.{}/*'",
                       seed, steps, world);
}

// One seed a run, each on a fresh broker and account.
class SafetyScheduleTest : public OrdersSimTest, public ::testing::WithParamInterface<int64_t> {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        auto& t = TimingProfile::getInstance();
        // Time-outs fire inside the schedule's late answers.
        t.finalOrderTimeout = ms(100);
        t.finalCancelTimeout = ms(100);
        front.broker().setBook("rb2410", {{3495, 3}}, {{3505, 3}}, 3800, 3200);
        // A position the schedule's closes work on, apart from the stop watchers of rb2410.
        front.broker().setBook("m2409", {{3095, 3}}, {{3105, 3}}, 3400, 2800);
        auto u1 = *front.broker().account("9999", "u1");
        hold(u1, {"m2409", "DCE", THOST_FTDC_D_Buy, 20, 3100, "      31"});
        front.broker().addAccount(u1);
    }

    // One run of the schedule on the seed; with strategies, reverse orders
    // and grids join the roots; with conditions, condition orders of u1.
    void runSchedule(int64_t param, bool strategies, bool conditions, bool watchers = false,
                     bool groupRolls = false, bool spreads = false) {
        const uint32_t seed = param < 0 ? freshSeed() : static_cast<uint32_t>(param);
        const int steps = scheduleSteps();
        std::cout << "schedule seed " << seed << ", " << steps << " steps; replay from the build folder: "
                  << replayCommand(seed, steps)
                  << std::endl;
        if (spreads) addInvestor("u3");
        auto a = ready(2, "u1");
        const std::shared_ptr<Account> u3 = spreads ? ready(4, "u3") : nullptr;
        makeTradable();
        const auto place = [&](char direction, int volume, double price) { return start(a, direction, volume, price); };
        // An opening request of u1 started as order entry starts it; the root is
        // released by the fixture.
        const auto opening = [&](char direction, int volume) {
            InsertOrderInfoEx r(key("rb2410"), SelAccGroup(a));
            r.direction = direction;
            r.offsetFlag = '0';
            r.volume = volume;
            return r;
        };
        const auto placePriced = [&](char direction, int volume, PriceType type) {
            InsertOrderInfoEx r = opening(direction, volume);
            r.priceType = type;
            return startKept(r);
        };
        const auto placeWithRules = [&](char direction, int volume, double price, const RulePackage& rules,
                                        std::shared_ptr<const OrderSPLInfo> stops) {
            InsertOrderInfoEx r = opening(direction, volume);
            r.price = price;
            r.priceType = PriceType::Limit;
            r.rules = rules;
            r.splInfo = std::move(stops);
            return startKept(r);
        };
        const auto placeClose = [&](int volume, double price, const RulePackage& rules) {
            InsertOrderInfoEx r(key("m2409"), SelAccGroup(a));
            r.direction = '1';
            r.offsetFlag = '1';
            r.volume = volume;
            r.price = price;
            r.priceType = PriceType::Limit;
            r.rules = rules;
            return startKept(r);
        };
        // u1 and u4 in a group of multiples 1, kept by the test.
        std::shared_ptr<AccGroup> group;
        if (groupRolls) {
            group = std::make_shared<AccGroup>(AccountMgr::newAccID(), L"组", true);
            for (const auto& m : {a, ready(3, "u4")}) {
                m->setGroup(group);
                group->_addAcc(m);
            }
        }
        SafetySchedule schedule(
            {front, a, place, placePriced, placeWithRules, placeClose, strategies, conditions ? a->getID() : 0, watchers,
             group, u3},
            seed);
        const std::string broken = schedule.run(steps);
        EXPECT_TRUE(broken.empty()) << broken << "\nreplay from the build folder: " << replayCommand(seed, steps);
        // The trees the run reloaded are no roots of the fixture; month rolls
        // are not in the account's lists that its clearing releases.
        for (const auto& r : schedule.roots()) {
            std::unique_lock lock(r->rootLock());
            if (!r->isReleased()) r->release();
        }
        // The watchers' lines stay armed in the quote service: the next
        // test's account of the same id must not hear them.
        a->stopProfitLosses().clearAll(kLogUserStopProfitLoss);
        if (group) {
            group->groupOrders().clear();
            for (const auto& m : group->getAccs())
                if (m) m->setGroup(nullptr);
        }
    }
};

TEST_P(SafetyScheduleTest, AccountRootsKeepTheirPromisesUnderFaults) { runSchedule(GetParam(), false, false); }

// The same with reverse orders and grids among the roots; rb2410 is held
// from yesterday both ways, so that their closes find lots.
TEST_P(SafetyScheduleTest, StrategyRootsKeepTheirPromisesUnderFaults) {
    auto u1 = *front.broker().account("9999", "u1");
    hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 20, 3500, "      41"});
    hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Sell, 20, 3500, "      42"});
    front.broker().addAccount(u1);
    runSchedule(GetParam(), true, false);
}

// Condition orders armed among the roots: their triggers race the user's
// pauses, manual sends and deletions, the day switch and a restart.
TEST_P(SafetyScheduleTest, ConditionOrdersKeepTheirPromisesUnderFaults) {
    runSchedule(GetParam(), false, true);
}

// The market moves through the quote service: the lines of the roots with
// stop parameters trail and fire while the user stops, edits and clears the
// watchers, and the process dies with what the early saves wrote.
TEST_P(SafetyScheduleTest, StopWatchersKeepTheirPromisesUnderFaults) { runSchedule(GetParam(), false, false, true); }

// u1's m2409 lots roll into m2501 at once, close first, on the spread and
// as swap orders among the roots, the spread moving through the quote
// service; group orders of u1 and u2 meet dropped links and refusals.
TEST_P(SafetyScheduleTest, GroupOrdersAndMonthRollsKeepTheirPromisesUnderFaults) {
    addInvestor("u3");  // crosses the group orders
    addInvestor("u4");  // u1's partner in the group
    runSchedule(GetParam(), false, false, false, true);
}
// Spread orders of u3 among the roots: their triggers race quotes and
// cancels, their priority fills race cancels, their legs meet rejections and
// dropped connections.
TEST_P(SafetyScheduleTest, SpreadOrdersKeepTheirPromisesUnderFaults) {
    runSchedule(GetParam(), false, false, false, false, true);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SafetyScheduleTest, ::testing::ValuesIn(scheduleSeeds()));

}  // namespace
}  // namespace vxtest
