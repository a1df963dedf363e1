// The spread registry: spread orders' leg trades building and closing detail
// positions, their rows in "local.db" and the reload, reconciliation with the
// accounts' own trades and positions, the day switch, the account and
// instrument checks and the shutdown exports.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ArbFixture.h"
#include "Halvane/AudioPlayer.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Trade/VXTrade/Account/AccountTexts.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CatalogueServices.h"
#include "support/TestSupport.h"

namespace arbtest {
namespace {

CTP_677::CThostFtdcInvestorPositionDetailField heldRecord(const char* code, char direction, int volume,
                                                          const char* id, double price) {
    return books::detailReport({.code = code, .direction = direction, .volume = volume, .id = id, .openPrice = price,
                                .settlement = price});
}

class ArbDetailPositionsTest : public ArbTest {
protected:
    void SetUp() override {
        ArbTest::SetUp();
        arb = addSpread(1, 1);
        code = arb->getCodeKey().asTradeCodeKey()->getTradeCode();
        std::filesystem::create_directories(folder.path());
        store = std::make_unique<LocalData>(to_wideFromUtf8(folder.str()));
        AccountMgr::getInstance().attachStore(store.get());
        LocalIds::ArbDPosID.store(7);
    }
    void TearDown() override {
        AccountMgr::getInstance().attachStore(nullptr);
        store.reset();
        // Its positions watch their instruments too.
        account2->unregAll();
        ArbTest::TearDown();
    }

    ArbDetailPositions& reg() { return registry.details(); }

    // A running opening spread order, as its engine files it.
    std::shared_ptr<ArbSmartOrder> opening(int32_t volume = 2) {
        auto o = newOrder(arb, '0', DirectionType::Buy, volume);
        registry.addOrder(o);
        return o;
    }
    // A fill of leg `leg` of a spread order with the trade id given; the
    // trade's direction follows the leg position and the offset.
    bool fill(ArbSmartOrder& order, uint32_t leg, int volume, double price, const char* id) {
        const char offset = order.isOpen() ? '0' : '1';
        const char posDir = order.getLegPosDirType_s(leg);
        const char dir = offset == '0' ? posDir : (posDir == '0' ? '1' : '0');
        auto t = trade(leg, leg ? "m2501" : "m2409", dir, offset, volume, price, id);
        return reg().onLegTraded_rs(order, *arbtest::legNode(leg), *t);
    }
    // A complete detail of the long spread: both legs filled with n.
    ArbDPosInfoRef openDetail(int n, const char* idA, const char* idB) {
        auto o = opening(n);
        fill(*o, 0, n, 100, idA);
        o->setEnd(true);
        fill(*o, 1, n, 90, idB);
        return reg().getDPosInfoByID(o->getOpenArbDPosID_rs());
    }
    std::vector<int32_t> ids() {
        std::vector<int32_t> out;
        for (size_t i = 0; i < reg().getDPosCount(); ++i) out.push_back(reg().getDPosInfoByIndex(i)->getID());
        return out;
    }
    ArbPosInfoRef position() {
        std::shared_lock lock(reg().lock());
        return reg().getPosInfosUnsafe().size() ? reg().getPosInfosUnsafe()[0] : nullptr;
    }
    // DELETED of a row: 1, 0, or -1 when there is no row.
    int rowDeleted(int32_t id) {
        return store->getMaxID(("SELECT DELETED FROM POSITIONS WHERE ID = " + std::to_string(id) + ";").c_str(), -1);
    }
    void insertRow(int32_t id, const std::string& json) {
        const std::string sql = "INSERT INTO POSITIONS (ID,TRADINGDAY,JSON) VALUES (" + std::to_string(id) +
                                ",20240612,'" + json + "');";
        store->exec(sql.c_str());
    }
    // The accounts' generated positions from their start-up answers.
    void generate(const std::vector<CTP_677::CThostFtdcInvestorPositionDetailField>& a,
                  const std::vector<CTP_677::CThostFtdcInvestorPositionDetailField>& b) {
        auto answer = [](Account& acc, const std::vector<CTP_677::CThostFtdcInvestorPositionDetailField>& recs) {
            for (const auto& r : recs) acc.positionSuit().onRspQryDetailPosition(&r, false);
            acc.positionSuit().onRspQryDetailPosition(nullptr, true);
            std::lock_guard lock(acc.positionSuit().mutex());
            acc.positionSuit().setQueriesDoneUnsafe(true);
        };
        answer(*account, a);
        answer(*account2, b);
        infos().onCTPCodesUpdated(kDay, std::make_shared<TradeCodeInfos>(), {});
        ASSERT_TRUE(account->positionSuit().isGenerated());
        ASSERT_TRUE(account2->positionSuit().isGenerated());
    }
    // A manual trade of an account, booked by its books first.
    TradedInfoPtr manual(Account& acc, const char* tradeCode, char dir, char offset, int volume, double price,
                         const char* id) {
        return acc.positionSuit().onTraded(books::tradeReport(
            {.id = id, .code = tradeCode, .direction = dir, .offset = offset, .volume = volume, .price = price,
             .exchange = "DCE"}));
    }
    int32_t held(Account& acc, const CodeKey& k, char dir) {
        const LocalPosInfoPtr p = acc.getPosInfo(PosKey(k, static_cast<DirectionType>(dir), HedgeType::Speculation));
        return p ? p->getVolume() : 0;
    }

