#pragma once
// Spread positions against the simulated broker: investors u1 (leg A, m2409)
// and u2 (leg B, m2501) with yesterday's positions, a third investor u3 who
// trades against them from another terminal, the spread A − B over the two
// accounts, and helpers that send the legs as plain orders and hand each
// real trade to the routes a spread order calls.

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AccountSim/AccountSimFixture.h"
#include "Sim/SimOrderSupport.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/Position/TradedInfos.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/ArbFormula.h"
#include "VXQuotation/CodeInfos.h"

namespace vxtest {

// Yesterday's opening trade of an investor, held today.
struct ArbHolding {
    const char* instrument;
    char direction;
    int volume;
    double price;
    const char* tradeId;
};

inline void holdLeg(simctp::SimAccount& a, const ArbHolding& h) {
    simctp::SimDetail d;
    d.instrument = h.instrument;
    d.exchange = "DCE";
    d.openDate = "20240611";
    d.tradeId = h.tradeId;
    d.direction = h.direction;
    d.volume = h.volume;
    d.openPrice = h.price;
    d.lastSettlement = h.price;
    d.margin = h.price * 10 * h.volume * 0.1;
    a.details.push_back(d);
    const char side = h.direction == THOST_FTDC_D_Buy ? THOST_FTDC_PD_Long : THOST_FTDC_PD_Short;
    auto p = std::find_if(a.positions.begin(), a.positions.end(),
                          [&](const simctp::SimPosition& x) { return x.instrument == h.instrument && x.direction == side; });
    if (p == a.positions.end()) {
        simctp::SimPosition fresh;
        fresh.instrument = h.instrument;
        fresh.exchange = "DCE";
        fresh.direction = side;
        a.positions.push_back(fresh);
        p = a.positions.end() - 1;
    }
    p->yesterday += h.volume;
    p->openCost += h.price * 10 * h.volume;
    p->margin += d.margin;
    p->preSettlement = h.price;
}

// A limit order of another terminal of the investor on a DCE instrument.
inline CTP_677::CThostFtdcInputOrderField terminalOrder(const char* investor, const char* code, char direction,
                                                        char offset, double price, int volume) {
    CTP_677::CThostFtdcInputOrderField o{};
    std::strcpy(o.BrokerID, "9999");
    std::strcpy(o.InvestorID, investor);
    std::strcpy(o.InstrumentID, code);
    std::strcpy(o.ExchangeID, "DCE");
    o.Direction = direction;
    o.CombOffsetFlag[0] = offset;
    o.CombHedgeFlag[0] = '1';
    o.OrderPriceType = '2';
    o.LimitPrice = price;
    o.VolumeTotalOriginal = volume;
    o.TimeCondition = '3';
    o.VolumeCondition = '1';
    return o;
}

class ArbSimTest : public AccountSimFixture {
protected:
    void SetUp() override {
        AccountSimFixture::SetUp();
        simctp::SimAccount u3;
        u3.brokerId = "9999";
        u3.investorId = "u3";
        u3.password = "secret";
        u3.money.preBalance = 1000000;
        front.broker().addAccount(u3);
        // Books far from the test's prices: orders rest until u3 trades.
        front.broker().setBook("m2409", {{2900, 1}}, {{3100, 1}}, 3300, 2700);
        front.broker().setBook("m2501", {{2900, 1}}, {{3100, 1}}, 3300, 2700);
    }
    void TearDown() override {
        for (auto& r : roots) {
            std::unique_lock lock(r->rootLock());
            if (!r->isReleased()) r->release();
        }
        roots.clear();
        for (auto& a : accounts)
            if (a) a->stop();
        ArbPositions::getInstance().clearOrders();
        AccountSimFixture::TearDown();
    }

    // Gives the investor yesterday's positions before it logs in.
    void holdBefore(const char* investor, std::initializer_list<ArbHolding> holdings) {
        auto a = *front.broker().account("9999", investor);
        for (const ArbHolding& h : holdings) holdLeg(a, h);
        front.broker().addAccount(a);
    }
    // Logged in and generated from the start-up answers.
    std::shared_ptr<Account> logIn(uint32_t id, const char* user) {
        auto a = makeAccount(id, user);
        AccountMgr::getInstance().addAcc(a, nullptr);
        a->login();
        EXPECT_TRUE(waitLogined(*a));
        EXPECT_TRUE(eventually([&] { return a->positionSuit().isGenerated(); }, ms(20000)));
        return a;
    }
    static CodeKey key(const char* code) { return CodeInfos::getInstance().getOrNewTradeCodeKey(code); }

