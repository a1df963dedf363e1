// A whole trading day of root orders through "local.db": the write-behind save
// writes them in one batch, a fresh store at the next start hands each row back
// to its account, and one catch-up routes the broker's answers (booked before
// the load) into the restored trees. The count is small here (the sanitized
// build runs every report through its checks); bench_orderrouting runs the
// same path at 200,000 orders.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/LocalData/LocalData.h"
#include "Include/VXFunctions.h"
#include "Order/OrderFixture.h"

namespace orders {
namespace {

constexpr int kOrders = 400;

class DayStoreTest : public OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        // The store's day is the trading dates' own (the books set it to
        // kDay): a source of its own here would replace theirs for every later
        // test of the process, which has no way to put it back.
        std::filesystem::create_directories(folder());
    }
    void TearDown() override {
        AccountMgr::getInstance().attachStore(nullptr);
        store.reset();
        for (const auto& root : account->copyPlainOrders()) {
            std::unique_lock lock(root->rootLock());
            if (!root->getOrder()->isReleased()) root->getOrder()->release();
        }
        OrderTest::TearDown();
    }
    std::filesystem::path folder() const { return std::filesystem::path(dir.str()) / "day"; }
    void openStore() {
        store = std::make_unique<LocalData>(to_wide(folder().string()));
        ASSERT_TRUE(store->isOpen());
        AccountMgr::getInstance().attachStore(store.get());
    }

    // Order n: key n + 1, request 5000 + n, sent on session (1, 100); one a
    // second from 09:00, so the lists' newest first is the highest key first.
    static CTP_677::CThostFtdcOrderField report(int n, bool done) {
        Order o;
        o.seq = n + 1;
        o.volume = 2;
        o.status = done ? '0' : '3';
        o.traded = done ? 2 : 0;
        const std::string time = "09:" + twoDigits(n / 60 % 60) + ":" + twoDigits(n % 60);
        o.time = time.c_str();
        auto rec = books::orderReport(o);
        rec.RequestID = 5000 + n;
        rec.FrontID = 1;
        rec.SessionID = 100;
        return rec;
    }
    static CTP_677::CThostFtdcTradeField fill(int n, int part) {
        const std::string id = std::to_string(100000 + 2 * n + part);
        books::Trade t;
        t.id = id.c_str();
        t.seq = n + 1;
        return books::tradeReport(t);
    }
    static std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

    std::unique_ptr<LocalData> store;
};

TEST_F(DayStoreTest, ADayOfOrdersIsSavedLoadedAndCaughtUpInOnePass) {
    vxtest::AssertCounter asserts;
    openStore();
    account->positionSuit().setGenerated(true);
    // The day before the kill: each order sent, accepted and traded in full.
    for (int n = 0; n < kOrders; ++n) {
        auto r = root();
        auto f = finalOf(*r);
        f->setRequestID(5000 + n);
        f->setSession(1, 100);
        account->addOrder(part(r));
        account->addFinalRequesting(f);
        auto accepted = report(n, false);
        account->onRtnOrder(accepted);
        for (int p = 0; p < 2; ++p) {
            auto t = fill(n, p);
            account->onTradeReturn(&t);
        }
        auto done = report(n, true);
        account->onRtnOrder(done);
    }
    store->saveAll();
    EXPECT_EQ(store->pendingCount(), 0u);

    // The kill: the trees are lost without a word to the store.
    AccountMgr::getInstance().attachStore(nullptr);
    store.reset();
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        r->release();
    }
    roots.clear();
    account->clearOrders();
    account->positionSuit().clear();

    // The restart: the broker's answers are booked and replayed, then the
    // day's roots come back from the file.
    for (int n = 0; n < kOrders; ++n) {
        auto done = report(n, true);
        account->onRtnOrder(done);
    }
    for (int n = 0; n < kOrders; ++n)
        for (int p = 0; p < 2; ++p) {
            auto t = fill(n, p);
            account->onQueriedTrade(&t, nullptr, 0, n == kOrders - 1 && p == 1);
        }
    account->positionSuit().setGenerated(true);
    account->onInitialized();
    openStore();
    store->loadOrders();

    ASSERT_EQ(account->plainOrderCount(), static_cast<size_t>(kOrders)) << "each root once";
    int misrouted = 0;
    for (int n = 0; n < kOrders; ++n) {
        const auto f = account->getFinalOrder(n + 1);
        if (!f) {
            ADD_FAILURE() << "order " << n + 1 << " has no final order";
            continue;
        }
        auto* node = static_cast<AccSmartOrder*>(f->getRootRef()->getOrder());
        misrouted += !(f->isEnd_s() && (f->getFlags() & SmartOrderBase::kAllTraded) &&
                       node->recorder().getTradedVolume() == 2 && f->getRequestID() == 5000 + n);
    }
    EXPECT_EQ(misrouted, 0) << "every root ended with its own two fills";
    const std::vector<int32_t> listed = listIds(0);
    ASSERT_EQ(listed.size(), static_cast<size_t>(kOrders));
    EXPECT_EQ(listed.front(), kOrders);
    EXPECT_TRUE(std::is_sorted(listed.rbegin(), listed.rend())) << "the order grid's rows newest first";
    EXPECT_EQ(asserts.delta(), 0u);
}

}  // namespace
}  // namespace orders
