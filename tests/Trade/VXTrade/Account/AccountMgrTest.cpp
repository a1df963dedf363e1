// The account manager: one id counter for accounts and groups, the events of
// every change, membership, the default selection and its fallback to the
// login account, and damaged input (duplicate user ids, group names).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXTiming.h"
#include "Account/AccountMgrFixture.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace {

using accmgr::takeEvents;
using accmgr::takeEventsUntil;

class AccountMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_timing = TimingProfile::getInstance();
        // A default group asks for money once at its selection, and not again
        // while a case runs.
        TimingProfile::getInstance().groupMoneyPeriod = std::chrono::hours(1);
        accmgr::installDefaultServer();
        AccountMgr::setMaxAccID(0);
        takeEvents();
    }
    void TearDown() override {
        mgr.clear();
        // A deleted account's condition orders leave on a pool worker: a task
        // left running into the next case took that case's rules of an account
        // with the same id (every case draws its ids afresh).
        EXPECT_TRUE(vxtest::drainPool());
        TradeServers::getInstance().setDefServerSource({});
        takeEvents();
        TimingProfile::getInstance() = m_timing;
    }

    AccountRef newAcc(const char* user) {
        return std::make_shared<Account>(AccountMgr::newAccID(), user, L"", "pw");
    }
    // New accounts in no group, in order.
    std::vector<AccountRef> addAccs(std::initializer_list<const char*> users) {
        std::vector<AccountRef> out;
        for (const char* user : users) {
            out.push_back(newAcc(user));
            mgr.addAcc(out.back(), nullptr);
        }
        return out;
    }
    // The login account as the login flow installs it: id 1, then listed.
    AccountRef addLogin() {
        auto login = std::make_shared<Account>(1, "login", L"", "pw");
        mgr.setLoginAcc(login);
        mgr.addAcc(login, nullptr);
        return login;
    }

    AccountMgr mgr;

private:
    TimingProfile m_timing;
};

TEST_F(AccountMgrTest, AccountsAndGroupsDrawIdsFromOneCounterWithEvents) {
    auto login = addLogin();
    EXPECT_EQ(takeEvents(),
              (std::vector<uint32_t>{kMsgDefSelChanged, kMsgAccAdded}));  // the first account becomes the default
    std::vector<AccountRef> accs;
    for (const char* user : {"8001", "8002", "8003"}) {
        accs.push_back(newAcc(user));
        mgr.addAcc(accs.back(), nullptr);
        EXPECT_EQ(takeEvents(), std::vector<uint32_t>{kMsgAccAdded});
    }
    auto g1 = mgr.newAccGroup(L"甲组");
    EXPECT_EQ(takeEvents(), std::vector<uint32_t>{kMsgGroupAdded});
    auto g2 = mgr.newAccGroup(L"乙组");
    takeEvents();
    EXPECT_EQ(accs[0]->getID(), 2u);
    EXPECT_EQ(accs[2]->getID(), 4u);
    EXPECT_EQ(g1->getID(), 5u);
    EXPECT_EQ(g2->getID(), 6u);
    EXPECT_EQ(mgr.getSelRefByID(5), g1);
    EXPECT_EQ(mgr.getSelRefByID(3), accs[1]);

    EXPECT_EQ(mgr.setAccToGroup(accs[0], g1), L"");
    // 1055: the group's totals rebuilt with its new member.
    EXPECT_EQ(takeEvents(), (std::vector<uint32_t>{kMsgPositionsQueried, kMsgGroupMembersChanged}));
    EXPECT_EQ(mgr.setAccToGroup(accs[1], g1), L"");
    EXPECT_EQ(mgr.setAccToGroup(accs[1], g2), L"");  // between groups
    takeEvents();
    EXPECT_EQ(g1->getAccs(), AccRefSet{accs[0]});
    EXPECT_EQ(g2->getAccs(), AccRefSet{accs[1]});
    EXPECT_EQ(mgr.getNoGroupAccCount(), 2u);  // login and 8003
    EXPECT_EQ(accs[1]->getGroup(), g2);

    mgr.setAccGroupName(g2, L"丙组");
    EXPECT_EQ(takeEvents(), std::vector<uint32_t>{kMsgGroupRenamed});
    EXPECT_EQ(mgr.getAccGroupRefByName(L"丙组"), g2);
    EXPECT_FALSE(mgr.hasAccGroup(L"乙组"));

    EXPECT_TRUE(mgr.setDefSelAccGroup(SelAccGroup(g1)));
    // Selected, the group asks its members for money at once, on the timer's
    // thread; none is logged in, so it announces its emptied money (1070).
    EXPECT_EQ(takeEventsUntil(kMsgMoneyChanged), (std::vector<uint32_t>{kMsgDefSelChanged, kMsgMoneyChanged}));
    EXPECT_FALSE(mgr.setDefSelAccGroup(SelAccGroup(g1)));
    EXPECT_TRUE(takeEvents().empty());

    // Deleting the default group moves its members to no group and the default
    // to the login account.
    mgr.delAccGroup(g1);
    EXPECT_EQ(takeEvents(), (std::vector<uint32_t>{kMsgGroupMembersChanged, kMsgGroupDeleted, kMsgDefSelChanged}));
    EXPECT_EQ(mgr.getDefSelAccGroup().get(), login);
    EXPECT_EQ(mgr.getNoGroupAccCount(), 3u);
    EXPECT_EQ(accs[0]->getGroup(), nullptr);
    EXPECT_EQ(mgr.getAccGroupCount(), 1u);
}