    vxtest::TempDir folder;
    std::unique_ptr<LocalData> store;
    std::shared_ptr<ArbCodeInfo> arb;
    std::string code;
    ArbPositions registry;
};

// The first leg trade of an opening order creates the detail (counter + 1)
// and records its id in the order; the order's second leg finds it. A closing
// leg trade of 5 against legs of 3 and 4 takes 3 from the older and 2 from
// the newer; the emptied detail leaves and its row is DELETED.
TEST_F(ArbDetailPositionsTest, LegTradesBuildDetailsAndClosesTakeTheOldestFirst) {
    auto first = opening(3);
    ASSERT_TRUE(fill(*first, 0, 3, 100, "1"));
    EXPECT_EQ(first->getOpenArbDPosID_rs(), 8);
    first->setEnd(true);
    ASSERT_TRUE(fill(*first, 1, 3, 90, "2"));
    EXPECT_EQ(ids(), std::vector<int32_t>{8}) << "the second leg found the same detail";
    const ArbDPosInfoRef older = reg().getDPosInfoByID(8);
    EXPECT_EQ(older->getStatus(), APS_NORMAL);

    const ArbDPosInfoRef newer = openDetail(4, "3", "4");
    EXPECT_EQ(newer->getID(), 9);
    EXPECT_EQ(ids(), (std::vector<int32_t>{9, 8})) << "newest first";
    EXPECT_EQ(reg().getIdsByKey(), (std::vector<int32_t>{8, 9})) << "by key, oldest first";
    ASSERT_TRUE(position());
    EXPECT_EQ(position()->getPosVol(), 7);

    auto closing = newOrder(arb, '1', DirectionType::Sell, 5);
    registry.addOrder(closing);
    ASSERT_TRUE(fill(*closing, 1, 5, 91, "11"));
    EXPECT_EQ(older->getLegInfo(1)->getVolume(), 0);
    EXPECT_EQ(newer->getLegInfo(1)->getVolume(), 2);
    EXPECT_EQ(closing->getArbDPosIDs_s(), (std::set<int32_t>{8, 9}));
    ASSERT_TRUE(fill(*closing, 0, 5, 99, "12"));
    EXPECT_EQ(newer->getLegInfo(0)->getVolume(), 2);
    EXPECT_TRUE(older->isEmpty());
    EXPECT_EQ(ids(), std::vector<int32_t>{9});
    EXPECT_EQ(reg().getIdsByKey(), std::vector<int32_t>{9});
    EXPECT_EQ(position()->getPosVol(), 2);

    store->saveAll();
    EXPECT_EQ(rowDeleted(8), 1);
    EXPECT_EQ(rowDeleted(9), 0);
    EXPECT_EQ(store->getMaxID("SELECT INT0 FROM PARAMS WHERE NAME = 'ArbDPosID';", -1), 9);

    // Nothing left to close: nothing is booked.
    vxtest::AssertCounter asserts;
    auto more = newOrder(arb, '1', DirectionType::Sell, 5);
    EXPECT_TRUE(fill(*more, 1, 2, 91, "13"));
    EXPECT_FALSE(fill(*more, 1, 1, 91, "14")) << "no detail holds B any more";
    EXPECT_EQ(asserts.delta(), 1u);
}

// After a restart the registry holds exactly the rows not DELETED, newest
// first, and new details go on above the stored counter. A detail missing a
// leg (ceiling 1, whole volume 0) is not empty: its row stays.
TEST_F(ArbDetailPositionsTest, ReloadHoldsTheRowsNotDeletedAndTheCounterGoesOn) {
    openDetail(1, "1", "2");                              // 8: closed below
    const ArbDPosInfoRef missing = [&] {                  // 9: A only
        auto o = opening(1);
        fill(*o, 0, 1, 100, "3");
        o->setEnd(true);
        reg().onLegOrder_rs(*o, *arbtest::legNode(1),
                            OrderInfo(books::orderReport({.seq = 4, .code = "m2501", .direction = '1', .offset = '0',
                                                          .status = '5', .exchange = "DCE"})));
        return reg().getDPosInfoByID(9);
    }();
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->getStatus(), APS_MISSING_LEG);
    EXPECT_EQ(missing->getPosVol(), 0);
    openDetail(2, "5", "6");  // 10
    auto closing = newOrder(arb, '1', DirectionType::Sell, 1);
    fill(*closing, 0, 1, 99, "7");
    fill(*closing, 1, 1, 91, "8");
    EXPECT_EQ(ids(), (std::vector<int32_t>{10, 9}));
    store->saveAll();
    EXPECT_EQ(rowDeleted(8), 1);
    EXPECT_EQ(rowDeleted(9), 0);

