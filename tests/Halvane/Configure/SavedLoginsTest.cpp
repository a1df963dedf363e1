/*
 * Checks how Configs keeps the remembered logins and the selected fronts in the user's Login.json.
 * A test starts from a file it writes, or from none, loads a Configs over the fixture's paths, and
 * where it needs a restart, lets that store go and loads a second one. What is compared is the
 * JSON on disk or what a load makes of it. TradeServers is a singleton that outlives a Configs, so
 * the front tests read it only after a load has filled it.
 */
#include "ConfigFixture.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "VXUtility/Json/Json.h"

using namespace cfgtest;

class SavedLogins : public ConfigTree {
protected:
    std::unique_ptr<Configs> fresh() {
        // A new store shares only the paths with an earlier one, so what it knows of the logins
        // has come through the disk. The empty text is expected from loadAll even when Login.json
        // is damaged.
        auto c = std::make_unique<Configs>(*m_paths);
        EXPECT_EQ(loadAll(*c), L"");
        return c;
    }
    std::string loginFile() const { return vxtest::readFile(user() / "Login.json"); }
};

TEST_F(SavedLogins, FirstLoginCreatesTheFileAndRestartReadsIt) {
    LogCapture log;
    {
        // No save() is called in this block: the records must be on disk at the latest when the
        // store goes out of scope, since the file is read right after it.
        auto c = fresh();
        EXPECT_FALSE(fs::exists(user() / "Login.json"));
        EXPECT_EQ(c->findLoginAccount(), nullptr);
        c->addLoginAccount(true, L"模拟期货", L"10001", "secret-pw-1", true);
        c->addLoginAccount(true, L"Second", L"10002", "secret-pw-2", false);
        ASSERT_EQ(c->getLoginAccountCount(), 2u);
        // During the session the record still gives the password back; after the restart below the
        // same field is empty.
        SaveAccInfo::Secret::Plain pw(c->getLoginAccount(0)->secret);
        EXPECT_STREQ(pw.c_str(), "secret-pw-1");
    }
    // The form's second text never reaches the file nor the log.
    EXPECT_EQ(loginFile().find("secret-pw"), std::string::npos) << loginFile();
    EXPECT_FALSE(log.has("secret-pw")) << log.text();

    auto c = fresh();
    EXPECT_TRUE(c->isRememberLogin());
    // The last account is the one added most recently, and findLoginAccount() goes by it: 10002 is
    // record 1, although record 0 comes first in the list.
    EXPECT_EQ(c->getLastLoginAccount(), L"10002");
    ASSERT_EQ(c->getLoginAccountCount(), 2u);
    EXPECT_EQ(c->getLoginAccount(2), nullptr);
    const SaveAccInfoPtr first = c->getLoginAccount(0);
    EXPECT_EQ(first->serverName, L"模拟期货");
    EXPECT_EQ(first->accountId, L"10001");
    EXPECT_TRUE(first->flag);
    EXPECT_EQ(first->number, 0);
    EXPECT_TRUE(first->secret.empty());  // lost at restart
    EXPECT_EQ(c->findLoginAccount()->accountId, L"10002");
}

TEST_F(SavedLogins, RememberOffKeepsListAndLastAccount) {
    writePlain(user() / "Login.json",
               R"({"c5":true,"c11":"A","c10":[["S1","A",5,true],["S2","B",6,false]]})");
    {
        auto c = fresh();
        // With remember off, account C is not added and "c11" stays at A; the login changes just
        // the switch "c5" from true to false.
        c->addLoginAccount(false, L"S9", L"C", "pw", true);
        EXPECT_FALSE(c->isRememberLogin());
        EXPECT_EQ(c->getLoginAccountCount(), 2u);
    }
    JDoc doc;
    ASSERT_TRUE(doc.load((user() / "Login.json").c_str()));
    EXPECT_FALSE(doc["c5"].toBool(true));
    EXPECT_STREQ(doc["c11"].toStr(), "A");
    // Numbers of records not touched are written back as stored.
    EXPECT_EQ(JArr(JArr(doc["c10"])[1])[2].toInt(), 6);

    auto c = fresh();
    EXPECT_FALSE(c->isRememberLogin());
    EXPECT_EQ(c->findLoginAccount()->accountId, L"A");
}

