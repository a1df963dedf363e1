// A trailing stop across a kill: the first process fills a buy with stops,
// the market trails its stop-loss up, and once the move is in "local.db"
// (the early save: the write-behind is an hour away) the process dies by
// SIGKILL. The second loads the watcher unstarted with the moved stop, arms
// it at the start of the strategies, and the first quote under the moved
// line closes the position once. The account runs in child processes; the
// simulated broker stays in this test.

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "Account/TradableCodes.h"
#include "AccountSim/ChildTradeWorld.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "support/ChildProcess.h"

namespace vxtest {
namespace {

// ---- the children's side ----

// Set before the store is opened: only the early saves write.
struct HourlyWriteBehind {
    HourlyWriteBehind() { TimingProfile::getInstance().localDataSavePeriod = ms(3600000); }
};

class ChildWatcher : private HourlyWriteBehind, public ChildTradeWorld {
public:
    ChildWatcher() {
        account = std::make_shared<Account>(2, "u1", "secret", "", "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(account, nullptr);
        TradeQuotes::setLookup([this](const CodeKey&) {
            std::lock_guard lock(m_latestLock);
            return m_latest;
        });
    }
    ~ChildWatcher() { TradeQuotes::setLookup(nullptr); }

    // Logged in with the positions generated, rb2410 tradable as in the
    // program: the parent's front pushes the product's status once the child
    // reports "logged".
    bool loginReady() {
        account->login();
        if (!eventually([&] { return account->isLogined() && rb().getCodeInfo() != nullptr; }, ms(20000)))
            return false;
        if (!eventually([&] { return account->positionSuit().isGenerated(); }, ms(20000))) return false;
        if (!eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }, ms(20000)))
            return false;
        tradable.setUpMarket();
        tradable.addQuoteSide(rb());
        child::report("logged");
        const CodeKey product = CodeInfos::getInstance().getOrNewTradeCodeKey("rb");
        return eventually(
            [&] { return CTPTradeStatusesGlobal::getInstance().getVarietyStatus(product) != nullptr; }, ms(20000));
    }
    static CodeKey rb() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }
    static PosKey longRb() { return PosKey(rb(), DirectionType::Buy, HedgeType::Speculation); }
    StopProfitLossRef watcher() const { return account->stopProfitLosses().getSPL(longRb()); }
    // A snapshot with a new trade and a book a tick either side of `last`.
    void push(double last, double volume) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = rb();
        q->tradingDay = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
        q->volume = volume;
        q->lastPrice = last;
        q->upperLimitPrice = 3800;
        q->lowerLimitPrice = 3200;
        q->askBid[0] = {4, 4, last - 1, last + 1};
        {
            std::lock_guard lock(m_latestLock);
            m_latest = q;
        }
        VXQuotation::getInstance().onPushedQuote(q);
    }
    static double lossOf(const StopProfitLoss& spl) {
        const auto entries = spl.getEntries();
        std::shared_lock lock(spl.lock());
        return entries.size() == 1 ? entries[0]->loss.price : 0;
    }
    [[noreturn]] void end() {
        account->stopProfitLosses().clearAll(AccStopProfitLosses::kLogTypeUserAdd);
        account->clearOrders();
        account->stop();
        exitQuietly();
    }

    std::shared_ptr<Account> account;
    TradableCodes tradable;

private:
    std::mutex m_latestLock;
    QuoteDataPtr m_latest;
};