    const std::string before = [&] {
        JDocMut doc;
        doc.create();
        reg().save(doc);
        return JsonText(doc).text();
    }();
    LocalIds::ArbDPosID.store(0);
    LocalData again(to_wideFromUtf8(folder.str()));
    ArbPositions reloaded;
    reloaded.details().load(again);
    std::vector<int32_t> back;
    for (size_t i = 0; i < reloaded.details().getDPosCount(); ++i)
        back.push_back(reloaded.details().getDPosInfoByIndex(i)->getID());
    EXPECT_EQ(back, (std::vector<int32_t>{10, 9}));
    JDocMut doc;
    doc.create();
    reloaded.details().save(doc);
    EXPECT_EQ(JsonText(doc).text(), before) << "every field as it was";
    EXPECT_EQ(LocalIds::ArbDPosID.load(), 10);
    EXPECT_EQ(ArbDPosInfo(*newOrder(arb)).getID(), 11);
}

// The store writes DELETED exactly when the detail is empty (ceiling 0).
TEST_F(ArbDetailPositionsTest, RowIsDeletedExactlyWhenTheDetailIsEmpty) {
    struct Case {
        int volA, volB, status;
        int deleted;
    } cases[] = {
        {2, 2, 5, 0},
        {1, 0, 3, 0},  // whole volume 0, ceiling 1: still held
        {0, 1, 3, 0},
        {0, 0, 3, 1},
    };
    int32_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        store->addArbDPosRef(storedDetail(arb, ++id, c.status, c.volA, c.volB));
        store->saveAll();
        EXPECT_EQ(rowDeleted(id), c.deleted);
    }
}

