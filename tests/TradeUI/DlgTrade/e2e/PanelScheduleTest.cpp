// The order panels' schedule on fixed seeds and on fresh ones drawn every run,
// each printed with the command that replays it. VX_PANEL_SCHEDULE_SEED
// replays one seed; VX_PANEL_SCHEDULE_SEEDS sets how many fresh seeds follow
// the fixed ones; VX_PANEL_SCHEDULE_STEPS sets the steps a seed.
// scripts/panel-schedule-long.sh runs many fresh seeds. Each check is shown
// once to catch the slip the test plants for it.

#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "OrderPanelSimFixture.h"
#include "PanelSchedule.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"

namespace vxtest {
namespace {

// Fixed seeds of every run, then this many fresh ones (VX_PANEL_SCHEDULE_SEEDS
// sets it). Each seed is a test of its own, on a fresh broker, account and
// panel: about a second at 40 steps in the sanitized build, and its program's
// start when ctest runs it alone.
constexpr int64_t kFixedSeeds = 8;
constexpr uint32_t kFreshSeeds = 2;

uint32_t envNumber(const char* name, uint32_t fallback) {
    const char* v = std::getenv(name);
    return v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : fallback;
}
// Fixed seeds, then the fresh ones; or the one of VX_PANEL_SCHEDULE_SEED. A
// fresh seed is drawn when its test runs, so that the test list stays the
// same between listing and running: its parameter is -1, -2, ...
std::vector<int64_t> scheduleSeeds() {
    if (std::getenv("VX_PANEL_SCHEDULE_SEED")) return {static_cast<int64_t>(envNumber("VX_PANEL_SCHEDULE_SEED", 0))};
    std::vector<int64_t> out;
    for (int64_t s = 1; s <= kFixedSeeds; ++s) out.push_back(s);
    const uint32_t fresh = envNumber("VX_PANEL_SCHEDULE_SEEDS", kFreshSeeds);
    for (uint32_t i = 1; i <= fresh; ++i) out.push_back(-static_cast<int64_t>(i));
    return out;
}
uint32_t freshSeed() {
    std::random_device device;
    return 1000 + std::uniform_int_distribution<uint32_t>(0, 999999999)(device);
}
std::string replayCommand(uint32_t seed, int steps) {
    return fmt::format("cd tests/TradeUIDlgTrade && VX_PANEL_SCHEDULE_SEED={} VX_PANEL_SCHEDULE_STEPS={} "
                       "TZ=Asia/Shanghai FONTCONFIG_FILE=$PWD/../../../../cfg/fonts.conf "
                       "./test_TradeUIDlgTrade_e2e --gtest_filter='Seeds/PanelScheduleTest.*'",
                       seed, steps);
}

class PanelScheduleFixture : public OrderPanelSimFixture {
protected:
    // One schedule of `steps` steps on a new three-key panel of u1 in its own
    // window; the first broken promise, empty when all held.
    std::string runSchedule(const std::shared_ptr<Account>& a, uint32_t seed, int steps, PanelSchedule::Slip slip) {
        settings(R"({"t7":false,"t8":false})");
        moveBook(3500, false);
        DlgTradeThree frame;
        frame.setRect({0, 0, 900, 380});
        chooseRb2410(frame, a);
        VXWnd wnd(L"three", 0u, &frame);
        wnd.show(nullptr, RECT{0, 0, 900, 380}, 0);
        m_handed = deliveries().size();
        std::string broken;
        {
            PanelSchedule schedule(
                {front, *hp, frame, wnd,
                 [&](bool order, bool cancel) {
                     settings(fmt::format(R"({{"t7":{},"t8":{}}})", order, cancel).c_str());
                 },
                 [&](double mid, bool tell) {
                     moveBook(mid, false);
                     if (tell) frame.onUserWndMsg(4104, nullptr);
                 },
                 [&] {
                     const std::vector<MsgDelivery> all = deliveries();
                     for (; m_handed < all.size(); ++m_handed)
                         frame.onUserWndMsg(all[m_handed].id, all[m_handed].payload.get());
                 },
                 [&](char direction, int volume, double price) { start(a, direction, volume, price); },
                 [&] {
                     selCancelOrder(SelAccGroup(a), selLastRevocableOrder(SelAccGroup(a), key("rb2410")),
                                    DlgSubTradeThree::kLogCancelLatest);
                 },
                 slip},
                seed);
            broken = schedule.run(steps);
            std::cout << schedule.summary() << std::endl;
        }
        wnd.destroyWnd();
        frame.setGroupSelAccGroup(SelAccGroup());
        return broken;
    }
    // Five levels each side around `mid` in the panel's quote.
    void moveBook(double mid, bool) {
        for (int i = 0; i < 5; ++i) quote->askBid[i] = {1 + i, 2 + i, mid - 1 - i, mid + i};
        quote->lastPrice = mid;
    }

private:
    size_t m_handed = 0;
};

class PanelScheduleTest : public PanelScheduleFixture, public ::testing::WithParamInterface<int64_t> {};

TEST_P(PanelScheduleTest, EveryOrderIsOneTheTraderConfirmedAsShown) {
    const uint32_t seed = GetParam() < 0 ? freshSeed() : static_cast<uint32_t>(GetParam());
    const int steps = static_cast<int>(envNumber("VX_PANEL_SCHEDULE_STEPS", 40));
    std::cout << "panel schedule seed " << seed << ", " << steps
              << " steps; replay from the build folder: " << replayCommand(seed, steps) << std::endl;
    auto a = ready(2, "u1");
    makeTradable();
    const std::string broken = runSchedule(a, seed, steps, PanelSchedule::Slip::None);
    EXPECT_TRUE(broken.empty()) << broken << "\nreplay from the build folder: " << replayCommand(seed, steps);
    a->stop();
    EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
    a->clearOrders();
}

INSTANTIATE_TEST_SUITE_P(Seeds, PanelScheduleTest, ::testing::ValuesIn(scheduleSeeds()),
                         [](const ::testing::TestParamInfo<int64_t>& info) {
                             return info.param < 0 ? "fresh" + std::to_string(-info.param)
                                                   : "seed" + std::to_string(info.param);
                         });

// Each check against the slip planted for it: the recorder a tick off, an
// order sent a second time behind the panel, a resting order cancelled
// behind it. The first seed that brings the slip about fails with the check's
// words.
TEST_F(PanelScheduleFixture, EachCheckCatchesItsSlip) {
    auto a = ready(2, "u1");
    makeTradable();
    const struct {
        PanelSchedule::Slip slip;
        const char* caught;
    } cases[] = {
        {PanelSchedule::Slip::RecorderOffByATick, "is no order the trader confirmed as the panel showed it"},
        {PanelSchedule::Slip::SentTwice, "sent twice"},
        {PanelSchedule::Slip::CancelUnannounced, "cancelled unannounced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caught);
        std::string broken;
        uint32_t seed = 1;
        for (; seed <= 20 && broken.empty(); ++seed) broken = runSchedule(a, seed, 40, c.slip);
        EXPECT_NE(broken.find(c.caught), std::string::npos) << broken;
        std::cout << "slip caught: " << broken.substr(0, broken.find('\n')) << std::endl;
        // The schedule's state is the broker's: what the slipped run left, the clean one finds.
        selCancelCodeOrders(SelAccGroup(a), key("rb2410"), DlgSubTradeThree::kLogCancelAll);
        EXPECT_TRUE(eventually([&] { return front.quiesce(); }));
    }
    a->stop();
    EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
    a->clearOrders();
}

}  // namespace
}  // namespace vxtest