TEST_F(AccountMgrTest, CounterNeverHandsOutZeroOrOne) {
    struct Case {
        uint32_t stored;
        uint32_t next;
    };
    for (const Case c : {Case{0, 2}, Case{1, 2}, Case{UINT32_MAX, 2}, Case{41, 42}}) {
        AccountMgr::setMaxAccID(c.stored);
        EXPECT_EQ(AccountMgr::newAccID(), c.next) << c.stored;
    }
    // Concurrent draws never share an id.
    AccountMgr::setMaxAccID(0);
    std::vector<std::vector<uint32_t>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& ids : drawn)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 1000; ++i) ids.push_back(AccountMgr::newAccID());
        });
    for (auto& t : threads) t.join();
    std::vector<uint32_t> all;
    for (auto& ids : drawn) all.insert(all.end(), ids.begin(), ids.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 2u);
}

TEST_F(AccountMgrTest, DeletingTheDefaultAccountFallsBackToTheLoginAccount) {
    auto login = addLogin();
    auto acc = newAcc("8001");
    auto group = mgr.newAccGroup(L"组");
    mgr.addAcc(acc, group);
    ASSERT_TRUE(mgr.setDefSelAccGroup(SelAccGroup(acc)));
    takeEvents();
    // The default changes under the manager's lock here; a lock taken twice
    // would hang this test.
    EXPECT_EQ(mgr.delAcc(acc), L"");
    // The group first: totals rebuilt (1055), orders and trades without the
    // member (1051, 1057); 1031: the "删除账号" record.
    EXPECT_EQ(takeEvents(), (std::vector<uint32_t>{kMsgPositionsQueried, kMsgOrdersChanged, kMsgTradesChanged,
                                                   kMsgAccDeleted, kMsgDefSelChanged, kMsgLogRecord}));
    EXPECT_EQ(mgr.getDefSelAccGroup().get(), login);
    EXPECT_EQ(mgr.getDefSelKey().getType(), SelAccGroupKeyView::kAccount);
    EXPECT_EQ(mgr.getDefSelKey().getID(), 1u);
    EXPECT_EQ(group->getAccCount(), 0u);
    EXPECT_EQ(mgr.getAccRef(acc->getID()), nullptr);
    EXPECT_EQ(mgr.getDeletedUserIDs(), std::set<std::string>{"8001"});
    // Not held (any more) and empty: refused, nothing posted.
    vxtest::AssertCounter asserts;
    EXPECT_EQ(mgr.delAcc(acc), AccountMgr::kNoAccount);
    EXPECT_EQ(mgr.delAcc(nullptr), AccountMgr::kNoAccount);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(AccountMgrTest, DuplicateUserIdKeepsTheFirstAccountFindable) {
    addLogin();
    auto first = newAcc("8001");
    auto second = newAcc("8001");
    mgr.addAcc(first, nullptr);
    mgr.addAcc(second, nullptr);
    EXPECT_EQ(mgr.getAccCount(), 3u);
    EXPECT_EQ(mgr.getAccRefByUserID("8001"), first);
    // Deleting the duplicate must not take the first one's entry with it.
    EXPECT_EQ(mgr.delAcc(second), L"");
    EXPECT_EQ(mgr.getAccRefByUserID("8001"), first);
    EXPECT_EQ(mgr.delAcc(first), L"");
    EXPECT_EQ(mgr.getAccRefByUserID("8001"), nullptr);
    // An id already held is not listed twice.
    auto sameId = std::make_shared<Account>(first->getID() + 100, "9001", L"", "pw");
    mgr.addAcc(sameId, nullptr);
    mgr.addAcc(sameId, nullptr);
    EXPECT_EQ(mgr.getAccCount(), 2u);
}

TEST_F(AccountMgrTest, GroupNamesEmptyOrOverlongAreHandled) {
    vxtest::AssertCounter asserts;
    EXPECT_EQ(mgr.newAccGroup(L""), nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(takeEvents().empty());

    const std::wstring longName(200, L'名');
    auto group = mgr.newAccGroup(longName);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getName(), std::wstring(31, L'名'));
    EXPECT_EQ(takeEvents(), std::vector<uint32_t>{kMsgGroupAdded});
    // Another long name with the same first 31 code units is the same group.
    EXPECT_EQ(mgr.newAccGroup(longName + L"x"), group);
    EXPECT_EQ(mgr.getAccGroupCount(), 1u);
    EXPECT_TRUE(takeEvents().empty());
    // Renaming to nothing or to the same name changes nothing.
    mgr.setAccGroupName(group, L"");
    mgr.setAccGroupName(group, longName);
    EXPECT_EQ(group->getName(), std::wstring(31, L'名'));
    EXPECT_TRUE(takeEvents().empty());
}


// A spread detail position with one leg on each of two accounts, as stored.
ArbDPosInfoRef spreadOn(uint32_t accA, uint32_t accB) {
    const std::string json = R"({"ad0":[0,77,1,48,0,1,20240102],"ab1":[{"adl0":[)" + std::to_string(accA) +
                             R"(,48,49,1]},{"adl0":[)" + std::to_string(accB) + R"(,49,49,1]}]})";
    JDoc doc(json.data(), json.size());
    return std::make_shared<ArbDPosInfo>(doc.root());
}

TEST_F(AccountMgrTest, AccountWithASpreadPositionIsNotDeletedAndKeepsEverything) {
    addLogin();
    const auto accs = addAccs({"8001", "8002"});
    const AccountRef& acc = accs[0];
    const AccountRef& other = accs[1];
    auto spl = std::make_shared<StopProfitLoss>(*acc, PosKey(CodeInfos::getInstance().getTradeCodeKey("rb2410"),
                                                             DirectionType::Buy, HedgeType::Speculation));
    acc->stopProfitLosses().loadStored({spl});
    acc->stopProfitLosses().startAll();
    acc->setStarted(true);  // a login is wanted
    auto& details = ArbPositions::getInstance().details();
    ArbDPosInfoRef pos = spreadOn(other->getID(), acc->getID());  // the account is the second leg
    {
        std::unique_lock lock(details.lock());
        details.addDPosUnsafe(pos);
    }
    takeEvents();
    EXPECT_EQ(mgr.delAcc(acc), AccountMgr::kHasArb);
    EXPECT_EQ(mgr.getAccRef(acc->getID()), acc);
    EXPECT_EQ(mgr.getNoGroupAccCount(), 3u);
    EXPECT_TRUE(mgr.getDeletedUserIDs().empty());
    EXPECT_EQ(acc->stopProfitLosses().size(), 1u);
    EXPECT_TRUE(spl->isRunning());
    EXPECT_TRUE(acc->isStarted());
    EXPECT_TRUE(takeEvents().empty());
    {
        std::unique_lock lock(details.lock());
        details.removeDPosUnsafe(pos);
    }
    // Without the spread position it goes, its watchers stopped and left.
    EXPECT_EQ(mgr.delAcc(acc), L"");
    EXPECT_EQ(acc->stopProfitLosses().size(), 0u);
    EXPECT_FALSE(spl->isRunning());
    EXPECT_TRUE(spl->isDeleted());
    EXPECT_FALSE(acc->isStarted());
}

TEST_F(AccountMgrTest, DeletedAccountsConditionOrdersLeaveEveryListAndAreAnnounced) {
    addLogin();
    const auto accs = addAccs({"8001", "8002"});
    const AccountRef& acc = accs[0];
    const AccountRef& other = accs[1];
    auto& rules = ConditionRules::getInstance();
    const auto ruleOf = [](int32_t id, int64_t created, SelAccGroupKey key) {
        auto rule = std::make_shared<ConditionRule>(key);
        rule->setKey(id, created);
        return rule;
    };
    auto mine = ruleOf(1, 100, SelAccGroupKey(1, acc->getID()));
    auto theirs = ruleOf(2, 101, SelAccGroupKey(1, other->getID()));
    auto groupsWithMyId = ruleOf(3, 102, SelAccGroupKey(2, acc->getID()));
    mine->setState(ConditionRule::kRunning);
    {
        std::unique_lock lock(rules.lock());
        rules.getRulesUnsafe(ConditionRules::kRules) = {mine, theirs, groupsWithMyId};
        rules.getRulesUnsafe(ConditionRules::kRunningRules) = {mine};
        rules.getRulesUnsafe(ConditionRules::kFinishedRules) = {theirs, mine};
    }
    takeEvents();
    EXPECT_EQ(mgr.delAcc(acc), L"");
    ASSERT_TRUE(vxtest::drainPool());
    // 1042 comes from the pool worker, in any order with the manager's own.
    std::vector<uint32_t> events = takeEvents();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<uint32_t>{kMsgLogRecord, kMsgConditionOrdersChanged, kMsgAccDeleted}));
    std::unique_lock lock(rules.lock());
    EXPECT_EQ(rules.getRulesUnsafe(ConditionRules::kRules), (std::deque<ConditionRuleRef>{theirs, groupsWithMyId}));
    EXPECT_TRUE(rules.getRulesUnsafe(ConditionRules::kRunningRules).empty());
    EXPECT_EQ(rules.getRulesUnsafe(ConditionRules::kFinishedRules), std::deque<ConditionRuleRef>{theirs});
    EXPECT_TRUE(mine->isDeleted());
    EXPECT_EQ(mine->getState(), ConditionRule::kPaused);
    EXPECT_EQ(mine->getLastLogType(), kLogUserDeleted);
    EXPECT_FALSE(groupsWithMyId->isDeleted());
    for (auto& list : {ConditionRules::kRules, ConditionRules::kFinishedRules}) rules.getRulesUnsafe(list).clear();
}

