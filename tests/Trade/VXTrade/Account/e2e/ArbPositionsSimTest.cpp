// Spread positions against the simulated broker. The legs go out as plain
// orders of two accounts; each real trade the accounts book is handed to the
// routes a spread order calls (a registry of the test's own, so that the
// accounts' reconciliation of the same trades, which goes to the program's
// registry, does not see them). Trades typed at another terminal reach the
// program's registry through the accounts' own routing.

#include <cmath>

#include "Account/e2e/ArbSimFixture.h"
#include "Halvane/AudioPlayer.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/QuoteData.h"
#include "tools/sim/market/SimMarket.h"

namespace vxtest {
namespace {

class ArbPositionsSim : public ArbSimTest {
protected:
    void TearDown() override {
        TradeQuotes::setLookup(nullptr);
        ArbSimTest::TearDown();
    }
    // Hands the account's next trade to the spread order's leg route.
    bool route(ArbPositions& reg, ArbSmartOrder& order, uint32_t leg, AccountBase& a) {
        const TradedInfoPtr t = nextTrade(a);
        EXPECT_TRUE(t);
        return t && reg.details().onLegTraded_rs(order, *arbtest::legNode(leg), *t);
    }
    static size_t sounds10() {
        const auto q = AudioPlayer::getInstance().queued();
        return static_cast<size_t>(std::count(q.begin(), q.end(), 10));
    }
};

// An opening spread of 2 units over partial fills: status 1 until the order
// finishes, then 5. A finished opening with legs 2 and 1: status 3 and sound
// 10. A closing spread freezes its volume until its finish. The floating
// profit follows the simulated quote server's market.
TEST_F(ArbPositionsSim, OpeningClosingAndProfitOfASpreadOverTwoAccounts) {
    auto a1 = logIn(2, "u1");
    auto a2 = logIn(3, "u2");
    const auto arb = addSpread(*a1, *a2);
    ArbPositions reg;

    // --- 2 units, one lot at a time ---
    const auto open1 = spreadOrder(arb, '0', DirectionType::Buy, 2, {a1, a2});
    reg.addOrder(open1);
    ASSERT_TRUE(sendLeg(a1, "m2409", '0', '0', 2, 3002));
    ASSERT_TRUE(sendLeg(a2, "m2501", '1', '0', 2, 3020));
    counterparty("m2409", '1', '0', 3002, 1);
    ASSERT_TRUE(route(reg, *open1, 0, *a1));
    const ArbDPosInfoRef first = reg.details().getDPosInfoByID(open1->getOpenArbDPosID_rs());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getStatus(), APS_OPENING);
    EXPECT_EQ(first->getPosVol(), 0);
    counterparty("m2501", '0', '0', 3020, 1);
    ASSERT_TRUE(route(reg, *open1, 1, *a2));
    EXPECT_EQ(first->getPosVol(), 1);
    EXPECT_EQ(first->getStatus(), APS_OPENING);
    counterparty("m2409", '1', '0', 3002, 1);
    ASSERT_TRUE(route(reg, *open1, 0, *a1));
    open1->setEnd(true);  // its last leg fill finishes it
    counterparty("m2501", '0', '0', 3020, 1);
    ASSERT_TRUE(route(reg, *open1, 1, *a2));
    EXPECT_EQ(first->getPosVol(), 2);
    EXPECT_EQ(first->getStatus(), APS_NORMAL);

