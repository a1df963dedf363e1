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

#include "Account/e2e/AccountSimFixture.h"
#include "Account/e2e/ArbOrderSupport.h"
#include "Account/e2e/LimitOrder.h"
#include "Account/e2e/SimHoldings.h"
#include "Position/ArbTestSpreads.h"
#include "e2e/SimOrderSupport.h"
#include "e2e/TreeFinals.h"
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

class ArbSimTest : public AccountSimFixture {
protected:
    void SetUp() override {
        AccountSimFixture::SetUp();
        // The process's spread details, as a fresh start with nothing stored:
        // details an earlier test left would take this test's leg trades.
        ArbPositions::getInstance().details().loadDetails(0, {});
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
    void holdBefore(const char* investor, std::initializer_list<Holding> holdings) {
        auto a = *front.broker().account("9999", investor);
        for (const Holding& h : holdings) hold(a, h);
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
        return arbtest::registerSpread(L"豆粕价差", {{key("m2409"), a.getAccountID()}, {key("m2501"), b.getAccountID()}},
                                       L"A-B");
    }
    std::shared_ptr<ArbSmartOrder> spreadOrder(const std::shared_ptr<ArbCodeInfo>& arb, char offset,
                                               DirectionType dir, int volume,
                                               const std::vector<std::shared_ptr<Account>>& legs) {
        return arbtest::makeSpreadOrder(*arb, offset, dir, volume, {legs.begin(), legs.end()});
    }
    // A plain order of a leg account, as a spread order's leg would be sent.
    std::shared_ptr<AccSmartOrder> sendLeg(const std::shared_ptr<Account>& a, const char* code, char direction,
                                           char offset, int volume, double price) {
        auto node = startLimitOrder(SelAccGroup(a), code, direction, offset, volume, price);
        EXPECT_TRUE(node);
        if (!node) return nullptr;
        roots.push_back(node);
        // A close may be fitted into parts: each of them placed.
        EXPECT_TRUE(eventually([&] {
            std::shared_lock lock(node->rootLock());
            const auto finals = finalsOf(*node);
            return !finals.empty() && std::all_of(finals.begin(), finals.end(), [](const auto& f) {
                return (f->getFlags() & SmartOrderBase::kPlaced) != 0;
            });
        }));
        return node;
    }
    static int32_t orderKeyOf(const AccSmartOrder& o) {
        std::shared_lock lock(o.rootLock());
        const auto finals = finalsOf(o);
        return finals.empty() ? 0 : finals.front()->getOrderKey();
    }
    // u3 trades against a resting leg order.
    void counterparty(const char* code, char direction, char offset, double price, int volume) {
        front.insertForeignOrder("9999", "u3", 7, foreignOrder("u3", direction, price, volume, 0, code, offset));
    }
    // A trade of the investor typed at another terminal.
    void typed(const char* investor, const char* code, char direction, char offset, double price, int volume) {
        // One session of the other terminal per investor.
        const int session = investor[1] == '1' ? 9 : 8;
        front.insertForeignOrder("9999", investor, session, foreignOrder(investor, direction, price, volume, 0, code, offset));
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
};

}  // namespace vxtest
