// Accounts, groups, the default selection and the id counter through
// "local.db": what one run changes, the next run reads back, and damaged or
// surprising rows on the way in.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXTiming.h"
#include "Account/AccountMgrFixture.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace {

constexpr const char* kPassword = "Pw-7Kq2-secret";

using accmgr::takeEvents;

std::vector<uint32_t> idsOf(const AccRefSet& accs) {
    std::vector<uint32_t> out;
    for (const AccountRef& a : accs) out.push_back(a->getID());
    return out;
}

class AccountStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_timing = TimingProfile::getInstance();
        TimingProfile::getInstance().localDataBusyTimeout = std::chrono::milliseconds(50);
        // A default group asks for money once at its selection, and not again
        // while a case runs.
        TimingProfile::getInstance().groupMoneyPeriod = std::chrono::hours(1);
        m_server = accmgr::installDefaultServer();
        takeEvents();
    }
    void TearDown() override {
        TradeServers::getInstance().setDefServerSource({});
        takeEvents();
        TimingProfile::getInstance() = m_timing;
    }

    // One run of the program: its counter starts as a fresh process's does.
    struct Run : accmgr::StoreRun {
        explicit Run(const vxtest::TempDir& dir) : StoreRun(dir, kPassword) {}
    };

    std::string dbBytes() const {
        std::ifstream in(dir / "local.db", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void rawExec(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_open_v2((dir / "local.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }

    vxtest::TempDir dir;
    TradeServerInfoPtr m_server;

private:
    TimingProfile m_timing;
};

TEST_F(AccountStoreTest, ASecondRunReloadsListsMembershipDefaultAndCounter) {
    {
        Run first(dir);
        AccountRef login = first.login();
        // A fresh store: the login account is the default, the counter is 0.
        EXPECT_EQ(takeEvents(), std::vector<uint32_t>{kMsgDefSelChanged});
        std::vector<AccountRef> accs;
        for (const char* user : {"8001", "8002", "8003"}) {
            accs.push_back(std::make_shared<Account>(AccountMgr::newAccID(), user, L"甲", kPassword));
            first.mgr.addAcc(accs.back(), nullptr);
        }
        EXPECT_EQ(takeEvents(), (std::vector<uint32_t>{kMsgAccAdded}));  // coalesced while pending
        AccGroupRef kept = first.mgr.newAccGroup(L"主组");
        AccGroupRef dropped = first.mgr.newAccGroup(L"临时");
        EXPECT_EQ(takeEvents(), std::vector<uint32_t>{kMsgGroupAdded});
        EXPECT_EQ((std::vector<uint32_t>{accs[0]->getID(), accs[1]->getID(), accs[2]->getID(), kept->getID(),
                                         dropped->getID()}),
                  (std::vector<uint32_t>{2, 3, 4, 5, 6}));

        first.mgr.setAccsToGroup({accs[0], accs[1]}, kept);
        // 1055: the group's totals rebuilt with its new members (coalesced).
        EXPECT_EQ(takeEvents(), (std::vector<uint32_t>{kMsgPositionsQueried, kMsgGroupMembersChanged}));
        EXPECT_EQ(first.mgr.delAcc(accs[2]), L"");
        EXPECT_EQ(takeEvents(), (std::vector<uint32_t>{kMsgAccDeleted, kMsgLogRecord}));
        first.mgr.delAccGroup(dropped);
        EXPECT_EQ(takeEvents(), std::vector<uint32_t>{kMsgGroupDeleted});
        first.mgr.setAccGroupName(kept, L"主力组");
        EXPECT_EQ(takeEvents(), std::vector<uint32_t>{kMsgGroupRenamed});
        EXPECT_TRUE(first.mgr.setDefSelAccGroup(SelAccGroup(kept)));
        // With the selection the group asks its members for money at once, on
        // the timer's thread; none is logged in, so it announces its emptied money.
        EXPECT_EQ(accmgr::takeEventsUntil(kMsgMoneyChanged),
                  (std::vector<uint32_t>{kMsgDefSelChanged, kMsgMoneyChanged}));
        accs[1]->disable();  // queued for saving by itself
        // Disabled and written, then enabled: the enabling is queued by itself
        // too, or the next run would find the account disabled.
        accs[0]->disable();
        first.store.saveAll();
        accs[0]->enable();
        takeEvents();
        first.store.saveAll();
        EXPECT_EQ(first.store.pendingCount(), 0u);
    }

    Run second(dir);
    AccountRef login = second.login();
    ASSERT_EQ(second.mgr.getAccCount(), 3u);
    EXPECT_EQ(second.mgr.getAccRef(1), login);
    EXPECT_EQ(second.mgr.getAccRefByUserID("8002")->getID(), 3u);
    EXPECT_EQ(second.mgr.getAccRef(4), nullptr);  // deleted
    ASSERT_EQ(second.mgr.getAccGroupCount(), 1u);
    AccGroupRef group = second.mgr.getAccGroupRefByID(5);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getName(), L"主力组");
    EXPECT_EQ(idsOf(group->getAccs()), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(second.mgr.getAccRef(2)->getGroup(), group);
    EXPECT_EQ(second.mgr.getNoGroupAccCount(), 1u);
    EXPECT_EQ(second.mgr.getNoGroupAccRefByIndex(0), login);
    EXPECT_EQ(second.mgr.getAccRef(3)->getShowName(), L"8002(甲)");
    EXPECT_TRUE(second.mgr.getAccRef(3)->isDisabled());
    EXPECT_FALSE(second.mgr.getAccRef(2)->isDisabled());
    EXPECT_EQ(second.mgr.getDefSelAccGroup().get(), group);
    EXPECT_TRUE(second.mgr.getDefSelKey() == SelAccGroupKey(2, 5));
    EXPECT_EQ(AccountMgr::getMaxAccID(), 6u);
    EXPECT_EQ(AccountMgr::newAccID(), 7u);
}

TEST_F(AccountStoreTest, PasswordsReachTheStoreOnlyScrambled) {
    {
        Run run(dir);
        run.login();
        run.mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"", kPassword), nullptr);
        run.store.saveAll();
    }
    const std::string bytes = dbBytes();
    ASSERT_NE(bytes.find("8001"), std::string::npos);  // the row is there
    EXPECT_EQ(bytes.find(kPassword), std::string::npos);
    // ... and reads back whole.
    Run again(dir);
    again.login();
    AccountRef acc = again.mgr.getAccRefByUserID("8001");
    ASSERT_TRUE(acc);
    std::shared_lock pwd(acc->passwordLock());
    EXPECT_STREQ(SecretChars<41>::Plain(acc->passwordUnsafe()).c_str(), kPassword);
}

TEST_F(AccountStoreTest, StoredDefaultKeyResolvesOrFallsBackToTheLoginAccount) {
    // The stored 'DefAccID' row as it may be found: a group, an account, none
    // set, an id that names nothing, a kind that is neither.
    struct Case {
        int32_t kind;
        int32_t id;
        int32_t expectedKind;
        uint32_t expectedId;
        uint64_t asserts;
    };
    const Case cases[] = {
        {2, 3, 2, 3, 0}, {1, 2, 1, 2, 0}, {0, 0, 1, 1, 0}, {1, 999, 1, 1, 1}, {3, 2, 1, 1, 2},
    };
    {
        Run run(dir);
        run.login();
        run.mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"", kPassword), nullptr);
        run.mgr.newAccGroup(L"组");
        run.store.saveAll();
    }
    for (const Case& c : cases) {
        rawExec("UPDATE PARAMS SET INT0=" + std::to_string(c.kind) + ", INT1=" + std::to_string(c.id) +
                " WHERE NAME='DefAccID';");
        Run run(dir);
        vxtest::AssertCounter asserts;
        run.login();
        const SelAccGroup def = run.mgr.getDefSelAccGroup();
        EXPECT_EQ(def.getType(), c.expectedKind) << c.kind << "," << c.id;
        EXPECT_EQ(def.getID(), c.expectedId) << c.kind << "," << c.id;
        EXPECT_TRUE(run.mgr.getDefSelKey() == def);
        EXPECT_EQ(asserts.delta(), c.asserts) << c.kind << "," << c.id;
    }
    takeEvents();
}