    // --- legs 2 and 1, the rest of B cancelled ---
    const size_t soundsBefore = sounds10();
    const auto open2 = spreadOrder(arb, '0', DirectionType::Buy, 2, {a1, a2});
    reg.addOrder(open2);
    ASSERT_TRUE(sendLeg(a1, "m2409", '0', '0', 2, 3004));
    const auto legB = sendLeg(a2, "m2501", '1', '0', 2, 3018);
    ASSERT_TRUE(legB);
    counterparty("m2409", '1', '0', 3004, 2);
    ASSERT_TRUE(route(reg, *open2, 0, *a1));
    counterparty("m2501", '0', '0', 3018, 1);
    ASSERT_TRUE(route(reg, *open2, 1, *a2));
    const int32_t keyB = orderKeyOf(*legB);
    EXPECT_TRUE(a2->cancelOrderByOrderKey(keyB, 104).empty());
    std::shared_ptr<OrderInfo> cancelled;
    ASSERT_TRUE(eventually([&] {
        cancelled = a2->positionSuit().orders().getOrderInfo(keyB);
        return cancelled && cancelled->isCanceled();
    }));
    open2->setEnd(true);
    reg.details().onLegOrder_rs(*open2, *arbtest::legNode(1), *cancelled);
    const ArbDPosInfoRef second = reg.details().getDPosInfoByID(open2->getOpenArbDPosID_rs());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getStatus(), APS_MISSING_LEG);
    EXPECT_EQ(second->getLegVolumeText(), L"2 : 1(-1)");
    EXPECT_EQ(sounds10(), soundsBefore + 1);
    const ArbPosInfoRef pos = reg.getPosInfo(*first);
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->getPosVol(), 3);
    EXPECT_EQ(pos->getStatus(), APS_MISSING_LEG);

    // --- floating profit on the quote server's market ---
    vxsim::SimMarket market(11, 20240612);
    market.addInstrument(2, "m2409", 3000, 1);
    market.addInstrument(2, "m2501", 3020, 1);
    auto quoteOf = [&](const CodeKey& k) -> QuoteDataPtr {
        const auto q = market.quote(2, k.asTradeCodeKey()->getTradeCode());
        if (!q) return nullptr;
        auto d = std::make_shared<QuoteData>(QS_CTP_MD);
        d->codeKey = k;
        d->lastPrice = q->last;
        d->preSettlementPrice = q->preSettlement;
        d->volume = 1;
        return d;
    };
    TradeQuotes::setLookup(quoteOf);
    // The accounts' own threads price through the lookup until they stop, after
    // this body: it is taken away before the market it reads is destroyed.
    struct Unhook {
        ~Unhook() { TradeQuotes::setLookup(nullptr); }
    } unhook;
    for (int step = 0; step < 3; ++step) {
        market.step();
        const double a = market.quote(2, "m2409")->last;
        const double b = market.quote(2, "m2501")->last;
        // 2 long A at 3002, 2 short B at 3020; 2 long A at 3004, 1 short B at 3018.
        const double one = (a - 3002) * 2 * 10 + (3020 - b) * 2 * 10;
        const double two = (a - 3004) * 2 * 10 + (3018 - b) * 1 * 10;
        EXPECT_NEAR(first->getPFPL(), one, 1e-6) << step;
        EXPECT_NEAR(second->getPFPL(), two, 1e-6) << step;
        EXPECT_NEAR(pos->getValue(101).getDouble(), one + two, 1e-6) << step;
    }

    // --- a closing spread of 2: frozen while it runs, released at its finish ---
    const auto closing = spreadOrder(arb, '1', DirectionType::Sell, 2, {a1, a2});
    arbtest::freeze(*closing, {2, true});
    reg.addOrder(closing);
    EXPECT_EQ(pos->getFrozenVolume(), 2);
    EXPECT_EQ(pos->getAvailable(), 1);
    ASSERT_TRUE(sendLeg(a1, "m2409", '1', '1', 2, 3006));
    counterparty("m2409", '0', '0', 3006, 2);
    ASSERT_TRUE(route(reg, *closing, 0, *a1));
    ASSERT_TRUE(sendLeg(a2, "m2501", '0', '1', 2, 3016));
    counterparty("m2501", '1', '0', 3016, 2);
    ASSERT_TRUE(route(reg, *closing, 1, *a2));
    EXPECT_EQ(reg.details().getDPosInfoByID(first->getID()), nullptr) << "closed out, oldest first";
    EXPECT_EQ(pos->getPosVol(), 1);
    arbtest::freeze(*closing, {0, true});
    closing->setEnd(true);
    reg.details().onCloseOrder_rs(closing);
    EXPECT_EQ(pos->getFrozenVolume(), 0);
    EXPECT_EQ(pos->getAvailable(), 1);
}

