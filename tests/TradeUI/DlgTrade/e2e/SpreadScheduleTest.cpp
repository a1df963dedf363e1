// The order panels' schedule over the spread panel: batches of short fixed
// seeds on one pair of logged-in leg accounts, and fresh seeds; every seed is
// printed, and one replays with VX_SPREAD_SCHEDULE_SEED (VX_SPREAD_SCHEDULE_STEPS
// sets the steps a seed, VX_SPREAD_SCHEDULE_SEEDS how many fresh seeds). Each
// check is shown once to catch the slip the test plants for it.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Account/e2e/ArbOrderSupport.h"
#include "Account/e2e/ArbSimFixture.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "ScheduleSeeds.h"
#include "SpreadSchedule.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "tests/TradeUI/DlgTrade/e2e/HeadlessPanelSim.h"

namespace vxtest {
namespace {

using ordertest::ArbFrame;

// CI's fixed seeds: two batches of 25 seeds at 20 steps.
constexpr uint32_t kSpreadShards = 2, kSpreadShardSeeds = 25;
constexpr int kSpreadShardSteps = 20;

// u1 trades leg A (m2409), u2 leg B (m2501) of the spread A − B at ratios 1:2,
// both legs quoted near 3010 and 3000 and their variety trading; the spread
// panel over the spread in its own window.
class SpreadScheduleFixture : public HeadlessPanelSim<ArbSimTest> {
protected:
    void SetUp() override {
        HeadlessPanelSim::SetUp();
        TradeQuotes::useQuotation();
        settings(R"({"t16":false})");
        a = logIn(2, "u1");
        b = logIn(3, "u2");
        quote(3010, 3000);
        front.pushInstrumentStatus("DCE", "m", '2');
        ASSERT_TRUE(eventually([&] {
            auto known = CTPTradeStatusesGlobal::getInstance().getVarietyStatus(key("m"));
            return known && known->status == '2';
        }));
        arb = arbtest::registerSpread(L"豆粕跨期", {{key("m2409"), a->getAccountID(), 1}, {key("m2501"), b->getAccountID(), 2}},
                                      L"A-B");
        arb->priceTick = 1;  // the range moves the price by whole points
        frame = std::make_unique<ArbFrame>();
        frame->setRect({0, 0, 900, 380});
        frame->setGroupSelAccGroup(SelAccGroup(a));
        choose(false);
        wnd = std::make_unique<VXWnd>(L"spread", 0u, frame.get());
        wnd->show(nullptr, RECT{0, 0, 900, 380}, 0);
        m_handed = deliveries().size();
    }
    void TearDown() override {
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        if (frame) {
            logOut(*frame, a);
            logOut(*frame, b);
        }
        frame.reset();
        a.reset();
        b.reset();
        TradeQuotes::setLookup(nullptr);
        HeadlessPanelSim::TearDown();
    }
    static void quote(double legA, double legB) {
        pushLegQuote("m2409", legA - 1, legA + 1);
        pushLegQuote("m2501", legB - 1, legB + 1);
    }
    // The panel over the spread, or over its first spread position when there is one.
    void choose(bool position) {
        SelItemKey item;
        if (position) {
            std::shared_lock lock(ArbPositions::getInstance().details().lock());
            const ArbPosInfos& list = ArbPositions::getInstance().details().getPosInfosUnsafe();
            if (list.size() > 0) item.setArbPosKey(*list[0]);
        }
        if (item.kind == SelItemKey::KindArbPos) {
            // A position double-clicked: the form turns to closing it.
            frame->setSelItemKey(item);
            frame->onUserWndMsg(kMsgPositionDbClick, nullptr);
            return;
        }
        // The spread chosen again: the form opens again, as after a row of the quote list.
        item.kind = SelItemKey::KindCode;
        item.code = arb->getCodeKey();
        frame->onPreUserWndMsg(kMsgSelItemAgain, nullptr);
        frame->setSelItemKey(item);
    }
    SpreadSchedule::World world(SpreadSchedule::Slip slip) {
        return {front,
                *hp,
                *frame,
                frame->subPanel(),
                frame->quoteBox(),
                *wnd,
                {{"m2409", "u1", 1}, {"m2501", "u2", 2}},
                [this](bool confirm) { settings(fmt::format(R"({{"t16":{}}})", confirm).c_str()); },
                [](double legA, double legB) { quote(legA, legB); },
                [this] { frame->onUserWndMsg(kMsgQuotesUpdated, nullptr); },
                [this] {
                    const std::vector<MsgDelivery> all = deliveries();
                    for (; m_handed < all.size(); ++m_handed)
                        frame->onUserWndMsg(all[m_handed].id, all[m_handed].payload.get());
                },
                [this](size_t leg, char direction, double price, int volume) {
                    // Good for the moment only: what does not trade at once is gone.
                    auto o = foreignOrder("u3", direction, price, volume, 0, leg == 0 ? "m2409" : "m2501");
                    fmt::format_to_n(o.OrderRef, sizeof o.OrderRef - 1, "{}", ++m_foreignRef);
                    o.TimeCondition = '1';
                    front.insertForeignOrder("9999", "u3", 7, o);
                },
                [this](bool position) { choose(position); },
                [this](char direction, int volume) {
                    if (auto node = startLimitOrder(SelAccGroup(b), "m2501", direction, '0', volume,
                                                    direction == '0' ? 3100 : 2900))
                        roots.push_back(node);
                },
                slip};
    }