TEST_F(AccountStoreTest, DamagedRowsLoadAsFarAsTheyCan) {
    {
        Run run(dir);
        run.login();
        run.store.saveAll();
    }
    // A user id of 20 characters, two rows of one user id, a server no longer
    // configured, a group that is gone, and a second row of the login's user id.
    rawExec("INSERT INTO ACCOUNTS (ID,USERID,PASSWORD,NICKNAME,TRADESERVER,DISABLE,MULTIPLE,SCALE,GROUPID) VALUES "
            "(7,'12345678901234567890',NULL,'','S',0,1,1,0),"
            "(8,'8001',NULL,'','Gone',0,2.5,1,0),"
            "(9,'8001',NULL,'','',1,1,1,42),"
            "(10,'login',NULL,'','',0,1,1,0);");
    Run run(dir);
    vxtest::AssertCounter asserts;
    AccountRef login = run.login();
    EXPECT_EQ(asserts.delta(), 1u);  // the login's user id again
    EXPECT_EQ(run.mgr.getAccCount(), 4u);
    EXPECT_EQ(run.mgr.getAccRef(10), nullptr);
    EXPECT_EQ(std::string(run.mgr.getAccRef(7)->getUserId()), "123456789012345");
    // Looked up by user id the first row answers; both are listed.
    EXPECT_EQ(run.mgr.getAccRefByUserID("8001")->getID(), 8u);
    EXPECT_EQ(run.mgr.getAccRef(8)->getAccountServer(), m_server);  // unknown name: the default server
    EXPECT_EQ(run.mgr.getAccRef(8)->getMultiple(), 2.5);
    EXPECT_TRUE(run.mgr.getAccRef(9)->isDisabled());
    EXPECT_EQ(run.mgr.getAccRef(9)->getGroup(), nullptr);  // its group is not stored
    EXPECT_EQ(run.mgr.getNoGroupAccCount(), 4u);
    EXPECT_EQ(run.mgr.getLoginAccRef(), login);
}