TEST_F(AccountMgrTest, NameSearchListsAccountsFirstAndCountsThem) {
    addLogin();
    auto a = std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"张三", "pw");  // initials 8001(ZS)
    auto b = std::make_shared<Account>(AccountMgr::newAccID(), "8002", L"张四", "pw");  // 8002(ZS)
    auto c = std::make_shared<Account>(AccountMgr::newAccID(), "9003", L"李", "pw");
    for (auto& acc : {a, b, c}) mgr.addAcc(acc, nullptr);
    auto group = mgr.newAccGroup(L"张山组");  // ZSZ
    auto none = mgr.newAccGroup(L"李组");     // LZ
    struct Case {
        std::wstring text;
        bool withGroups;
        std::vector<uint32_t> ids;
        int32_t count;
    };
    const Case cases[] = {
        {L"", true, {}, -1},
        {L"ZS", true, {a->getID(), b->getID(), group->getID()}, 2},
        {L"ZS", false, {a->getID(), b->getID()}, 2},
        {L"800", true, {a->getID(), b->getID()}, 2},
        {L"zs", true, {}, 0},  // case matters
        {L"LZ", true, {none->getID()}, 0},  // a group only: listed, not counted
    };
    for (const Case& c2 : cases) {
        const AccountMgr::SelKeys keys = mgr.findSelKeysByName(c2.text, c2.withGroups);
        EXPECT_EQ(keys.ids, c2.ids) << to_utf8String(c2.text);
        EXPECT_EQ(keys.count, c2.count) << to_utf8String(c2.text);
    }
}

