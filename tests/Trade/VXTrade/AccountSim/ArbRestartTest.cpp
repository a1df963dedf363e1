// Spread detail positions across a SIGKILL: the first process builds three
// details through a spread order's routes, empties one, lets the write-behind
// cycle commit and is killed. The next process reloads the registry from
// "local.db" (exactly the rows not DELETED, newest first, the counter going
// on), logs the leg accounts in, and the broker's answer holding one lot of
// leg A fewer than claimed trims the oldest detail holding it while the
// account starts, before any spread order acts.

#include <csignal>
#include <filesystem>
#include <thread>

#include "AccountSim/ArbSimFixture.h"
#include "AccountSim/ChildTradeWorld.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/TradeDates.h"
#include "support/ChildProcess.h"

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

}  // namespace
}  // namespace vxtest
