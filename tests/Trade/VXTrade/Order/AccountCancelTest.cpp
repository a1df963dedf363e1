// Cancels that need no broker: a month-roll row stops its root, and a
// cancel-all task finds its account gone.

#include <condition_variable>
#include <latch>
#include <thread>

#include "Include/Thread/ThreadPool.h"
#include "Order/OrderFixture.h"
#include "Trade/VXTrade/LastOrderInfos.h"

namespace orders {
namespace {

using CancelTest = OrderTest;

TEST_F(CancelTest, AMonthRollKeyStopsTheRollAndSendsNothing) {
    InsertOrderInfoEx r = request(2, '1', '1');
    r.code = infos().getTradeCodeKey(std::string_view("SP rb2410&rb2501"));
    auto roll = root<TransMonthAccSmartOrder>(r);
    {
        std::unique_lock lock(roll->rootLock());
        roll->setRootAction_rw(RootSmartOrderBase::kRunning);
        roll->start_rw({});
    }
    account->addOrder({roll, static_cast<RootSmartOrderBase*>(roll.get())});
    const size_t refusals = errorRecordsWith(L"账号未登录");
    EXPECT_TRUE(account->cancelOrder({AccountBase::OrderListKey::kMonthRoll, roll->getID(), 0}, 104).empty());
    EXPECT_EQ(roll->getRootAction(), RootSmartOrderBase::kCompleted) << "stopped, then finished cancelled";
    EXPECT_TRUE(roll->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_EQ(errorRecordsWith(L"账号未登录"), refusals) << "no order action";
    EXPECT_EQ(account->cancelOrder({AccountBase::OrderListKey::kMonthRoll, roll->getID() + 1, 0}, 104),
              AccountBase::kOrderNotFoundText);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(account->cancelOrder({7, roll->getID(), 0}, 104), AccountBase::kOrderNotFoundText);
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(CancelTest, ACancelAllTaskOfAnAccountGoneMeanwhileDoesNothing) {
    auto gone = std::make_shared<Account>(AccountMgr::newAccID(), "u9", L"", "pw");
    Order o;
    auto rec = books::orderReport(o);
    books::put(rec.InvestorID, "u9");
    gone->onRtnOrder(rec);
    const std::wstring source = gone->getShowName();
    auto recordsOfGone = [&] {
        size_t n = 0;
        auto& file = Logs::getInstance().ordinary();
        for (size_t i = 0; i < file.size(); ++i)
            if (auto r = file.at(i); r && r->source == source) ++n;
        return n;
    };
    const size_t before = recordsOfGone();
    // Every worker waits, so the task runs only after the account is gone.
    // The latches are shared with the workers: a worker can still be waking
    // inside wait() after the count reached zero and this test returned.
    VXThreadPool& pool = VXThreadPool::getInstance();
    auto release = std::make_shared<std::latch>(1);
    const size_t workers = pool.workerCount();
    for (size_t i = 0; i < workers; ++i) pool.add([release] { release->wait(); });
    ASSERT_TRUE(gone->cancelAllOrders(104, false));
    // The recent-order history and the pending account events hold it too.
    LastOrderInfos::getInstance().clear();
    CompanyMsgCenter::getInstance().takePending();
    std::weak_ptr<Account> watch = gone;
    // Let go on another thread: the account's end may itself wait for the pool.
    std::thread end([&gone] { gone.reset(); });
    while (!watch.expired()) std::this_thread::yield();
    release->count_down();
    end.join();
    // Every worker holds one of these at once, so the cancel task before them
    // has finished.
    auto drained = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(workers));
    for (size_t i = 0; i < workers; ++i) pool.add([drained] { drained->arrive_and_wait(); });
    drained->wait();
    // A live account without a library would have written a refusal per order.
    EXPECT_EQ(recordsOfGone(), before);
}

}  // namespace
}  // namespace orders
