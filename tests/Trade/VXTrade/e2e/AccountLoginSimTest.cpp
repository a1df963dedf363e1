// An account as a restart builds it from its stored row: it finds its trade
// server by name, connects to the simulated front, authenticates and sends its
// login; its password reaches the front and nowhere else (diagnostic log,
// user log, order log, "local.db").

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "e2e/StoredAccounts.h"
#include "e2e/TestAccount.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXConfig/Paths.h"

using namespace vxtest;

namespace {

constexpr const char* kPassword = "Qz8-stored-pw";

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(TradeBaseFixture, AccountFromAStoredRowLogsInAndKeepsItsPasswordToItself) {
    makeAccount();
    account.reset();  // the account under test is the stored one
    front.addUser("9999", "u7", kPassword);
    RecordCapture records;
    TempDir folder;
    {
        LocalData store(to_wide(folder.str()));
        AccountMgr mgr;
        mgr.addAcc(attachWithLoginAccount(mgr, store), nullptr);
        mgr.addAcc(std::make_shared<Account>(AccountMgr::newAccID(), "u7", L"", kPassword), nullptr);
        store.saveAll();
        mgr.clear();
    }
    LocalData store(to_wide(folder.str()));
    AccountMgr mgr;
    AccountRef acc = reloadAccount(mgr, store, "u7");
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->getAccountServer(), server);  // "模拟", by name

    acc->login();
    ASSERT_TRUE(eventually([&] { return countOf("ReqUserLogin") > 0; }));
    ASSERT_EQ(countOf("ReqAuthenticate"), 1u);
    const auto auth = receivedOf("ReqAuthenticate").at(0).as<CTP_677::CThostFtdcReqAuthenticateField>();
    EXPECT_STREQ(auth.UserID, "u7");
    const auto sent = receivedOf("ReqUserLogin").at(0).as<CTP_677::CThostFtdcReqUserLoginField>();
    EXPECT_STREQ(sent.UserID, "u7");
    EXPECT_STREQ(sent.Password, kPassword);

    // A query answer in the order log, then its file.
    {
        std::lock_guard lock(acc->apiLock());
        CTP_677::CThostFtdcQryInvestorPositionField query{};
        ASSERT_TRUE(acc->getApiUnsafe());
        ASSERT_EQ(acc->getApiUnsafe()->ReqQryInvestorPosition(&query, 31), 0);
    }
    ASSERT_TRUE(eventually([&] { return !acc->orderLog().pendingBytes().empty(); }));
    EXPECT_EQ(acc->orderLog().pendingBytes().find(kPassword), std::string::npos);
    ASSERT_TRUE(PathConfig::getInstance().setAccount(L"login"));
    acc->orderLog().flush();
    const std::string logFolder = PathConfig::getInstance().dirAccLogA();
    bool sawOrderLog = false;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder)) {
        if (entry.path().filename().string().rfind("Orders_u7_", 0) != 0) continue;
        sawOrderLog = true;
        EXPECT_EQ(fileBytes(entry.path()).find(kPassword), std::string::npos);
    }
    EXPECT_TRUE(sawOrderLog);

    acc->stop();
    store.saveAll();
    EXPECT_EQ(fileBytes(folder / "local.db").find(kPassword), std::string::npos);
    EXPECT_EQ(records.text().find(kPassword), std::string::npos);
    for (size_t i = 0; i < Logs::getInstance().ordinary().size(); ++i)
        EXPECT_EQ(to_utf8String(Logs::getInstance().ordinary().at(i)->text).find(kPassword), std::string::npos);
    mgr.clear();
}
