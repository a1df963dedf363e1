// The files of a normal shutdown ("Accounts.json" scrambled and private,
// "SPLs.json" plain), read back the way a person would with the scramble
// tool, and the stop-profit/loss watchers of every account through "local.db":
// loaded idle, started, listed and cleared on the user's word.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXSecret.h"
#include "Include/VXTiming.h"
#include "Account/AccountMgrFixture.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"
#include "support/ReadOnlyDir.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "Pw-7Kq2-secret";

std::vector<std::string> keysOf(const JValue& obj) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : JObj(obj)) keys.emplace_back(key);
    return keys;
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The user ids of an "accs" array, in order.
std::vector<std::string> userIdsOf(const JValue& accs) {
    std::vector<std::string> out;
    for (const JValue acc : JArr(accs)) out.emplace_back(acc.getStr("b"));
    return out;
}

StopProfitLossRef splOn(const AccountRef& acc, const char* code, DirectionType direction) {
    return std::make_shared<StopProfitLoss>(
        *acc, PosKey(CodeInfos::getInstance().getTradeCodeKey(code), direction, HedgeType::Speculation));
}

class AccountExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static vxtest::TempDir data;
        setenv("LOCALAPPDATA", data.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setAccount(L"login"));
    }
    void SetUp() override {
        TimingProfile::getInstance().localDataBusyTimeout = std::chrono::milliseconds(50);
        accmgr::installDefaultServer();
        folder = PathConfig::getInstance().dirAccountA();
        fs::remove(folder / "Accounts.json");
        fs::remove(folder / "SPLs.json");
    }
    void TearDown() override {
        TradeServers::getInstance().setDefServerSource({});
        CompanyMsgCenter::getInstance().takePending();
    }

    // One run of the program on the store in `dir`.
    struct Run : accmgr::StoreRun {
        explicit Run(const vxtest::TempDir& dir) : StoreRun(dir, kPassword) {}
        AccountRef add(const char* userId, const AccGroupRef& group = nullptr) {
            auto acc = std::make_shared<Account>(AccountMgr::newAccID(), userId, L"", kPassword);
            mgr.addAcc(acc, group);
            return acc;
        }
    };

    // "Accounts.json" as the scramble tool decodes it.
    JDoc decodedAccounts() const {
        size_t length = 0;
        std::unique_ptr<char[]> plain = VXSecret::load((folder / "Accounts.json").c_str(), length);
        if (!plain) return JDoc();
        return JDoc(plain.get(), length);
    }

    vxtest::TempDir dir;
    fs::path folder;
};

// The login account alone: one element in "groups" holding it, no deleted
// ids, the login account as the default; the file is the user's only and
// shows no password to a reader of its bytes.
TEST_F(AccountExportTest, LoginAccountAloneWritesThePartsKeysInOrder) {
    Run run(dir);
    run.login();
    run.mgr.save();

    const fs::path path = folder / "Accounts.json";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readBytes(path).find(kPassword), std::string::npos);

    const JDoc doc = decodedAccounts();
    ASSERT_TRUE(doc.isValid());
    EXPECT_EQ(keysOf(doc.root()), (std::vector<std::string>{"delAccs", "agk0", "agk2", "maxaccid", "groups"}));
    EXPECT_EQ(JArr(doc["delAccs"]).size(), 0u);
    EXPECT_EQ(doc["agk0"].toUInt(0), 1u);
    EXPECT_EQ(doc["agk2"].toUInt(0), 1u);
    EXPECT_EQ(doc["maxaccid"].toUInt(99), 0u);
    const JArr groups(doc["groups"]);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(keysOf(groups[0]), std::vector<std::string>{"accs"});
    const JArr accs(groups[0]["accs"]);
    ASSERT_EQ(accs.size(), 1u);
    EXPECT_EQ(keysOf(accs[0]), (std::vector<std::string>{"r", "b", "acc2", "acc4", "pwd", "tb0"}));
    EXPECT_STREQ(accs[0].getStr("pwd"), kPassword);
}

