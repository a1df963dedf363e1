// Operations on every account at once: the exit's winding up of strategy
// orders as "t5"/"t6" say, the start, listing and clearing of the strategy
// orders restored at start-up, emptying the manager, and the rebuild after a
// code-table download.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Account/AccountMgrFixture.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace {

// A root carrying a strategy rule (type 101) whose node records what the
// account and the manager ask of it.
class StrategyRoot : public AccSmartOrder {
public:
    using AccSmartOrder::AccSmartOrder;
    int32_t getStrategyType() const override { return 101; }
    bool resume_rw(uint32_t logType) override {
        calls.push_back("resume " + std::to_string(logType));
        if (onResume) onResume();
        return true;
    }
    void pause_rw() override { calls.push_back("pause"); }
    void stop_rw() override { calls.push_back("stop"); }
    void closeAll_rw(bool closeFlag, uint32_t logType) override {
        calls.push_back("closeAll " + std::to_string(closeFlag) + " " + std::to_string(logType));
    }

    std::vector<std::string> calls;
    std::function<void()> onResume;
};

std::string rootJson(uint32_t accountId, int id, int action) {
    return R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":)" + std::to_string(id) +
           R"(,"o2":1718150400,"o0":1,"o5":[64],"r":)" + std::to_string(accountId) +
           R"(,"a":"rb2410","rob0":[0,3306,)" + std::to_string(action) + "]}";
}

class AccountRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        accmgr::installDefaultServer();
        AccountMgr::setMaxAccID(0);
        login = std::make_shared<Account>(1, "login", L"", "pw");
        mgr.setLoginAcc(login);
        mgr.addAcc(login, nullptr);
        other = std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"", "pw");
        mgr.addAcc(other, nullptr);
    }
    void TearDown() override {
        for (const AccountRef& acc : {login, other}) acc->clearOrders();
        mgr.clear();
        TradeServers::getInstance().setDefServerSource({});
        setTradeSettings("{}");
        CompanyMsgCenter::getInstance().takePending();
    }

    // A strategy root of the account, filed in its strategy list, in the
    // state asked: 0 new, 1 running, 2 paused, 3 stopped, 4 completed.
    std::shared_ptr<StrategyRoot> strategy(const AccountRef& acc, int id, uint8_t action) {
        const std::string json = rootJson(acc->getID(), id, action == RootSmartOrderBase::kRunning ? 2 : action);
        JDoc doc(json.data(), json.size());
        auto root = std::make_shared<StrategyRoot>(doc.root());
        if (action == RootSmartOrderBase::kRunning) {
            root->resume(3337);
            root->calls.clear();
        }
        if (action == RootSmartOrderBase::kCompleted) root->setFlags(SmartOrderBase::kFinished);
        EXPECT_EQ(root->getRootAction(), action);
        acc->addOrder({root, static_cast<RootSmartOrderBase*>(root.get())});
        return root;
    }

    void setTradeSettings(const std::string& trade) {
        const std::string path = (dir / "global.json").string();
        vxtest::writeFile(path, R"({"Trade":)" + trade + "}");
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }

    vxtest::TempDir dir;
    AccountMgr mgr;
    AccountRef login;
    AccountRef other;
};

