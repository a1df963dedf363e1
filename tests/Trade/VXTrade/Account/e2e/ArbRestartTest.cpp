// Spread detail positions and spread orders across a SIGKILL. Details: the
// first process builds three details through a spread order's routes,
// empties one, lets the write-behind cycle commit and is killed. The next process reloads the registry from
// "local.db" (exactly the rows not DELETED, newest first, the counter going
// on), logs the leg accounts in, and the broker's answer holding one lot of
// leg A fewer than claimed trims the oldest detail holding it while the
// account starts, before any spread order acts. Spread orders: a priority
// spread killed with nothing saved at either leg's send comes back from the
// journal and follows every fill of its priority leg once, also when the
// restart is killed in turn while it reconciles or at its follow-up.

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "Account/e2e/ArbSimFixture.h"
#include "Account/e2e/ChildTradeWorld.h"
#include "Trade/VXTrade/Order/ArbSmartOrderParts.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/TradeDates.h"
#include "support/ChildProcess.h"
#include "VXQuotation/VXQuotation.h"

namespace vxtest {
namespace {

// ---- the child's side ----

class ChildSpreads : public ChildTradeWorld {
public:
    ChildSpreads() {
        TradeDates::getInstance().startNewTradingDayUnsafe(20240612);
        a1 = std::make_shared<Account>(2, "u1", "secret", "", "模拟", false, 1.0, 1.0);
        a2 = std::make_shared<Account>(3, "u2", "secret", "", "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(a1, nullptr);
        AccountMgr::getInstance().addAcc(a2, nullptr);
        // The same spread in both processes: the first user spread's key.
        arb = arbtest::registerSpread(L"豆粕价差", {{key("m2409"), 2}, {key("m2501"), 3}}, L"A-B");
    }
    static CodeKey key(const char* code) { return CodeInfos::getInstance().getOrNewTradeCodeKey(code); }

    std::shared_ptr<ArbSmartOrder> order(char offset, DirectionType dir, int volume) {
        return arbtest::makeSpreadOrder(*arb, offset, dir, volume, {a1, a2});
    }
    // A leg fill as the broker reports it.
    void fill(ArbSmartOrder& o, uint32_t leg, int volume, const std::string& id) {
        CTP_677::CThostFtdcTradeField r{};
        const char posDir = o.getLegPosDirType_s(leg);
        std::strcpy(r.InstrumentID, leg ? "m2501" : "m2409");
        std::strcpy(r.ExchangeID, "DCE");
        std::strcpy(r.TradeID, id.c_str());
        std::strcpy(r.TradeDate, "20240612");
        std::strcpy(r.TradingDay, "20240612");
        std::strcpy(r.TradeTime, "09:30:00");
        r.OffsetFlag = o.isOpen() ? '0' : '1';
        r.Direction = o.isOpen() ? posDir : (posDir == '0' ? '1' : '0');
        r.HedgeFlag = '1';
        r.Volume = volume;
        r.Price = leg ? 3020 : 3000;
        TradedInfo t(leg ? 3 : 2, nullptr, r);
        ArbPositions::getInstance().details().onLegTraded_rs(o, *arbtest::legNode(leg), t);
    }
    std::string ids_of_registry() const {
        std::string out;
        const ArbDetailPositions& reg = ArbPositions::getInstance().details();
        for (size_t i = 0; i < reg.getDPosCount(); ++i) {
            const ArbDPosInfoRef d = reg.getDPosInfoByIndex(i);
            out += (out.empty() ? "" : ",") + std::to_string(d->getID()) + ":" +
                   std::to_string(d->getLegInfo(0)->getVolume()) + "/" + std::to_string(d->getLegInfo(1)->getVolume());
        }
        return out;
    }

    std::shared_ptr<Account> a1, a2;
    std::shared_ptr<ArbCodeInfo> arb;
};

TEST(ArbRestartChild, BuildsThreeDetailsEmptiesOneAndIsKilled) {
    CHILD_ONLY();
    ChildSpreads c;
    LocalIds::ArbDPosID.store(0);
    int trade = 0;
    for (int n : {2, 2, 1}) {
        auto o = c.order('0', DirectionType::Buy, n);
        o->setEnd(true);
        c.fill(*o, 0, n, std::to_string(++trade));
        c.fill(*o, 1, n, std::to_string(++trade));
    }
    // Closes take the oldest detail first: 2 lots of each leg empty id 1.
    auto closing = c.order('1', DirectionType::Sell, 2);
    c.fill(*closing, 0, 2, std::to_string(++trade));
    c.fill(*closing, 1, 2, std::to_string(++trade));
    c.store->saveAll();
    child::report("saved " + c.ids_of_registry() + " " + std::to_string(LocalIds::ArbDPosID.load()));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

TEST(ArbRestartChild, ReloadsAndTrimsAtTheAccountsStart) {
    CHILD_ONLY();
    ChildSpreads c;
    LocalIds::ArbDPosID.store(0);
    // As the program does: after the catalogue, before the stored orders and
    // before the accounts log in.
    ArbPositions::getInstance().details().load(*c.store);
    child::report("loaded " + c.ids_of_registry() + " " + std::to_string(LocalIds::ArbDPosID.load()));
    for (auto& a : {c.a1, c.a2}) {
        a->login();
        ASSERT_TRUE(eventually([&] { return a->positionSuit().isGenerated(); }, ms(20000)));
    }
    child::report("started " + c.ids_of_registry() + " " +
                  std::to_string(ArbPositions::getInstance().details().getDPosInfoByID(2)->getStatus()));
    for (auto& a : {c.a1, c.a2}) a->stop();
    AccountMgr::getInstance().attachStore(nullptr);
    AccountMgr::getInstance().clear();
    TradeAppBase::set(nullptr);
    std::fflush(nullptr);
    std::_Exit(0);
}

// Spread orders across a SIGKILL: the first process leaves a spread order
// waiting on its price and a priority spread whose leg A filled 3 of 5 (B
// followed with 3); the next process loads both (account 0 rows), logs the
// leg accounts in and resumes them after the login.
class ChildSpreadOrders : public ChildSpreads {
public:
    ChildSpreadOrders() { (void)VXQuotation::getInstance(); }
    // Logged in, start-up answered, the legs' instrument records in.
    bool logInAll() {
        for (auto& a : {a1, a2}) a->login();
        for (auto& a : {a1, a2})
            if (!eventually([&] { return a->positionSuit().isGenerated(); }, ms(20000))) return false;
        return eventually([&] { return key("m2409").getCodeInfo() && key("m2501").getCodeInfo(); }, ms(20000));
    }
    static void quotes() {
        pushLegQuote("m2409", 3000, 3001);
        pushLegQuote("m2501", 2951, 2952);  // the spread's ask: 50
    }
    // The volume leg B's follow-ups of the priority spread ordered, once each
    // is known at the broker by its key; -1 before.
    static int32_t placedFollowUps(const ArbSmartOrder& priority) {
        std::shared_lock lock(priority.rootLock());
        const auto* part = dynamic_cast<const ArbSmartOrderPart*>(priority.getChild().get());
        const auto* leg = part ? dynamic_cast<const ArbLegSmartOrder*>(part->getOrders().at(1).get()) : nullptr;
        const auto followUps = leg ? std::dynamic_pointer_cast<ArbLegSmartOrdersPriority>(leg->getChild()) : nullptr;
        if (!followUps) return -1;
        for (const SmartOrderRef& one : followUps->getOrders().orders()) {
            const auto* carrier = dynamic_cast<const OneChildSmartOrderEx*>(one.get());
            const auto final = carrier ? std::dynamic_pointer_cast<FinalOrderBase>(carrier->getChild()) : nullptr;
            if (!final || final->getOrderKey() == 0) return -1;
        }
        return followUps->getOrderedVolume();
    }
    [[noreturn]] void end() {
        for (auto& a : {a1, a2}) a->stop();
        AccountMgr::getInstance().attachStore(nullptr);
        AccountMgr::getInstance().clear();
        TradeAppBase::set(nullptr);
        std::fflush(nullptr);
        std::_Exit(0);
    }
};

TEST(ArbRestartChild, LeavesAWaitingAndAHalfFilledPrioritySpreadAndIsKilled) {
    CHILD_ONLY();
    ChildSpreadOrders c;
    ASSERT_TRUE(c.logInAll());
    ChildSpreadOrders::quotes();
    const auto waiting = startSpreadOrder(*c.arb, '0', 1, 40);
    ASSERT_TRUE(waiting);
    ASSERT_NE(waiting->getTriggerID(), 0);
    const auto priority = startSpreadOrder(*c.arb, '0', 5, 50, 1);
    ASSERT_TRUE(priority);
    ASSERT_TRUE(eventually([&] { return priority->getLegOrderedVolume(0) == 5; }, ms(20000)));
    child::report("placed");
    ASSERT_TRUE(eventually([&] { return priority->getLegOrderedVolume(1) == 3; }, ms(20000)));
    c.store->saveAll();
    child::report("saved " + std::to_string(waiting->getID()) + " " + std::to_string(priority->getID()) + " " +
                  std::to_string(priority->getLegTradedVolume(0)) + "/" + std::to_string(priority->getLegTradedVolume(1)));
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

TEST(ArbRestartChild, ReloadsResumesAndFollowsTheRestOfTheFill) {
    CHILD_ONLY();
    ChildSpreadOrders c;
    // As the program does after the login account: details, stored orders,
    // then the resume once the leg accounts are up.
    ArbPositions::getInstance().details().load(*c.store);
    c.store->loadOrders();
    const auto orders = ArbPositions::getInstance().getOrders();
    ASSERT_EQ(orders.size(), 2u);
    const auto& waiting = orders[0];
    const auto& priority = orders[1];
    child::report("loaded " + std::to_string(waiting->getID()) + " " + std::to_string(priority->getID()) + " " +
                  std::to_string(priority->getLegTradedVolume(0)) + "/" + std::to_string(priority->getLegTradedVolume(1)) +
                  " waits " + std::to_string((waiting->getFlags() & SmartOrderBase::kWaitTrigger) != 0));
    ASSERT_TRUE(c.logInAll());
    ChildSpreadOrders::quotes();
    ArbPositions::getInstance().resumeOrders();
    // The replay of the day's reports counts no trade twice.
    child::report("resumed trigger " + std::to_string(waiting->getTriggerID() != 0) + " " +
                  std::to_string(priority->getLegTradedVolume(0)) + "/" + std::to_string(priority->getLegTradedVolume(1)));
    ASSERT_TRUE(eventually([&] { return priority->getLegTradedVolume(0) == 5; }, ms(20000)));
    // B's follow-ups ordered 5 in all, each known at the broker by its key.
    const auto followedUp = [&] { return ChildSpreadOrders::placedFollowUps(*priority) == 5; };
    ASSERT_TRUE(eventually(followedUp, ms(20000)));
    child::report("followed");
    c.end();
}

// A priority spread of 5 sent with the store's saves blocked (only the
// journal can keep it); the parent kills the process the moment the broker
// has leg A's order or B's first follow-up.
TEST(ArbRestartChild, SendsAPrioritySpreadWithNoSaveAndIsKilled) {
    CHILD_ONLY();
    ChildSpreadOrders c;
    c.store->loadOrders();
    ASSERT_TRUE(c.logInAll());
    ChildSpreadOrders::quotes();
    sqlite3* lock = blockSaves();
    ASSERT_TRUE(lock);
    ASSERT_TRUE(startSpreadOrder(*c.arb, '0', 5, 50, 1));
    child::report("sent");
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

// The spread from the journal, resumed after the login: B follows what A
// filled so far (reported as "<A traded>/<B ordered>"), then the rest of A's
// fill the parent makes, never past the spread's 5.
TEST(ArbRestartChild, ReloadsTheJournalledSpreadAndFollowsEveryFill) {
    CHILD_ONLY();
    ChildSpreadOrders c;
    ArbPositions::getInstance().details().load(*c.store);
    c.store->loadOrders();
    const auto orders = ArbPositions::getInstance().getOrders();
    ASSERT_EQ(orders.size(), 1u);
    const std::shared_ptr<ArbSmartOrder> priority = orders[0];
    ASSERT_TRUE(c.logInAll());
    ChildSpreadOrders::quotes();
    ArbPositions::getInstance().resumeOrders();
    const auto state = [&] {
        return std::to_string(priority->getLegTradedVolume(0)) + "/" +
               std::to_string(ChildSpreadOrders::placedFollowUps(*priority));
    };
    eventually([&] { return state() == "3/3"; }, ms(20000));
    child::report("caught up " + state());
    eventually([&] { return state() == "5/5"; }, ms(20000));
    child::report("followed " + state());
    c.end();
}

// ---- the parent's side ----

class ArbRestartTest : public ArbSimTest {};

TEST_F(ArbRestartTest, RowsNotDeletedComeBackNewestFirstAndTheAccountsTrimAtStart) {
    // The registry will claim A 3 (2 + 1) and B 3; the broker holds 2 of A.
    holdBefore("u1", {{"m2409", "DCE", '0', 2, 3000, "      11"}});
    holdBefore("u2", {{"m2501", "DCE", '1', 4, 3020, "      21"}});
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("ArbRestartChild.BuildsThreeDetailsEmptiesOneAndIsKilled", env);
    ASSERT_TRUE(first.started());
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    // Detail 1 (2:2) was closed out by the closing order's 2 lots of each leg.
    EXPECT_EQ(*saved, "saved 3:1/1,2:2/2 3") << first.output();
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    ChildProcess second("ArbRestartChild.ReloadsAndTrimsAtTheAccountsStart", env);
    const auto loaded = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(loaded) << second.output();
    EXPECT_EQ(*loaded, "loaded 3:1/1,2:2/2 3");
    const auto started = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(started) << second.output();
    // One lot of A fewer than claimed: the oldest detail holding A gives it
    // up and now misses a leg.
    EXPECT_EQ(*started, "started 3:1/1,2:1/2 3");
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
}

TEST_F(ArbRestartTest, SpreadOrdersComeBackAfterAKillWaitingAgainAndFollowingTheirPriorityLeg) {
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};
    // The volumes of the spread's orders of a leg (the counterparty u3's left out).
    const auto legOrders = [&](const char* code) {
        std::vector<int> volumes;
        for (const auto& o : front.broker().orders())
            if (std::string(o.InstrumentID) == code && std::string(o.InvestorID) != "u3")
                volumes.push_back(o.VolumeTotalOriginal);
        return volumes;
    };
    const auto brokerB = [&] { return legOrders("m2501"); };

    ChildProcess first("ArbRestartChild.LeavesAWaitingAndAHalfFilledPrioritySpreadAndIsKilled", env);
    ASSERT_TRUE(first.started());
    const auto placed = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(placed) << first.output();
    ASSERT_EQ(*placed, "placed");
    counterparty("m2409", '1', '0', 3001, 3);
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    int waitingId = 0, priorityId = 0;
    ASSERT_EQ(std::sscanf(saved->c_str(), "saved %d %d", &waitingId, &priorityId), 2) << *saved;
    EXPECT_NE(saved->find(" 3/0"), std::string::npos) << *saved;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);
    EXPECT_EQ(brokerB(), std::vector<int>{3});

    ChildProcess second("ArbRestartChild.ReloadsResumesAndFollowsTheRestOfTheFill", env);
    const auto loaded = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(loaded) << second.output();
    // Per-leg traded volumes are saved; the waiting order comes back waiting.
    EXPECT_EQ(*loaded, fmt::format("loaded {} {} 3/0 waits 1", waitingId, priorityId));
    const auto resumed = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(resumed) << second.output();
    EXPECT_EQ(*resumed, "resumed trigger 1 3/0");
    // A's last 2 lots fill in the new process: B follows with 2, and only 2.
    counterparty("m2409", '1', '0', 3001, 2);
    const auto followed = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(followed) << second.output();
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
    EXPECT_EQ(brokerB(), (std::vector<int>{3, 2}));
    EXPECT_EQ(legOrders("m2409"), std::vector<int>{5}) << "the resume sends the priority leg no second time";
}

// A priority spread killed with nothing saved, the moment the broker has leg
// A's insert ("A") or B's first follow-up ("B"); A fills 3 of 5 before the
// restart, the last 2 after it. The next process finds the spread with both
// legs' orders, follows every lot A filled and sends neither leg past 5.
class PrioritySpreadKillTest : public ArbRestartTest {
protected:
    std::vector<int> legOrders(const char* code) {
        std::vector<int> volumes;
        for (const auto& o : front.broker().orders())
            if (std::string(o.InstrumentID) == code && std::string(o.InvestorID) != "u3")
                volumes.push_back(o.VolumeTotalOriginal);
        return volumes;
    }
    // Whether the restart is killed as well before the one that finishes.
    enum class Again { No, Reconciling, AtFollowUp };
    void killAt(char leg, Again again = Again::No) {
        TempDir data;
        const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};
        {
            ChildProcess first("ArbRestartChild.SendsAPrioritySpreadWithNoSaveAndIsKilled", env);
            ASSERT_TRUE(first.started());
            ASSERT_TRUE(eventually([&] { return !legOrders("m2409").empty(); }, ms(60000))) << first.output();
            if (leg == 'B') {
                counterparty("m2409", '1', '0', 3001, 3);
                ASSERT_TRUE(eventually([&] { return !legOrders("m2501").empty(); }, ms(60000))) << first.output();
            }
            first.kill9();
            EXPECT_EQ(first.wait(), -SIGKILL);
        }
        // Killed at A's insert: A fills while nobody watches.
        if (leg == 'A') counterparty("m2409", '1', '0', 3001, 3);
        if (again != Again::No) {
            // The restart killed too: once the broker answered its orders
            // (its trades asked, the matching under way), or once it sent
            // B's follow-up.
            const auto asked = [&] {
                const auto names = front.requests();
                return std::count(names.begin(), names.end(), std::string("ReqQryTrade"));
            };
            const auto askedBefore = asked();
            ChildProcess killed("ArbRestartChild.ReloadsTheJournalledSpreadAndFollowsEveryFill", env);
            ASSERT_TRUE(killed.started());
            ASSERT_TRUE(eventually(
                [&] { return again == Again::Reconciling ? asked() > askedBefore : !legOrders("m2501").empty(); },
                ms(60000)))
                << killed.output();
            killed.kill9();
            EXPECT_EQ(killed.wait(), -SIGKILL);
        }
        ChildProcess second("ArbRestartChild.ReloadsTheJournalledSpreadAndFollowsEveryFill", env);
        const auto caughtUp = second.nextLine(std::chrono::seconds(90));
        ASSERT_TRUE(caughtUp) << second.output();
        EXPECT_EQ(*caughtUp, "caught up 3/3");
        counterparty("m2409", '1', '0', 3001, 2);
        const auto followed = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(followed) << second.output();
        EXPECT_EQ(*followed, "followed 5/5");
        EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
        ASSERT_TRUE(front.quiesce());
        EXPECT_EQ(legOrders("m2409"), std::vector<int>{5}) << "leg A sent once";
        EXPECT_EQ(legOrders("m2501"), (std::vector<int>{3, 2})) << "B follows each fill once";
    }
};

TEST_F(PrioritySpreadKillTest, KilledAtLegAsInsertFollowsTheFillsAfterTheRestart) { killAt('A'); }

TEST_F(PrioritySpreadKillTest, KilledAtLegBsFollowUpSendsNoFollowUpTwice) { killAt('B'); }

// A kill of the restart itself while it matches the broker's answers to the
// journalled requests, or once it followed A's fills: the next start still
// finds each leg's orders, sends nothing twice and no leg past 5.
TEST_F(PrioritySpreadKillTest, KilledAgainWhileTheRestartReconcilesAfterLegAsInsert) {
    killAt('A', Again::Reconciling);
}

TEST_F(PrioritySpreadKillTest, KilledAgainWhileTheRestartReconcilesAfterLegBsFollowUp) {
    killAt('B', Again::Reconciling);
}

TEST_F(PrioritySpreadKillTest, KilledAgainAtTheRestartsFollowUp) { killAt('A', Again::AtFollowUp); }

}  // namespace
}  // namespace vxtest