// Details of 3 and 4 units; a closing leg trade of 5 takes 3 from the older
// and 2 from the newer; the emptied detail leaves and its row is DELETED.
TEST_F(ArbPositionsSim, ClosingLegTradeOfFiveTakesTheOlderFirstAndItsRowIsDeleted) {
    auto a1 = logIn(2, "u1");
    auto a2 = logIn(3, "u2");
    const auto arb = addSpread(*a1, *a2);
    TempDir folder;
    LocalData store(to_wideFromUtf8(folder.str()));
    AccountMgr::getInstance().attachStore(&store);
    LocalIds::ArbDPosID.store(40);
    ArbPositions reg;
    for (int n : {3, 4}) {
        const auto o = spreadOrder(arb, '0', DirectionType::Buy, n, {a1, a2});
        reg.addOrder(o);
        ASSERT_TRUE(sendLeg(a1, "m2409", '0', '0', n, 3002));
        counterparty("m2409", '1', '0', 3002, n);
        ASSERT_TRUE(route(reg, *o, 0, *a1));
        o->setEnd(true);
        ASSERT_TRUE(sendLeg(a2, "m2501", '1', '0', n, 3020));
        counterparty("m2501", '0', '0', 3020, n);
        ASSERT_TRUE(route(reg, *o, 1, *a2));
    }
    const ArbDPosInfoRef older = reg.details().getDPosInfoByID(41);
    const ArbDPosInfoRef newer = reg.details().getDPosInfoByID(42);
    ASSERT_TRUE(older && newer);

    const auto closing = spreadOrder(arb, '1', DirectionType::Sell, 5, {a1, a2});
    reg.addOrder(closing);
    ASSERT_TRUE(sendLeg(a2, "m2501", '0', '1', 5, 3016));
    counterparty("m2501", '1', '0', 3016, 5);
    ASSERT_TRUE(route(reg, *closing, 1, *a2));
    ASSERT_TRUE(sendLeg(a1, "m2409", '1', '1', 5, 3006));
    counterparty("m2409", '0', '0', 3006, 5);
    const TradedInfoPtr five = nextTrade(*a1);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->volume, 5) << "one trade";
    EXPECT_TRUE(reg.details().onLegTraded_rs(*closing, *arbtest::legNode(0), *five));
    EXPECT_TRUE(older->isEmpty());
    EXPECT_EQ(newer->getLegInfo(0)->getVolume(), 2);
    EXPECT_EQ(reg.details().getDPosCount(), 1u);
    store.saveAll();
    EXPECT_EQ(store.getMaxID("SELECT DELETED FROM POSITIONS WHERE ID = 41;", -1), 1);
    EXPECT_EQ(store.getMaxID("SELECT DELETED FROM POSITIONS WHERE ID = 42;", -1), 0);
    AccountMgr::getInstance().attachStore(nullptr);
}

// A stored 1:1 detail of the spread in the program's registry.
std::string detailRow(const ArbCodeInfo& arb, int32_t id, int status, int volA, int volB) {
    auto batch = [](int v, const char* price) { return v ? "[[" + std::to_string(v) + "," + price + "]]" : std::string("[]"); };
    return R"({"a":")" + std::string(arb.getCodeKey().asTradeCodeKey()->getTradeCode()) + R"(","ad0":[1718150000,)" +
           std::to_string(id) + ",2,48,10.0," + std::to_string(status) +
           R"(,20240612],"ab2":"A-B","ab1":[{"a":"m2409","adl0":[2,48,49,1],"adl1":)" + batch(volA, "3000.0") +
           R"(},{"a":"m2501","adl0":[3,49,49,1],"adl1":)" + batch(volB, "3020.0") + "}]}";
}