// The exit winds up every strategy root of every account as the trade
// settings say; finished roots are left as they are, and the accounts stop.
TEST_F(AccountRunTest, ExitWindsUpStrategyOrdersAsT5AndT6Say) {
    struct Case {
        const char* settings;
        uint8_t running;  // what a running root becomes
        std::vector<std::string> runningCalls;
        uint8_t paused;  // what a paused one becomes
        std::vector<std::string> pausedCalls;
    };
    using R = RootSmartOrderBase;
    const Case cases[] = {
        {"{}", R::kPaused, {"pause"}, R::kPaused, {}},
        {R"({"t5":false,"t6":false})", R::kPaused, {"pause"}, R::kPaused, {}},
        {R"({"t5":1,"t6":"yes"})", R::kPaused, {"pause"}, R::kPaused, {}},  // only JSON true counts
        {R"({"t5":true})", R::kStopped, {"stop"}, R::kStopped, {"stop"}},
        {R"({"t5":true,"t6":false})", R::kStopped, {"stop"}, R::kStopped, {"stop"}},
        {R"({"t6":true})", R::kStopped, {"closeAll 0 3303"}, R::kStopped, {"closeAll 0 3303"}},
        {R"({"t5":true,"t6":true})", R::kStopped, {"closeAll 1 3303"}, R::kStopped, {"closeAll 1 3303"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        setTradeSettings(c.settings);
        auto running = strategy(login, 5, R::kRunning);
        auto paused = strategy(other, 6, R::kPaused);
        auto completed = strategy(other, 7, R::kCompleted);
        other->setStarted(true);
        vxtest::AssertCounter asserts;
        mgr.exit();
        EXPECT_EQ(asserts.delta(), 0u);
        EXPECT_EQ(running->getRootAction(), c.running);
        EXPECT_EQ(running->calls, c.runningCalls);
        EXPECT_EQ(paused->getRootAction(), c.paused);
        EXPECT_EQ(paused->calls, c.pausedCalls);
        EXPECT_EQ(completed->getRootAction(), R::kCompleted);
        EXPECT_TRUE(completed->calls.empty());
        EXPECT_FALSE(other->isStarted());  // stopped: no login wanted
        login->clearOrders();
        other->clearOrders();
    }
}

// A stop is accepted from every action but completed: a completed root's
// tree has ended, so a stop (the user's, racing the completion) or the exit's
// close-all after one must not act on it. The refusal is no fault: a plain
// record, no assertion; stop() then neither stops the tree nor saves it.
TEST_F(AccountRunTest, AStopIsRefusedOnlyForACompletedRoot) {
    using R = RootSmartOrderBase;
    struct Case {
        uint8_t from;
        bool accepted;
        uint8_t after;
        std::vector<std::string> calls;  // of stop()
    };
    const Case cases[] = {
        {R::kNew, true, R::kStopped, {"stop"}},
        {R::kRunning, true, R::kStopped, {"stop"}},
        {R::kPaused, true, R::kStopped, {"stop"}},
        {R::kStopped, true, R::kStopped, {"stop"}},
        {R::kCompleted, false, R::kCompleted, {}},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.from));
        auto direct = strategy(login, ++id, c.from);
        auto stopped = strategy(login, ++id, c.from);
        vxtest::AssertCounter asserts;
        vxtest::LogCapture log;
        {
            std::unique_lock lock(direct->rootLock());
            EXPECT_EQ(direct->setRootAction_rw(R::kStopped), c.accepted);
        }
        EXPECT_EQ(direct->getRootAction(), c.after);
        stopped->stop();
        EXPECT_EQ(stopped->getRootAction(), c.after);
        EXPECT_EQ(stopped->calls, c.calls);
        EXPECT_EQ(asserts.delta(), 0u);
        EXPECT_EQ(log.count("stop refused, it is completed"), c.accepted ? 0u : 2u) << log.text();
    }
}

// Paused at exit, a strategy root is saved paused, comes back paused and is
// offered again: it counts as unfinished.
TEST_F(AccountRunTest, APausedStrategyOrderComesBackPausedAndUnfinished) {
    auto running = strategy(login, 5, RootSmartOrderBase::kRunning);
    mgr.exit();
    JDocMut saved;
    saved.create();
    running->save_rr(saved);
    const JDoc text = [&] {
        JDoc d;
        d = saved;
        return d;
    }();
    login->clearOrders();
    auto restored = std::make_shared<StrategyRoot>(text.root());
    EXPECT_EQ(restored->getRootAction(), RootSmartOrderBase::kPaused);
    login->addOrder({restored, static_cast<RootSmartOrderBase*>(restored.get())});
    EXPECT_TRUE(mgr.hasRootsToResume());
    ASSERT_EQ(mgr.getRootsToResume().size(), 1u);
    EXPECT_EQ(mgr.getRootsToResume()[0]->getID(), 5);
}

