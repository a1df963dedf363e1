// The account manager: one id counter for accounts and groups, the events of
// every change, membership, the default selection and its fallback to the
// login account, and damaged input (duplicate user ids, group names).

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace {

std::vector<uint32_t> takeEvents() {
    std::vector<uint32_t> ids;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) ids.push_back(d.id);
    return ids;
}

class AccountMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string json = R"({"Name":"S","BrokerID":"9999","isAsset":false,"IPs":["tcp://127.0.0.1:1"]})";
        JDoc doc(json.data(), json.size());
        auto server = std::make_shared<TradeServerInfo>(JObj(doc.root()));
        TradeServers::getInstance().setServers({server});
        TradeServers::getInstance().setDefServerSource([server] { return server; });
        AccountMgr::setMaxAccID(0);
        takeEvents();
    }
    void TearDown() override {
        mgr.clear();
        TradeServers::getInstance().setDefServerSource({});
        takeEvents();
    }

    AccountRef newAcc(const char* user) {
        return std::make_shared<Account>(AccountMgr::newAccID(), user, L"", "pw");
    }
    // The login account as the login flow installs it: id 1, then listed.
    AccountRef addLogin() {
        auto login = std::make_shared<Account>(1, "login", L"", "pw");
        mgr.setLoginAcc(login);
        mgr.addAcc(login, nullptr);
        return login;
    }

    AccountMgr mgr;
};

TEST_F(AccountMgrTest, AccountsAndGroupsDrawIdsFromOneCounterWithEvents) {
    auto login = addLogin();
    EXPECT_EQ(takeEvents(), (std::vector<uint32_t>{1030, 1059}));  // the first account becomes the default
    std::vector<AccountRef> accs;
    for (const char* user : {"8001", "8002", "8003"}) {
        accs.push_back(newAcc(user));
        mgr.addAcc(accs.back(), nullptr);
        EXPECT_EQ(takeEvents(), std::vector<uint32_t>{1059});
    }
    auto g1 = mgr.newAccGroup(L"甲组");
    EXPECT_EQ(takeEvents(), std::vector<uint32_t>{1065});
    auto g2 = mgr.newAccGroup(L"乙组");
    takeEvents();
    EXPECT_EQ(accs[0]->getID(), 2u);
    EXPECT_EQ(accs[2]->getID(), 4u);
    EXPECT_EQ(g1->getID(), 5u);
    EXPECT_EQ(g2->getID(), 6u);
    EXPECT_EQ(mgr.getSelRefByID(5), g1);
    EXPECT_EQ(mgr.getSelRefByID(3), accs[1]);

    EXPECT_EQ(mgr.setAccToGroup(accs[0], g1), L"");
    EXPECT_EQ(takeEvents(), std::vector<uint32_t>{1064});
    EXPECT_EQ(mgr.setAccToGroup(accs[1], g1), L"");
    EXPECT_EQ(mgr.setAccToGroup(accs[1], g2), L"");  // between groups
    takeEvents();
    EXPECT_EQ(g1->getAccs(), AccRefSet{accs[0]});
    EXPECT_EQ(g2->getAccs(), AccRefSet{accs[1]});
    EXPECT_EQ(mgr.getNoGroupAccCount(), 2u);  // login and 8003
    EXPECT_EQ(accs[1]->getGroup(), g2);

    mgr.setAccGroupName(g2, L"丙组");
    EXPECT_EQ(takeEvents(), std::vector<uint32_t>{1067});
    EXPECT_EQ(mgr.getAccGroupRefByName(L"丙组"), g2);
    EXPECT_FALSE(mgr.hasAccGroup(L"乙组"));

    EXPECT_TRUE(mgr.setDefSelAccGroup(SelAccGroup(g1)));
    EXPECT_EQ(takeEvents(), std::vector<uint32_t>{1030});
    EXPECT_FALSE(mgr.setDefSelAccGroup(SelAccGroup(g1)));
    EXPECT_TRUE(takeEvents().empty());

    // Deleting the default group moves its members to no group and the default
    // to the login account.
    mgr.delAccGroup(g1);
    EXPECT_EQ(takeEvents(), (std::vector<uint32_t>{1064, 1066, 1030}));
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
    EXPECT_EQ(takeEvents(), (std::vector<uint32_t>{1060, 1030}));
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
    EXPECT_EQ(takeEvents(), std::vector<uint32_t>{1065});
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

TEST_F(AccountMgrTest, LoadedDefaultResolvesOrFallsBack) {
    // Kinds: 2 the group, 1 the account; (0, 0) takes the fallback; an id or a
    // kind that resolves to nothing keeps the default and is reported.
    struct Case {
        int32_t type;
        bool knownId;
        const char* expected;  // "group", "acc", "login"
        uint64_t asserts;
    };
    const Case cases[] = {
        {2, true, "group", 1}, {1, true, "acc", 1}, {0, false, "acc", 1}, {1, false, "login", 1}, {3, true, "login", 2},
    };
    for (const Case& c : cases) {
        AccountMgr fresh;
        auto login = std::make_shared<Account>(1, "login", L"", "pw");
        fresh.addAcc(login, nullptr);  // the default from now on
        auto acc = newAcc("8001");
        fresh.addAcc(acc, nullptr);
        auto group = fresh.newAccGroup(L"组");
        const uint32_t id = !c.knownId ? 999 : c.type == 2 ? group->getID() : acc->getID();
        vxtest::AssertCounter asserts;  // a default already held is one
        fresh.loadDefSelAccGroup(SelAccGroupKey(c.type, c.type == 0 ? 0 : id), SelAccGroup(acc));
        const std::string which = c.expected;
        const std::shared_ptr<SelAccGroupBase> expected = which == "group" ? std::shared_ptr<SelAccGroupBase>(group)
                                                          : which == "acc" ? std::shared_ptr<SelAccGroupBase>(acc)
                                                                           : login;
        EXPECT_EQ(fresh.getDefSelAccGroup().get(), expected) << c.type << " " << id;
        EXPECT_EQ(fresh.getDefSelKey().getID(), expected->getID());
        EXPECT_EQ(asserts.delta(), c.asserts) << c.type;
        fresh.clear();
    }
    takeEvents();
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
    auto login = std::make_shared<Account>(1, "login", "pw", "", "Other", false, 1.0, 1.0);
    mgr.setLoginAcc(login);
    EXPECT_EQ(TradeServers::getInstance().getDefTradeServerInfo(), other);
    auto added = std::make_shared<Account>(2, "8001", L"", "pw");
    EXPECT_EQ(added->getAccountServer(), other);
    mgr.setLoginAcc(nullptr);
    mgr.clear();
}

}  // namespace