TEST_F(AccountMgrTest, LoggedInAndOutListsIndexesAndTheDefaultAccountKey) {
    auto login = addLogin();
    const auto accs = addAccs({"8001", "8002"});
    const AccountRef& a = accs[0];
    const AccountRef& b = accs[1];
    auto g2 = mgr.newAccGroup(L"b");
    auto g1 = mgr.newAccGroup(L"a");
    EXPECT_EQ(mgr.getLoginedAccRef(), nullptr);
    EXPECT_EQ(mgr.getLogoutAccRefs(), (std::vector<AccountRef>{login, a, b}));
    b->setLogined(true);
    EXPECT_EQ(mgr.getLoginedAccRef(), b);
    login->setLogined(true);
    EXPECT_EQ(mgr.getLoginedAccRef(), login);
    EXPECT_EQ(mgr.getLogoutAccRefs(), std::vector<AccountRef>{a});
    login->setLogined(false);
    b->setLogined(false);

    EXPECT_EQ(mgr.getAccGroupIndex(g1), 0);
    EXPECT_EQ(mgr.getAccGroupIndex(g2), 1);
    vxtest::AssertCounter asserts;
    EXPECT_EQ(mgr.getAccGroupIndex(std::make_shared<AccGroup>(99, L"x", true)), -1);
    EXPECT_EQ(asserts.delta(), 1u);

    EXPECT_EQ(mgr.getDefSelAccKey().getAccountID(), 1);  // the login account, the first added
    mgr.setDefSelAccGroup(SelAccGroup(a));
    EXPECT_EQ(mgr.getDefSelAccKey().getAccountID(), static_cast<int32_t>(a->getID()));
    mgr.setDefSelAccGroup(SelAccGroup(g1));
    EXPECT_EQ(mgr.getDefSelAccKey().getAccountID(), 1);
}