// Corrupted rows: one record each, every other row loads; a ratio of 0 is
// skipped and its row kept as it was.
TEST_F(ArbDetailPositionsTest, BadRowsWriteOneRecordEachAndTheOthersLoad) {
    auto text = [&](const ArbDPosInfoRef& d) { return jsonOf(*d); };
    const std::string good = text(storedDetail(arb, 30, 5, 1, 1));
    std::string ratio0 = text(storedDetail(arb, 31, 5, 1, 1));
    ratio0.replace(ratio0.find(",1],\"adl3\""), 3, ",0]");
    std::string unknownCode = text(storedDetail(arb, 32, 5, 1, 1));
    unknownCode.replace(unknownCode.find(code), code.size(), "没有这个价差");
    std::string unknownAcc = text(storedDetail(arb, 33, 5, 1, 1));
    const std::string acc2 = "[" + std::to_string(account2->getID()) + ",";
    unknownAcc.replace(unknownAcc.find(acc2), acc2.size(), "[999,");
    std::string shortHead = text(storedDetail(arb, 34, 5, 1, 1));
    shortHead.replace(shortHead.find("[1718150000,34,2,48,10.0,5,20240612]"),
                      std::string("[1718150000,34,2,48,10.0,5,20240612]").size(), "[1718150000,34,2]");
    std::string numericIds = text(storedDetail(arb, 35, 5, 1, 1));
    numericIds.replace(numericIds.find("\"adl3\":[]"), 9, "\"adl3\":[7,8]");
    const std::string duplicate = text(storedDetail(arb, 30, 5, 2, 2));

    insertRow(50, good);  // id 30 inside
    insertRow(51, ratio0);
    insertRow(52, unknownCode);
    insertRow(53, unknownAcc);
    insertRow(54, shortHead);
    insertRow(55, numericIds);
    insertRow(56, duplicate);
    insertRow(57, "[1,2,3]");
    store->exec("INSERT OR REPLACE INTO PARAMS (NAME, INT0) VALUES ('ArbDPosID', 3);");

    vxtest::AssertCounter asserts;
    reg().load(*store);
    std::vector<int32_t> loaded = ids();
    std::sort(loaded.begin(), loaded.end());
    // 31 (ratio 0), the duplicate 30 and the array are skipped.
    EXPECT_EQ(loaded, (std::vector<int32_t>{30, 32, 33, 34, 35}));
    EXPECT_GE(asserts.delta(), 8u);
    EXPECT_EQ(reg().getDPosInfoByID(30)->getLegInfo(0)->getVolume(), 2) << "the newer row keeps the id";
    EXPECT_EQ(LocalIds::ArbDPosID.load(), 35) << "above the largest stored id";

    // The skipped row is never rewritten: the next save leaves it as it was.
    store->saveAll();
    EXPECT_EQ(rowDeleted(51), 0);
}

// --- reconciliation with the accounts ------------------------------------

class ArbReconcileTest : public ArbDetailPositionsTest {
protected:
    // A stored 1:1 detail in the registry.
    ArbDPosInfoRef file(int32_t id, int status, int volA, int volB) {
        ArbDPosInfoRef d = storedDetail(arb, id, status, volA, volB);
        std::unique_lock lock(reg().lock());
        reg().addDPosUnsafe(d);
        return d;
    }
};

// A manual open of 3 lots of B repairs B of the detail missing it by 1 (its
// volume 1 → 2); the other 2 stay plain positions of the account.
TEST_F(ArbReconcileTest, ManualOpenRepairsTheMissingLegAndTheRestStaysWithTheAccount) {
    generate({heldRecord("m2409", '0', 2, "a1", 100)}, {heldRecord("m2501", '1', 1, "b1", 90)});
    const ArbDPosInfoRef d = file(5, APS_MISSING_LEG, 2, 1);
    EXPECT_EQ(position()->getPosVol(), 1);
    const auto t = manual(*account2, "m2501", '1', '0', 3, 92, "  21");
    ASSERT_TRUE(t);
    EXPECT_EQ(held(*account2, m01, '1'), 4);
    EXPECT_TRUE(reg().onAccTraded_rs(*account2, *t, t->volume));
    EXPECT_EQ(d->getLegInfo(1)->getVolume(), 2);
    EXPECT_EQ(d->getPosVol(), 2);
    EXPECT_EQ(d->getStatus(), APS_NORMAL);
    EXPECT_EQ(position()->getPosVol(), 2);
    store->saveAll();
    EXPECT_EQ(rowDeleted(5), 0) << "queued and written";
}