ArbDPosInfoRef detailOf(const std::string& json) {
    JDoc doc(json.data(), json.size());
    return ArbDetailPositions::fromRow(doc);
}

// Trades typed at another terminal for the leg accounts: an open of 3 lots
// of B repairs the detail missing B by 1, the other 2 stay plain positions;
// a close that leaves the account below the spreads' claim trims, details
// missing a leg first. Event 1041 tells the screens.
TEST_F(ArbPositionsSim, TradesTypedElsewhereRepairAndTrimThroughTheAccounts) {
    holdBefore("u1", {{"m2409", "DCE", '0', 4, 3000, "      11"}});
    holdBefore("u2", {{"m2501", "DCE", '1', 4, 3020, "      21"}});
    // The registry is loaded before the accounts log in, as at start-up.
    auto a1 = makeAccount(2, "u1");
    auto a2 = makeAccount(3, "u2");
    const auto arb = addSpread(*a1, *a2);
    ArbDetailPositions& reg = ArbPositions::getInstance().details();
    const ArbDPosInfoRef d62 = detailOf(detailRow(*arb, 62, APS_MISSING_LEG, 1, 2));
    const ArbDPosInfoRef d61 = detailOf(detailRow(*arb, 61, APS_NORMAL, 1, 1));
    const ArbDPosInfoRef d60 = detailOf(detailRow(*arb, 60, APS_MISSING_LEG, 2, 1));
    reg.loadDetails(62, {d62, d61, d60});
    AccountMgr::getInstance().addAcc(a1, nullptr);
    AccountMgr::getInstance().addAcc(a2, nullptr);
    for (auto& a : {a1, a2}) {
        a->login();
        ASSERT_TRUE(waitLogined(*a));
        ASSERT_TRUE(eventually([&] { return a->positionSuit().isGenerated(); }, ms(20000)));
    }
    EXPECT_EQ(d60->getLegInfo(1)->getVolume(), 1) << "the claims equal the accounts at start-up";

    typed("u2", "m2501", '1', '0', 3018, 3);
    counterparty("m2501", '0', '0', 3018, 3);
    // The repair sets the leg's volume, then the detail's status.
    ASSERT_TRUE(eventually([&] { return d60->getLegInfo(1)->getVolume() == 2 && d60->getStatus() == APS_NORMAL; }))
        << d60->getLegInfo(1)->getVolume() << " " << int(d60->getStatus());
    EXPECT_EQ(d62->getLegInfo(1)->getVolume(), 2) << "misses A, not B";
    ASSERT_TRUE(eventually([&] {
        const LocalPosInfoPtr p = a2->getPosInfo(PosKey(key("m2501"), DirectionType::Sell, HedgeType::Speculation));
        return p && p->getVolume() == 7;
    }));
    ASSERT_TRUE(eventually([&] {
        const auto all = deliveries();
        return std::any_of(all.begin(), all.end(),
                           [](const MsgDelivery& d) { return d.id == kMsgSpreadPositionsChanged; });
    }));

    typed("u1", "m2409", '1', '1', 3005, 1);
    counterparty("m2409", '0', '0', 3005, 1);
    ASSERT_TRUE(eventually([&] { return d62->getLegInfo(0)->getVolume() == 0; }))
        << d60->getLegVolumeText() << " " << d61->getLegVolumeText() << " " << d62->getLegVolumeText();
    EXPECT_EQ(d60->getLegInfo(0)->getVolume(), 2) << "the older complete detail keeps its contracts";
    EXPECT_EQ(d61->getLegInfo(0)->getVolume(), 1);
    {
        std::unique_lock lock(reg.lock());
        for (const auto& d : {d60, d61, d62}) reg.removeDPosUnsafe(d);
    }
}

}  // namespace
}  // namespace vxtest