    std::shared_ptr<Account> a, b;
    std::shared_ptr<ArbCodeInfo> arb;
    std::unique_ptr<ArbFrame> frame;
    std::unique_ptr<VXWnd> wnd;

private:
    size_t m_handed = 0;
    int m_foreignRef = 800000;
};

class SpreadScheduleTest : public SpreadScheduleFixture, public ::testing::WithParamInterface<SeedRun> {};

// Each spread order the form starts is one the trader confirmed as the panel
// showed it, none twice, and no leg over-fills.
TEST_P(SpreadScheduleTest, SpreadPanel) {
    // One schedule for the batch: the legs' bound counts every spread the
    // batch confirmed, as the legs at the broker count every order it sent.
    SpreadSchedule schedule(world(SpreadSchedule::Slip::None));
    runSeeds(GetParam(), "VX_SPREAD_SCHEDULE", "Seeds/SpreadScheduleTest.*", kSpreadShardSteps,
             [&](uint32_t seed, int steps) { return schedule.run(seed, steps); });
    std::cout << schedule.summary() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SpreadScheduleTest,
                         ::testing::ValuesIn(seedRuns("VX_SPREAD_SCHEDULE", kSpreadShards, kSpreadShardSeeds)),
                         seedRunName);

// Seeds a long run failed on: "缺腿补仓" sent the lot of a leg whose spread
// order's own leg order still rested, and the leg held two where one was due.
TEST_F(SpreadScheduleFixture, SeedsALongRunFoundPassWhole) {
    for (const auto& [seed, steps] : {std::pair<uint32_t, int>{721988290, 12}}) {
        SCOPED_TRACE(seed);
        SpreadSchedule schedule(world(SpreadSchedule::Slip::None));
        const std::string broken = schedule.run(seed, steps);
        EXPECT_TRUE(broken.empty()) << broken;
    }
}

// Each check against the slip planted for it: the recorder a lot off, one
// more lot of leg B sent behind the panel.
TEST_F(SpreadScheduleFixture, EachCheckCatchesItsSlip) {
    const struct {
        SpreadSchedule::Slip slip;
        const char* caught;
    } cases[] = {
        {SpreadSchedule::Slip::RecorderOffByALot, "is no order the trader confirmed as the panel showed it"},
        {SpreadSchedule::Slip::LegSentBehind, "over-fills"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caught);
        SpreadSchedule schedule(world(c.slip));
        std::string broken;
        for (uint32_t seed = 1; seed <= 20 && broken.empty(); ++seed) broken = schedule.run(seed, 40);
        EXPECT_NE(broken.find(c.caught), std::string::npos) << broken;
        std::cout << "slip caught: " << broken.substr(0, broken.find('\n')) << std::endl;
    }
}

}  // namespace
}  // namespace vxtest