// Only what is neither finished nor stopped is started (with 3342), listed
// and counted; clearing removes every strategy order of every account.
TEST_F(AccountRunTest, StartListAndClearRestoredStrategyOrders) {
    using R = RootSmartOrderBase;
    auto p1 = strategy(login, 3, R::kPaused);
    auto stopped = strategy(login, 4, R::kStopped);
    auto done = strategy(other, 5, R::kCompleted);
    auto p2 = strategy(other, 6, R::kPaused);
    EXPECT_TRUE(mgr.hasRootsToResume());
    std::vector<int32_t> ids;
    for (const auto& r : mgr.getRootsToResume()) ids.push_back(r->getID());
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 6}));  // account by account in id order

    mgr.resumeRoots();
    EXPECT_EQ(p1->calls, std::vector<std::string>{"resume 3342"});
    EXPECT_EQ(p2->calls, std::vector<std::string>{"resume 3342"});
    EXPECT_TRUE(stopped->calls.empty());
    EXPECT_TRUE(done->calls.empty());
    EXPECT_EQ(p1->getRootAction(), R::kRunning);

    for (const auto& r : {p1, p2}) r->stop();
    EXPECT_FALSE(mgr.hasRootsToResume());

    mgr.clearStrategyOrders();
    EXPECT_TRUE(login->getStrategyOrders(101).empty());
    EXPECT_TRUE(other->getStrategyOrders(101).empty());
    for (const auto& r : {p1, stopped, done, p2}) EXPECT_TRUE(r->isReleased());
}

// A resumed root holds its own lock while it runs; the report route takes
// the order lists under a root lock. The start must not hold the order lists
// while it resumes, or the two deadlock: another thread changing the lists
// during a resume gets through.
TEST_F(AccountRunTest, StartResumesOutsideTheAccountsOrderListLock) {
    auto paused = strategy(login, 3, RootSmartOrderBase::kPaused);
    bool listsFree = false;
    paused->onResume = [&] {
        auto filing = std::async(std::launch::async, [&] {
            const std::string json = rootJson(login->getID(), 9, 2);
            JDoc doc(json.data(), json.size());
            auto plain = std::make_shared<AccSmartOrder>(doc.root());
            login->addOrder({plain, static_cast<RootSmartOrderBase*>(plain.get())});
        });
        listsFree = filing.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    mgr.resumeRoots();
    EXPECT_TRUE(listsFree);
    EXPECT_EQ(login->plainOrderCount(), 1u);
}

// Emptied: nothing is found any more; the default key and the deleted user
// ids stay, and the accounts live on with whoever still holds them.
TEST_F(AccountRunTest, ClearEmptiesTheListsButKeepsTheDefaultKey) {
    AccGroupRef group = mgr.newAccGroup(L"组");
    ASSERT_TRUE(mgr.setDefSelAccGroup(SelAccGroup(group)));
    auto gone = std::make_shared<Account>(AccountMgr::newAccID(), "8009", L"", "pw");
    mgr.addAcc(gone, nullptr);
    ASSERT_EQ(mgr.delAcc(gone), L"");
    mgr.clear();
    EXPECT_EQ(mgr.getAccRef(1), nullptr);
    EXPECT_EQ(mgr.getAccRefByUserID("8001"), nullptr);
    EXPECT_EQ(mgr.getLoginAccRef(), nullptr);
    EXPECT_EQ(mgr.getAccGroupRefByName(L"组"), nullptr);
    EXPECT_EQ(mgr.getAccCount(), 0u);
    EXPECT_EQ(mgr.getNoGroupAccCount(), 0u);
    EXPECT_FALSE(mgr.getDefSelAccGroup());
    EXPECT_TRUE(mgr.getDefSelKey() == SelAccGroupKey(SelAccGroupKeyView::kGroup, 3));
    EXPECT_EQ(mgr.getDeletedUserIDs(), std::set<std::string>{"8009"});
    EXPECT_EQ(login->getID(), 1u);  // still held here
}

// Each download is told to the user: 4001 from the own quote server, 4000
// from the trade front, "下载完成", then 1031. (The rebuild of the positions
// after the trade front's list is the position suit's test.)
TEST_F(AccountRunTest, CodesUpdatedLogsWhereTheTablesCameFrom) {
    struct Case {
        bool fromQuoteServer;
        int32_t logType;
    };
    for (const Case c : {Case{true, 4001}, Case{false, 4000}}) {
        SCOPED_TRACE(c.logType);
        CompanyMsgCenter::getInstance().takePending();
        mgr.onCodesUpdated(c.fromQuoteServer);
        const auto record = Logs::getInstance().ordinary().at(0);  // newest first
        ASSERT_TRUE(record);
        EXPECT_EQ(record->type, c.logType);
        EXPECT_EQ(record->text, L"下载完成");
        EXPECT_FALSE(record->isError);
        bool posted = false;
        for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) posted |= d.id == kMsgLogRecord;
        EXPECT_TRUE(posted);
    }
}

}  // namespace