// Groups follow the no-group element in name order (UTF-16 code units), keys
// in the Part's order; every account is written once, an empty group with an
// empty list; deleted user ids ascend by bytes.
TEST_F(AccountExportTest, GroupsInNameOrderEveryAccountOnceDeletedIdsAscending) {
    Run run(dir);
    run.login();
    AccGroupRef jia = run.mgr.newAccGroup(L"甲组");  // U+7532
    AccGroupRef yi = run.mgr.newAccGroup(L"乙组");   // U+4E59: before 甲
    AccGroupRef empty = run.mgr.newAccGroup(L"A空");
    run.add("8001", yi);
    run.add("8002", jia);
    run.add("8003", yi);
    run.add("8004");
    AccountRef gone1 = run.add("8010");
    AccountRef gone2 = run.add("8009");
    ASSERT_EQ(run.mgr.delAcc(gone1), L"");
    ASSERT_EQ(run.mgr.delAcc(gone2), L"");
    ASSERT_TRUE(run.mgr.setDefSelAccGroup(SelAccGroup(yi)));
    run.mgr.save();

    const JDoc doc = decodedAccounts();
    ASSERT_TRUE(doc.isValid());
    std::vector<std::string> deleted;
    for (const JValue v : JArr(doc["delAccs"])) deleted.emplace_back(v.toStr(""));
    EXPECT_EQ(deleted, (std::vector<std::string>{"8009", "8010"}));
    EXPECT_EQ(doc["agk0"].toUInt(0), 2u);
    EXPECT_EQ(doc["agk2"].toUInt(0), yi->getID());
    EXPECT_EQ(doc["maxaccid"].toUInt(0), AccountMgr::getMaxAccID());

    const JArr groups(doc["groups"]);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(userIdsOf(groups[0]["accs"]), (std::vector<std::string>{"login", "8004"}));
    struct Expected {
        const char* name;
        uint32_t id;
        std::vector<std::string> members;
    };
    const Expected expected[] = {
        {"A空", empty->getID(), {}},
        {"乙组", yi->getID(), {"8001", "8003"}},
        {"甲组", jia->getID(), {"8002"}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const JValue g = groups[i + 1];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(keysOf(g), (std::vector<std::string>{"name", "ismultiple", "ID", "accs"}));
        EXPECT_STREQ(g.getStr("name"), expected[i].name);
        EXPECT_EQ(g["ID"].toUInt(0), expected[i].id);
        ASSERT_TRUE(g["accs"].isArr());
        EXPECT_EQ(userIdsOf(g["accs"]), expected[i].members);
    }
}

// A second save replaces the file whole; a folder the program may not write
// to keeps the previous file as it was, with a record.
TEST_F(AccountExportTest, AnUnwritableFolderKeepsThePreviousFiles) {
    Run run(dir);
    run.login();
    run.mgr.save();
    run.mgr.saveSPLs();
    const std::string accounts = readBytes(folder / "Accounts.json");
    const std::string spls = readBytes(folder / "SPLs.json");
    ASSERT_FALSE(accounts.empty());
    ASSERT_FALSE(spls.empty());
    run.add("8001");

    vxtest::ReadOnlyDir readOnly(folder);
    if (!readOnly.held()) GTEST_SKIP() << "cannot make a folder read-only here";
    vxtest::LogCapture log;
    run.mgr.save();
    run.mgr.saveSPLs();
    readOnly.release();
    EXPECT_EQ(readBytes(folder / "Accounts.json"), accounts);
    EXPECT_EQ(readBytes(folder / "SPLs.json"), spls);
    EXPECT_TRUE(log.has("Accounts.json not written")) << log.text();
    EXPECT_TRUE(log.has("SPLs.json not written")) << log.text();
    EXPECT_TRUE(log.has("save Accounts.json")) << log.text();
    // No temporary ("<file>.XXXXXX") left beside either file.
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_NE(name.rfind("Accounts.json.", 0), 0u) << e.path();
        EXPECT_NE(name.rfind("SPLs.json.", 0), 0u) << e.path();
    }
}