TEST_F(SavedLogins, LoginOfASavedAccountUpdatesItInPlace) {
    writePlain(user() / "Login.json",
               R"({"c5":true,"c11":"Z","c10":[["S1","A",5,true],["S2","B",6,false]]})");
    auto c = fresh();
    // "c11" names no saved record: the first one.
    EXPECT_EQ(c->findLoginAccount()->accountId, L"A");
    // B is matched by its account id alone, although the server differs. The record keeps index 1,
    // its server goes from S2 to S3 and its number from 6 to 0, while the record of A keeps its 5.
    c->addLoginAccount(true, L"S3", L"B", "pw", true);
    ASSERT_EQ(c->getLoginAccountCount(), 2u);
    const SaveAccInfoPtr b = c->getLoginAccount(1);
    EXPECT_EQ(b->accountId, L"B");
    EXPECT_EQ(b->serverName, L"S3");
    EXPECT_TRUE(b->flag);
    EXPECT_EQ(b->number, 0);
    EXPECT_EQ(c->getLoginAccount(0)->number, 5);
    EXPECT_EQ(c->findLoginAccount()->accountId, L"B");
}

TEST_F(SavedLogins, DamagedRecordsGiveEmptyFieldsNotACrash) {
    // The faults are a text as "c5", a number as "c11", a record with one field out of four, a
    // record that is no array, and one whose number and flag cannot be used.
    writePlain(user() / "Login.json",
               R"({"c5":"yes","c11":3,"c10":[["S1"],"junk",["S2","B",70000,"x"]],"c12":[[1],"x"]})");
    vxtest::AssertCounter asserts;
    auto c = fresh();
    EXPECT_GT(asserts.delta(), 0u);
    // A "c5" of the wrong type counts as true, a "c11" of the wrong type as no account.
    EXPECT_TRUE(c->isRememberLogin());
    EXPECT_EQ(c->getLastLoginAccount(), L"");
    // The junk element still takes a place, so S2 stays at index 2 as in the file. Its 70000 cut
    // to 16 bits would be 4464; it gives 0 instead.
    ASSERT_EQ(c->getLoginAccountCount(), 3u);
    EXPECT_EQ(c->getLoginAccount(0)->serverName, L"S1");
    EXPECT_EQ(c->getLoginAccount(0)->accountId, L"");
    EXPECT_EQ(c->getLoginAccount(2)->number, 0);  // does not fit 16 bits
    EXPECT_FALSE(c->getLoginAccount(2)->flag);
}

TEST_F(SavedLogins, SelectedFrontsRoundTripPerServer) {
    // The entries stand in the opposite order to the servers, so matching them by position would
    // fail: "Second" is server 1.
    writePlain(user() / "Login.json",
               R"({"c12":[["Second","tcp://127.0.0.1:42001"],["模拟期货","tcp://127.0.0.1:99"]]})");
    {
        auto c = fresh();
        TradeServers& servers = TradeServers::getInstance();
        ASSERT_EQ(servers.size(), 2u);
        ASSERT_NE(servers.at(1)->getSelectedAddr(), nullptr);
        EXPECT_STREQ(servers.at(1)->getSelectedAddr()->text(), "tcp://127.0.0.1:42001");
        EXPECT_EQ(servers.at(0)->getSelectedAddr(), nullptr);  // no such front
        // The choice is made in the shared server record, so save() has to bring it from there
        // into the file.
        servers.at(0)->setSelectedAddr("tcp://127.0.0.1:41002");
        ASSERT_TRUE(c->save());
    }
    // Fresh records from the file, then the saved selection.
    auto c = fresh();
    TradeServers& servers = TradeServers::getInstance();
    ASSERT_NE(servers.at(0)->getSelectedAddr(), nullptr);
    EXPECT_STREQ(servers.at(0)->getSelectedAddr()->text(), "tcp://127.0.0.1:41002");
    EXPECT_STREQ(servers.at(1)->getSelectedAddr()->text(), "tcp://127.0.0.1:42001");
}

TEST_F(SavedLogins, UnknownServerNameSelectsInTheDefaultServer) {
    // The front must still be one of the default server's own: 41001 is, whereas port 99 in the
    // test above selected nothing.
    writePlain(user() / "Login.json", R"({"c12":[["Gone","tcp://127.0.0.1:41001"]]})");
    auto c = fresh();
    // Without an account manager the default server is the first one.
    TradeServerInfoPtr first = TradeServers::getInstance().at(0);
    ASSERT_NE(first->getSelectedAddr(), nullptr);
    EXPECT_STREQ(first->getSelectedAddr()->text(), "tcp://127.0.0.1:41001");
}