// Two details missing B: a manual B open of 1 repairs the newer first.
TEST_F(ArbReconcileTest, ManualOpenRepairsTheNewestMissingDetailFirst) {
    generate({heldRecord("m2409", '0', 2, "a1", 100)}, {});
    const ArbDPosInfoRef d5 = file(5, APS_MISSING_LEG, 1, 0);
    const ArbDPosInfoRef d9 = file(9, APS_MISSING_LEG, 1, 0);
    const auto t = manual(*account2, "m2501", '1', '0', 1, 92, "  21");
    EXPECT_TRUE(reg().onAccTraded_rs(*account2, *t, 1));
    EXPECT_EQ(d9->getLegInfo(1)->getVolume(), 1);
    EXPECT_EQ(d5->getLegInfo(1)->getVolume(), 0);
}

// Details 3 and 7 claim 3 lots of A each; the account held 6 and closes 2 by
// hand: 2 lots are trimmed, from the oldest, or first from a detail already
// missing a leg. A close leaving at least the claim changes nothing.
TEST_F(ArbReconcileTest, ManualCloseTrimsMissingLegDetailsFirstThenTheOldest) {
    struct Case {
        int status7;
        int held;  // lots of A the account holds
        int close;
        int left3, left7;
    } cases[] = {
        {APS_NORMAL, 6, 2, 1, 3},
        {APS_MISSING_LEG, 6, 2, 3, 1},
        {APS_NORMAL, 8, 2, 3, 3},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        if (round++) {
            TearDown();
            SetUp();
        }
        generate({heldRecord("m2409", '0', c.held, "a1", 100)}, {heldRecord("m2501", '1', 6, "b1", 90)});
        const ArbDPosInfoRef d3 = file(3, APS_NORMAL, 3, 3);
        const ArbDPosInfoRef d7 = file(7, c.status7, 3, c.status7 == APS_MISSING_LEG ? 2 : 3);
        const auto t = manual(*account, "m2409", '1', '1', c.close, 101, "  31");
        ASSERT_TRUE(t);
        const bool changed = reg().onAccTraded_rs(*account, *t, t->volume);
        EXPECT_EQ(changed, c.left3 + c.left7 != 6);
        EXPECT_EQ(d3->getLegInfo(0)->getVolume(), c.left3);
        EXPECT_EQ(d7->getLegInfo(0)->getVolume(), c.left7);
    }
}

// At start-up the account holds 1 lot of A fewer than claimed: the oldest
// detail holding it gives one up; 1 lot of B more while some detail misses
// B: the newest eligible one is repaired at the account's average price.
TEST_F(ArbReconcileTest, StartUpAlignsEveryLegKeyOfTheAccount) {
    const ArbDPosInfoRef d3 = file(3, APS_NORMAL, 2, 2);
    const ArbDPosInfoRef d4 = file(4, APS_MISSING_LEG, 2, 1);
    const ArbDPosInfoRef d6 = file(6, APS_MISSING_LEG, 2, 1);
    // Claimed: A 6 in account 1, B 4 in account 2.
    generate({heldRecord("m2409", '0', 5, "a1", 100)}, {heldRecord("m2501", '1', 5, "b1", 93)});
    reg().onAccPositionsInitialized(*account);
    EXPECT_EQ(d4->getLegInfo(0)->getVolume(), 1) << "missing-leg details give up first, oldest first";
    EXPECT_EQ(d3->getLegInfo(0)->getVolume(), 2);
    EXPECT_EQ(d6->getLegInfo(0)->getVolume(), 2);
    reg().onAccPositionsInitialized(*account2);
    EXPECT_EQ(d6->getLegInfo(1)->getVolume(), 2) << "the newest missing B is repaired";
    EXPECT_EQ(d6->getStatus(), APS_NORMAL);
    EXPECT_EQ(d6->getLegInfo(1)->getBatches().back().price, 93);
    EXPECT_EQ(d4->getLegInfo(1)->getVolume(), 1);
    EXPECT_EQ(position()->getPosVol(), 2 + 1 + 2);
}