// "pls": one {"k": user id, "apl0": [...]} per account in id order, an
// account without watchers included.
TEST_F(AccountExportTest, SPLsFileHasAnObjectForEveryAccount) {
    Run run(dir);
    AccountRef login = run.login();
    AccountRef a = run.add("8001");
    run.add("8002");
    a->stopProfitLosses().loadStored({splOn(a, "rb2410", DirectionType::Buy), splOn(a, "ag2412", DirectionType::Sell)});
    run.mgr.saveSPLs();

    const std::string text = readBytes(folder / "SPLs.json");
    JDoc doc(text.data(), text.size());
    ASSERT_TRUE(doc.isValid()) << text;
    EXPECT_EQ(keysOf(doc.root()), std::vector<std::string>{"pls"});
    const JArr pls(doc["pls"]);
    ASSERT_EQ(pls.size(), 3u);
    const std::pair<const char*, size_t> expected[] = {{"login", 0}, {"8001", 2}, {"8002", 0}};
    for (size_t i = 0; i < pls.size(); ++i) {
        EXPECT_EQ(keysOf(pls[i]), (std::vector<std::string>{"k", "apl0"}));
        EXPECT_STREQ(pls[i].getStr("k"), expected[i].first);
        EXPECT_EQ(JArr(pls[i]["apl0"]).size(), expected[i].second);
    }
}

// Watchers stored by one run come back idle in the next, on their own
// accounts; only startSPLs runs them; clearSPLs removes them from the
// accounts and from the store. A row of broken JSON or of no position is
// skipped; an account without rows gets none.
TEST_F(AccountExportTest, StoredWatchersLoadIdleThenStartOrClear) {
    {
        Run first(dir);
        first.login();
        AccountRef a = first.add("8001");
        AccountRef b = first.add("8002");
        first.add("8003");
        // Listed and queued as a run lists and queues them.
        a->stopProfitLosses().loadStored({splOn(a, "rb2410", DirectionType::Buy), splOn(a, "rb2410", DirectionType::Sell)});
        b->stopProfitLosses().loadStored({splOn(b, "ag2412", DirectionType::Buy)});
        for (const AccountRef& acc : {a, b})
            for (const StopProfitLossRef& spl : acc->stopProfitLosses().getSPLs()) first.store.addSPLRef(spl->storedRef());
        first.store.saveAll();
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((dir / "local.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // Broken JSON and an object naming no position, on an account of its own.
        const char* sql =
            "INSERT INTO STOP_PROFIT_LOSS (ACCID,TRADECODE,POSDIRTYPE,HEDGETYPE,JSON,DELETED) VALUES "
            "(4,'x1','0','1','{\"r\":4,',FALSE),(4,'x2','0','1','{\"r\":4}',FALSE);";
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    Run second(dir);
    second.login();
    ASSERT_TRUE(second.mgr.loadSPLs());
    const std::vector<StopProfitLossRef> loaded = second.mgr.getSPLs();
    ASSERT_EQ(loaded.size(), 3u);
    // Account by account in id order.
    EXPECT_EQ(loaded[0]->getAccountID(), 2);
    EXPECT_EQ(loaded[1]->getAccountID(), 2);
    EXPECT_EQ(loaded[2]->getAccountID(), 3);
    EXPECT_EQ(second.mgr.getAccRef(4)->stopProfitLosses().size(), 0u);
    for (const StopProfitLossRef& spl : loaded) {
        EXPECT_FALSE(spl->isRunning());
        EXPECT_FALSE(spl->isDeleted());
    }
    second.mgr.startSPLs();
    for (const StopProfitLossRef& spl : loaded) EXPECT_TRUE(spl->isRunning());

    second.mgr.clearSPLs();
    EXPECT_TRUE(second.mgr.getSPLs().empty());
    for (const StopProfitLossRef& spl : loaded) {
        EXPECT_FALSE(spl->isRunning());
        EXPECT_TRUE(spl->isDeleted());
    }
    second.store.saveAll();
    Run third(dir);
    third.login();
    EXPECT_FALSE(third.mgr.loadSPLs());
}

}  // namespace