    // The spread A − B, A in account a, B in account b, ratios 1:1.
    std::shared_ptr<ArbCodeInfo> addSpread(const AccountBase& a, const AccountBase& b) {
        auto arb = std::make_shared<ArbCodeInfo>();
        arb->name = L"豆粕价差";
        arb->setLegInfo(0, key("m2409"), static_cast<int32_t>(a.getID()), '1', 1);
        arb->setLegInfo(1, key("m2501"), static_cast<int32_t>(b.getID()), '1', 1);
        ArbFormulaCheck check;
        std::wstring error, warnings;
        EXPECT_TRUE(check.validate(L"A-B", 2, error, warnings)) << to_utf8String(error);
        EXPECT_TRUE(arb->setFormula(check, 2));
        std::unique_lock lock(CodeInfos::getInstance().spreadLock());
        EXPECT_TRUE(CodeInfos::getInstance().addArbCodeUnsafe(arb));
        return arb;
    }
    std::shared_ptr<ArbSmartOrder> spreadOrder(const std::shared_ptr<ArbCodeInfo>& arb, char offset,
                                               DirectionType dir, int volume,
                                               const std::vector<std::shared_ptr<Account>>& legs) {
        ArbSmartOrder::Params p;
        p.id = ++orderIds;
        p.code = arb->getCodeKey();
        p.direction = dir;
        p.offsetFlag = offset;
        p.volume = volume;
        p.price = 10;
        p.createTime = 1718150000;
        for (const auto& acc : legs) p.legs.push_back({acc, HedgeType::Speculation, 1});
        return std::make_shared<ArbSmartOrder>(std::move(p));
    }
    // A plain order of a leg account, as a spread order's leg would be sent.
    std::shared_ptr<AccSmartOrder> sendLeg(const std::shared_ptr<Account>& a, const char* code, char direction,
                                           char offset, int volume, double price) {
        InsertOrderInfoEx r;
        r.code = key(code);
        r.target = SelAccGroup(a);
        r.direction = direction;
        r.offsetFlag = offset;
        r.price = price;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        auto root = TradeOrders::startOrder(r, 3306);
        EXPECT_TRUE(root);
        if (!root) return nullptr;
        auto node = std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this());
        roots.push_back(node);
        EXPECT_TRUE(eventually([&] {
            return (std::static_pointer_cast<FinalOrderBase>(node->getChild())->getFlags() & SmartOrderBase::kPlaced) != 0;
        }));
        return node;
    }
    static int32_t orderKeyOf(const AccSmartOrder& o) {
        return std::static_pointer_cast<FinalOrderBase>(o.getChild())->getOrderKey();
    }
    // u3 trades against a resting leg order.
    void counterparty(const char* code, char direction, char offset, double price, int volume) {
        front.insertForeignOrder("9999", "u3", 7, terminalOrder("u3", code, direction, offset, price, volume));
    }
    // A trade of the investor typed at another terminal.
    void typed(const char* investor, const char* code, char direction, char offset, double price, int volume) {
        // One session of the other terminal per investor.
        const int session = investor[1] == '1' ? 9 : 8;
        front.insertForeignOrder("9999", investor, session, terminalOrder(investor, code, direction, offset, price, volume));
    }
    // The account's next trade not seen before (waits for it).
    TradedInfoPtr nextTrade(AccountBase& a) {
        TradedInfoPtr found;
        eventually(
            [&] {
                for (const TradedInfoPtr& t : a.positionSuit().trades().getTradedInfos(TradedInfos::kAll)) {
                    const std::string id = std::to_string(a.getID()) + "/" + t->tradeID.c_str();
                    if (seen.insert(id).second) {
                        found = t;
                        return true;
                    }
                }
                return false;
            },
            ms(20000));
        return found;
    }

    std::vector<std::shared_ptr<AccSmartOrder>> roots;
    std::set<std::string> seen;
    int32_t orderIds = 1000;
};

}  // namespace vxtest