// First process: 5 lots bought at 3600 with stops 20 ticks away trailing by
// 5; highs of 3605 and 3612 move the stop from 3580 to 3590. Killed once the
// store holds the moved stop.
TEST(StopProfitLossRestartChild, TrailsAndIsKilled) {
    CHILD_ONLY();
    ChildWatcher c;
    ASSERT_TRUE(c.loginReady());
    InsertOrderInfoEx r(ChildWatcher::rb(), SelAccGroup(c.account));
    r.direction = '0';
    r.offsetFlag = '0';
    r.price = 3600;
    r.volume = 5;
    r.priceType = PriceType::Limit;
    r.setSPLInfo(20, PriceType::Counter, 20, 5, PriceType::Counter);
    auto root = TradeOrders::startOrder(r, 3306);
    ASSERT_TRUE(root);
    StopProfitLossRef spl;
    ASSERT_TRUE(eventually([&] {
        spl = c.watcher();
        if (!spl) return false;
        std::shared_lock lock(spl->lock());
        return spl->getVolumeUnsafe() == 5;
    }));
    double volume = 1000;
    for (const double last : {3600.0, 3605.0, 3612.0}) c.push(last, ++volume);
    ASSERT_EQ(ChildWatcher::lossOf(*spl), 3590);
    const AccKey acc(static_cast<int32_t>(c.account->getID()));
    ASSERT_TRUE(eventually([&] {
        const auto stored = c.store->loadSPLs(
            acc.getAccountID(), [&](const JDoc& doc) { return StopProfitLoss::fromStored(acc, doc.root()); });
        return stored.size() == 1 && stored[0] && ChildWatcher::lossOf(*stored[0]) == 3590;
    }));
    // The read shares the store's connection, which sees a batch's rows
    // before its commit: a save cycle waits for the batch in flight to end.
    c.store->saveAll();
    child::report("moved");
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// Second process: the watcher read back from the store, listed unstarted
// with the moved stop; the start arms it, and 3589 closes the 5 lots.
TEST(StopProfitLossRestartChild, ComesBackWithTheMovedStop) {
    CHILD_ONLY();
    ChildWatcher c;
    ASSERT_TRUE(c.loginReady());
    ASSERT_TRUE(AccountMgr::getInstance().loadSPLs());
    const StopProfitLossRef spl = c.watcher();
    ASSERT_TRUE(spl);
    child::report(fmt::format("restored {} {} {}", spl->entryCount(), ChildWatcher::lossOf(*spl), spl->isRunning()));
    // The fit at the end of the start-up queries finds the 5 lots still held.
    c.account->stopProfitLosses().shrinkAll();
    AccountMgr::getInstance().startSPLs();
    ASSERT_TRUE(spl->isRunning());
    c.push(3595, 2000);
    c.push(3589, 2001);
    ASSERT_TRUE(eventually([&] { return c.account->stopProfitLosses().size() == 0; }));
    child::report("fired");
    c.end();
}

class StopProfitLossRestartTest : public AccountSimFixture {};

TEST_F(StopProfitLossRestartTest, AKillRightAfterATrailingMoveKeepsTheMovedStop) {
    front.broker().setBook("rb2410", {{3598, 10}}, {{3600, 5}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("StopProfitLossRestartChild.TrailsAndIsKilled", env);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitFor("logged", std::chrono::seconds(60))) << first.output();
    front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
    ASSERT_TRUE(first.waitFor("moved", std::chrono::seconds(60))) << first.output();
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    ChildProcess second("StopProfitLossRestartChild.ComesBackWithTheMovedStop", env);
    ASSERT_TRUE(second.waitFor("logged", std::chrono::seconds(60))) << second.output();
    front.pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    EXPECT_EQ(*restored, "restored 1 3590 false") << "back with the moved stop, not yet started";
    ASSERT_TRUE(second.waitFor("fired", std::chrono::seconds(60))) << second.output();
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();

    std::vector<CTP_677::CThostFtdcOrderField> closes;
    for (const auto& o : front.broker().orders())
        if (o.CombOffsetFlag[0] != THOST_FTDC_OF_Open) closes.push_back(o);
    ASSERT_EQ(closes.size(), 1u) << "one close, and none from the killed process";
    EXPECT_EQ(closes[0].Direction, THOST_FTDC_D_Sell);
    EXPECT_EQ(closes[0].VolumeTotalOriginal, 5);
}

}  // namespace
}  // namespace vxtest