// An RC trade whose key has no spread position: one record, and the whole
// trade goes to the account's reconciliation.
TEST_F(ArbReconcileTest, RCTradeForAKeyWithoutDetailsGoesToTheAccount) {
    generate({heldRecord("m2409", '0', 1, "a1", 100)}, {});
    const ArbDPosInfoRef d = file(5, APS_MISSING_LEG, 1, 0);
    const ArbPosKey other(arb->getCodeKey(), DirectionType::Sell, {HedgeType::Speculation, HedgeType::Speculation},
                          {account, account2});
    const auto rcOrder = makeRCOrder(other, account2, m01);
    const RCArbSmartOrder& rc = *rcOrder;
    const auto t = manual(*account2, "m2501", '1', '0', 1, 92, "  41");
    vxtest::AssertCounter asserts;
    reg().onRCTrade_rs(rc, *t);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(d->getLegInfo(1)->getVolume(), 1) << "repaired through the account";
}

// An RC opening trade of 4 lots of B: 1 fills the missing leg of its own
// spread position, the other 3 go to the account's reconciliation, which
// repairs a detail of another spread over the same legs.
TEST_F(ArbReconcileTest, RCTradeFillsItsPositionAndHandsTheRestToTheAccount) {
    generate({heldRecord("m2409", '0', 2, "a1", 100)}, {});
    const ArbDPosInfoRef own = file(5, APS_MISSING_LEG, 1, 0);
    const auto other = addSpread(1, 1);
    ArbDPosInfoRef elsewhere = storedDetail(other, 9, APS_MISSING_LEG, 1, 0);
    {
        std::unique_lock lock(reg().lock());
        reg().addDPosUnsafe(elsewhere);
    }
    const auto rcOrder = makeRCOrder(ArbPosKey(*own), account2, m01);
    const RCArbSmartOrder& rc = *rcOrder;
    const auto t = manual(*account2, "m2501", '1', '0', 4, 92, "  41");
    reg().onRCTrade_rs(rc, *t);
    EXPECT_EQ(own->getLegInfo(1)->getVolume(), 1);
    EXPECT_EQ(own->getStatus(), APS_NORMAL);
    EXPECT_EQ(elsewhere->getLegInfo(1)->getVolume(), 1) << "repaired with the rest";
    EXPECT_EQ(held(*account2, m01, '1'), 4) << "the other 2 stay with the account";
}

// --- day switch, checks, exports -----------------------------------------

// Empty details and positions without details leave, closing orders are
// forgotten, trade ids start over, the recorder is rebuilt.
TEST_F(ArbDetailPositionsTest, DaySwitchDropsEmptyDetailsAndForgetsClosingOrders) {
    const ArbDPosInfoRef kept = openDetail(2, "1", "2");
    auto closing = newOrder(arb, '1', DirectionType::Sell, 1);
    freeze(*closing, {1, true});
    registry.addOrder(closing);
    EXPECT_EQ(position()->getFrozenVolume(), 1);
    ArbDPosInfoRef empty = storedDetail(arb, 3, 5, 0, 0);
    {
        std::unique_lock lock(reg().lock());
        reg().addDPosUnsafe(empty);
    }
    registry.clearOrders();
    EXPECT_TRUE(closing->isReleased());
    EXPECT_TRUE(registry.getOrders().empty());
    reg().onNewTradingDay();
    EXPECT_EQ(ids(), std::vector<int32_t>{kept->getID()});
    EXPECT_EQ(position()->getFrozenVolume(), 0);
    EXPECT_TRUE(kept->getLegInfo(0)->getOpenTradeIDs().empty());
    store->saveAll();
    EXPECT_EQ(rowDeleted(3), 1);
}