TEST_F(AccountMgrTest, ReplacedLoginAccountIsReleasedOffTheCallersThread) {
    auto first = std::make_shared<Account>(1, "login", L"", "pw");
    std::weak_ptr<Account> weak = first;
    mgr.setLoginAcc(std::move(first));
    mgr.setLoginAcc(std::make_shared<Account>(1, "login2", L"", "pw"));
    ASSERT_TRUE(vxtest::drainPool());
    EXPECT_TRUE(weak.expired());
    EXPECT_STREQ(mgr.getLoginAccRef()->getUserId(), "login2");
}

}  // namespace

namespace {

// The process's manager names the login account's server as the default one,
// where accounts added from the accounts panel connect.
TEST(AccountMgrInstance, LoginAccountServerIsTheDefaultServer) {
    std::string json = R"({"Name":"Login","BrokerID":"1","isAsset":false,"IPs":["tcp://127.0.0.1:1"]})";
    JDoc doc(json.data(), json.size());
    auto first = std::make_shared<TradeServerInfo>(JObj(doc.root()));
    std::string json2 = R"({"Name":"Other","BrokerID":"2","isAsset":false,"IPs":["tcp://127.0.0.1:1"]})";
    JDoc doc2(json2.data(), json2.size());
    auto other = std::make_shared<TradeServerInfo>(JObj(doc2.root()));
    TradeServers::getInstance().setServers({first, other});
    AccountMgr& mgr = AccountMgr::getInstance();
    // The process's manager is the source, as it makes itself when built;
    // earlier tests of the process may have withdrawn it.
    TradeServers::getInstance().setDefServerSource([&mgr] { return mgr.getDefTradeServerInfo(); });
    auto login = std::make_shared<Account>(1, "login", "pw", "", "Other", false, 1.0, 1.0);
    mgr.setLoginAcc(login);
    EXPECT_EQ(TradeServers::getInstance().getDefTradeServerInfo(), other);
    auto added = std::make_shared<Account>(2, "8001", L"", "pw");
    EXPECT_EQ(added->getAccountServer(), other);

    // Keys resolve through the process's manager; the spread texts name an
    // account by its user id and display name.
    auto acc = std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"甲", "pw");
    mgr.addAcc(acc, nullptr);
    auto group = mgr.newAccGroup(L"组");
    EXPECT_EQ(SelAccGroupKey(acc).getSelAccGroup().get(), acc);
    EXPECT_EQ(SelAccGroupKey(2, group->getID()).getSelRef(), group);
    EXPECT_EQ(SelAccGroupKey(1, 999).getSelRef(), nullptr);
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(SelAccGroupKey(3, acc->getID()).getSelAccGroup());
    EXPECT_EQ(SelAccGroupKey(3, acc->getID()).getSelRef(), nullptr);
    EXPECT_TRUE(SelAccGroupKey(AccountRef()) == SelAccGroupKey(0, 0));
    EXPECT_EQ(asserts.delta(), 3u);
    std::wstring idText, name;
    EXPECT_TRUE(CatalogueServices::getAccountTexts(static_cast<int32_t>(acc->getID()), idText, name));
    EXPECT_EQ(idText, L"8001");
    EXPECT_EQ(name, L"8001(甲)");
    EXPECT_FALSE(CatalogueServices::getAccountTexts(999, idText, name));
    mgr.setLoginAcc(nullptr);
    mgr.clear();
    CompanyMsgCenter::getInstance().takePending();
}

}  // namespace
