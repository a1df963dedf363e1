#pragma once
// Logged-in, ready accounts that place orders through the smart-order entry
// against the simulated broker, with their order lists and order log read back.

#include <algorithm>

#include "Account/TradableCodes.h"
#include "Account/e2e/AccountSimFixture.h"
#include "Account/e2e/LimitOrder.h"
#include "Log/OrderLogDecoder.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "VXQuotation/CodeInfos.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"

namespace vxtest {

class OrdersSimTest : public AccountSimFixture {
protected:
    void SetUp() override {
        AccountSimFixture::SetUp();
        // The order log stays in memory for the whole test.
        TimingProfile::getInstance().orderLogWriteDelay = ms(600000);
        front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 1}}, 3800, 3200);
    }
    void TearDown() override {
        for (auto& r : roots) {
            std::unique_lock lock(r->rootLock());
            if (!r->isReleased()) r->release();
        }
        roots.clear();
        AccountSimFixture::TearDown();
    }

    // Logged in, the start-up answers in, the instrument list in the
    // catalogue, known to the manager, and ready: the positions' generation
    // belongs to the position suit, so the test declares it.
    std::shared_ptr<Account> ready(uint32_t id, const char* user) {
        auto a = makeAccount(id, user);
        AccountMgr::getInstance().addAcc(a, nullptr);
        a->login();
        EXPECT_TRUE(waitLogined(*a));
        // Today's list, not a key an earlier test of the process left filled.
        EXPECT_TRUE(eventually([&] { return CodeInfos::getInstance().isTradeCodesOfToday(); }));
        // The start-up queries are queued only after the login is marked, so
        // an empty queue alone may come before them: their last answer ends
        // them. Declared generated earlier, the books would refuse the
        // broker's positions that answer brings.
        EXPECT_TRUE(eventually([&] {
            std::lock_guard lock(a->positionSuit().mutex());
            return a->positionSuit().isQueriesDoneUnsafe();
        }));
        EXPECT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
        a->positionSuit().setGenerated(true);
        return a;
    }
    // Logged in with yesterday's positions generated from the broker's answers.
    std::shared_ptr<Account> readyWithPositions(uint32_t id, const char* user) {
        auto a = makeAccount(id, user);
        AccountMgr::getInstance().addAcc(a, nullptr);
        a->login();
        EXPECT_TRUE(waitLogined(*a));
        EXPECT_TRUE(eventually([&] { return CodeInfos::getInstance().isTradeCodesOfToday(); }));
        EXPECT_TRUE(eventually([&] { return a->positionSuit().isGenerated(); }));
        EXPECT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
        return a;
    }
    static CodeKey key(const char* code) { return CodeInfos::getInstance().getOrNewTradeCodeKey(code); }
    // rb2410 as the program knows it once the quote server's markets are in
    // too: its session group, its market and its product's status (pushed
    // by the front), so that fills with stop parameters pass the check
    // before a watcher takes them. Call after `ready`.
    void makeTradable() {
        tradable.setUpMarket();
        tradable.addQuoteSide(key("rb2410"));
        front.pushInstrumentStatus("SHFE", "rb", '2');
        const CodeKey product = key("rb");
        EXPECT_TRUE(eventually(
            [&] { return CTPTradeStatusesGlobal::getInstance().getVarietyStatus(product) != nullptr; }));
    }
    TradableCodes tradable;
    // The front pushes rb out of trading (status 6, closed); true once the
    // program knows it.
    bool closeRb() {
        front.pushInstrumentStatus("SHFE", "rb", '6');
        const CodeKey product = key("rb");
        return eventually([&] {
            auto status = CTPTradeStatusesGlobal::getInstance().getVarietyStatus(product);
            return status && status->status == '6';
        });
    }

    std::shared_ptr<AccSmartOrder> start(const std::shared_ptr<Account>& a, char direction, int volume,
                                         double price = 3500, const char* code = "rb2410") {
        auto node = startLimitOrder(SelAccGroup(a), code, direction, '0', volume, price);
        if (node) roots.push_back(node);
        return node;
    }
    // Waits until every request sent before now has reached the broker: it
    // answers in order, so a new resting order's answer comes last.
    void drain(const std::shared_ptr<Account>& a) {
        auto marker = start(a, '0', 1, 3300);
        ASSERT_TRUE(marker);
        ASSERT_TRUE(eventually([&] { return marker->recorder().getOrderIds().size() == 1; }));
    }
    // A request started as order entry starts it, its root kept for the
    // tear-down; null when it did not start.
    std::shared_ptr<AccSmartOrder> startKept(InsertOrderInfoEx& r) {
        auto root = TradeOrders::startOrder(r, 3306);
        if (!root) return nullptr;
        auto node = std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this());
        roots.push_back(node);
        return node;
    }
    static std::shared_ptr<FinalOrderBase> finalOf(const AccSmartOrder& r) {
        return std::static_pointer_cast<FinalOrderBase>(r.getChild());
    }
    static std::vector<int32_t> listIds(const AccountBase& a, int type) {
        std::vector<int32_t> ids;
        const auto view = a.getOrderKeys(type);
        if (!view.list) return ids;
        std::shared_lock lock(*view.lock);
        for (const auto& k : *view.list) ids.push_back(k.id);
        return ids;
    }
    // The kinds of the order log's records from the first order insert on.
    static std::vector<int> orderLogKinds(AccountBase& a) {
        std::vector<int> kinds;
        auto records = OrderLogDecoder::records(a.orderLog().pendingBytes());
        if (!records) return {-1};
        bool started = false;
        for (const auto& r : *records) {
            started = started || r.kind == 0;
            // Position answers follow the fills; only the order's own records count here.
            if (started && (r.kind == 0 || r.kind == 2 || r.kind == 3 || r.kind == 4)) kinds.push_back(r.kind);
        }
        return kinds;
    }

    std::vector<std::shared_ptr<AccSmartOrder>> roots;
};

}  // namespace vxtest