// Accounts with a running spread order or a detail position are not deleted;
// a spread instrument a detail uses is in use.
TEST_F(ArbDetailPositionsTest, AccountAndSpreadInUseByOrdersAndDetails) {
    ArbPositions& global = ArbPositions::getInstance();
    EXPECT_FALSE(global.hasAccArb(*account2));
    EXPECT_FALSE(arb->isInUse());
    auto o = newOrder(arb);
    global.addOrder(o);
    EXPECT_TRUE(global.hasAccArb(*account2));
    EXPECT_TRUE(arb->isInUse());
    EXPECT_EQ(AccountMgr::getInstance().delAcc(account2), L"有套利委托、持仓");
    global.clearOrders();
    EXPECT_FALSE(arb->isInUse());

    const ArbDPosInfoRef d = storedDetail(arb, 40, 5, 1, 1);
    {
        std::unique_lock lock(global.details().lock());
        global.details().addDPosUnsafe(d);
    }
    EXPECT_TRUE(arb->isInUse());
    EXPECT_TRUE(global.hasAccArb(*account));
    EXPECT_EQ(AccountMgr::getInstance().delAcc(account), L"有套利委托、持仓");
    EXPECT_FALSE(global.hasArbCode(CodeKey()));
    {
        std::unique_lock lock(global.details().lock());
        global.details().removeDPosUnsafe(d);
    }
    EXPECT_FALSE(arb->isInUse());
    EXPECT_FALSE(global.hasAccArb(*account2));
}

// "ArbPositions": "Version" 1 and "aps0" with the counter and every detail;
// "ArbOrders_<day>": every stored spread order.
TEST_F(ArbDetailPositionsTest, ExportsNameTheirFilesAndHoldTheRegistryAndTheOrders) {
    openDetail(1, "1", "2");
    const vxtest::TempDir out;
    ASSERT_TRUE(registry.save(out.str().c_str()));
    ASSERT_TRUE(registry.saveOrders(out.str().c_str(), kDay));
    auto read = [&](const std::string& name) {
        std::ifstream in(out / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string positions = read("ArbPositions");
    JDoc doc(positions.data(), positions.size());
    ASSERT_TRUE(doc.isValid()) << positions;
    EXPECT_EQ(doc["Version"].toInt(), 1);
    EXPECT_EQ(doc["aps0"]["ID"].toInt(), 8);
    EXPECT_EQ(JArr(doc["aps0"]["adp0"]).size(), 1u);
    const std::string orders = read("ArbOrders_20240612");
    JDoc od(orders.data(), orders.size());
    ASSERT_TRUE(od.isValid()) << orders;
    EXPECT_EQ(JArr(od["ArbOrders"]).size(), 1u);
    EXPECT_EQ(JArr(od["ArbOrders"])[0]["o0"].toInt(), ArbSmartOrderNoPriority::kType);
}

// A closing spread order freezes its volume in the spread position while it
// runs; its leg reports refresh the freeze and its finish releases it.
TEST_F(ArbDetailPositionsTest, ClosingOrderFreezesItsVolumeUntilItsFinish) {
    openDetail(2, "1", "2");
    auto closing = newOrder(arb, '1', DirectionType::Sell, 2);
    freeze(*closing, {2, true});
    registry.addOrder(closing);
    EXPECT_EQ(position()->getAvailable(), 0);
    EXPECT_EQ(reg().getAvailable(arb->getCodeKey(), DirectionType::Buy,
                                 {HedgeType::Speculation, HedgeType::Speculation}, {account, account2}),
              0);
    fill(*closing, 0, 1, 99, "11");
    fill(*closing, 1, 1, 91, "12");
    freeze(*closing, {1, true});
    reg().onLegOrder_rs(*closing, *arbtest::legNode(1),
                        OrderInfo(books::orderReport({.seq = 9, .code = "m2501", .direction = '0', .offset = '1',
                                                      .exchange = "DCE"})));
    EXPECT_EQ(position()->getPosVol(), 1);
    EXPECT_EQ(position()->getAvailable(), 0);
    freeze(*closing, {0, true});
    closing->setEnd(true);
    reg().onCloseOrder_rs(closing);
    EXPECT_EQ(position()->getAvailable(), 1);
}

}  // namespace
}  // namespace arbtest