// No 'AccID' and no 'DefAccID' row: the login account becomes the default
// and the first new id is 2 when nothing is stored; with accounts stored the
// counter is raised above them, so no id is handed out twice.
TEST_F(AccountStoreTest, MissingCounterAndDefaultRowsFallBackSafely) {
    {
        Run run(dir);
        run.login();
        run.store.saveAll();
    }
    rawExec("DELETE FROM PARAMS WHERE NAME IN ('AccID','DefAccID');");
    {
        Run run(dir);
        run.login();
        EXPECT_TRUE(run.mgr.getDefSelKey() == SelAccGroupKey(SelAccGroupKeyView::kAccount, 1));
        EXPECT_EQ(run.mgr.getDefSelAccGroup().getID(), 1u);
        EXPECT_EQ(AccountMgr::newAccID(), 2u);
    }
    rawExec("INSERT INTO ACCOUNTS (ID,USERID,PASSWORD,NICKNAME,TRADESERVER,DISABLE,MULTIPLE,SCALE,GROUPID) VALUES "
            "(9,'8009',NULL,'','S',0,1,1,0);");
    rawExec("DELETE FROM PARAMS WHERE NAME IN ('AccID','DefAccID');");
    Run run(dir);
    run.login();
    EXPECT_EQ(AccountMgr::newAccID(), 10u);
    takeEvents();
}

// Rows no account can be made of, or whose multiple would trade nothing: no
// user id is left out; a multiple of 0, below 0 or not a number (SQLite keeps
// a NaN only as text; the column refuses NULL) reads as 1.
TEST_F(AccountStoreTest, RowsWithoutUserIdOrWithAnUnusableMultiple) {
    {
        Run run(dir);
        run.login();
        run.store.saveAll();
    }
    rawExec("INSERT INTO ACCOUNTS (ID,USERID,PASSWORD,NICKNAME,TRADESERVER,DISABLE,MULTIPLE,SCALE,GROUPID) VALUES "
            "(7,'',NULL,'','S',0,1,1,0),(8,'8001',NULL,'','S',0,0,1,0),(9,'8002',NULL,'','S',0,'NaN',1,0),"
            "(10,'8003',NULL,'','S',0,-2,1,0),(11,'8004',NULL,'','S',0,2.5,1,0);");
    Run run(dir);
    vxtest::LogCapture log;
    run.login();
    EXPECT_EQ(run.mgr.getAccRef(7), nullptr);
    EXPECT_TRUE(log.has("without a user id skipped")) << log.text();
    const std::pair<uint32_t, double> multiples[] = {{8, 1.0}, {9, 1.0}, {10, 1.0}, {11, 2.5}};
    for (const auto& [id, multiple] : multiples) {
        ASSERT_TRUE(run.mgr.getAccRef(id)) << id;
        EXPECT_EQ(run.mgr.getAccRef(id)->getMultiple(), multiple) << id;
    }
    EXPECT_EQ(run.mgr.getAccCount(), 5u);
    takeEvents();
}

// A multiple or scale set during a run that the columns cannot hold (a NaN
// binds as NULL, which they refuse): the row is still written, with 1 and a
// record, so the account is not lost at the next start; usable values stay.
TEST_F(AccountStoreTest, AnUnusableMultipleSetDuringARunIsWrittenAsOne) {
    struct Case {
        const char* user;
        double multiple;
        double scale;
        double storedMultiple;
        double storedScale;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"8001", nan, 1, 1, 1},  {"8002", inf, 1, 1, 1},   {"8003", 0, 1, 1, 1}, {"8004", -2, 1, 1, 1},
        {"8005", 2.5, nan, 2.5, 1}, {"8006", 0.5, 0.8, 0.5, 0.8},
    };
    {
        Run run(dir);
        run.login();
        vxtest::LogCapture log;
        for (const Case& c : cases) {
            auto acc = std::make_shared<Account>(AccountMgr::newAccID(), c.user, L"", kPassword);
            acc->setMultiple(c.multiple);
            acc->setScale(c.scale);
            run.mgr.addAcc(acc, nullptr);
        }
        run.store.saveAll();
        EXPECT_EQ(run.store.pendingCount(), 0u) << "no row failed";
        EXPECT_TRUE(log.has("has the multiple nan; 1 is written")) << log.text();
        EXPECT_TRUE(log.has("has the scale nan; 1 is written")) << log.text();
    }
    Run run(dir);
    vxtest::LogCapture log;
    run.login();
    for (const Case& c : cases) {
        const AccountRef acc = run.mgr.getAccRefByUserID(c.user);
        ASSERT_TRUE(acc) << c.user << ": its row was not saved";
        EXPECT_EQ(acc->getMultiple(), c.storedMultiple) << c.user;
        EXPECT_EQ(acc->getScale(), c.storedScale) << c.user;
    }
    EXPECT_FALSE(log.has("1 is used")) << "what was written needs no repair: " << log.text();
    takeEvents();
}

}  // namespace
