// The trading account record: display names, the stored form read back from
// good and damaged rows, the PIN fallback and disabling.

#include <gtest/gtest.h>

#include <string>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/Account.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace {

// Builds a server record from JSON text. The name is spliced in unescaped, so it must hold no
// quote or backslash. The parsed document ends with this function, while the returned record lives
// on.
TradeServerInfoPtr makeServer(const std::string& name) {
    std::string json = R"({"Name":")" + name + R"(","BrokerID":"9999","isAsset":false,"IPs":["tcp://127.0.0.1:1"]})";
    JDoc doc(json.data(), json.size());
    return std::make_shared<TradeServerInfo>(JObj(doc.root()));
}

// Two configured servers, only one of them the default, so a case can tell a server found by its
// name from the fallback.
class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_def = makeServer("Default");
        m_other = makeServer("Other");
        TradeServers::getInstance().setServers({m_def, m_other});
        // The source holds its own reference to the default server; TearDown replaces it with an
        // empty one so that it does not outlast the test.
        TradeServers::getInstance().setDefServerSource([s = m_def] { return s; });
    }
    void TearDown() override { TradeServers::getInstance().setDefServerSource({}); }

    // Starts from id 0 with no user, so an id or user id seen afterwards came from the row.
    std::shared_ptr<Account> loaded(const std::string& json) {
        JDoc doc(json.data(), json.size());
        auto acc = std::make_shared<Account>(0);
        acc->load(doc.root());
        return acc;
    }

    TradeServerInfoPtr m_def, m_other;
};

TEST_F(AccountTest, ShowNameIsUserIdWithNicknameAndCutUserId) {
    struct Case {
        const char* user;
        const wchar_t* nick;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {"8001", L"", L"8001"},
        {"8001", L"A", L"8001(A)"},
        {"12345678901234567890", L"", L"123456789012345"},
    };
    for (const Case& c : cases) {
        auto acc = std::make_shared<Account>(7, c.user, c.nick, "pw");
        EXPECT_EQ(acc->getShowName(), c.shown) << c.user;
        EXPECT_EQ(acc->getShowNameInitials(), c.shown);
        EXPECT_EQ(acc->getAccountServer(), m_def);
    }
    // The setter cuts like the constructor and the shown name follows: of the 20 letters A to T,
    // the 15 up to O stay.
    auto acc = std::make_shared<Account>(7, "8001", L"", "pw");
    acc->_setUserID(L"ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(acc->getUserId(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(acc->getShowName(), L"ABCDEFGHIJKLMNO");
}

// The elements of "acc2" are read by position as id, disabled flag, multiple and scale:
// [6,false,1.5,0.25] gives an enabled account with multiple 1.5 and scale 0.25. "tb0" names the
// server, and a missing or unknown name gives the default. A negative multiple is kept as read
// here, while negative ids leave 0.
TEST_F(AccountTest, LoadReadsGoodAndDamagedRows) {
    struct Case {
        const char* json;
        uint32_t id;
        bool disabled;
        double multiple, scale;
        const char* user;
        const char* server;
        // Also 1 where a short array lacks the flag, and for the row with negative ids and a
        // numeric user id, whose flag is well typed. Without an "acc2" array nothing is reported.
        uint64_t asserts;  // a mistyped disabled flag is reported
    };
    const Case cases[] = {
        {R"({"r":5,"b":"8001","acc2":[5,true,2,1],"tb0":"Other"})", 5, true, 2.0, 1.0, "8001", "Other", 0},
        {R"({"r":6,"b":"8002","acc2":[6,false,1.5,0.25]})", 6, false, 1.5, 0.25, "8002", "Default", 0},
        // Missing elements keep what the account had.
        {R"({"r":7,"b":"8003","acc2":[7]})", 7, false, 1.0, 1.0, "8003", "Default", 1},
        {R"({"r":8,"b":"8004"})", 8, false, 1.0, 1.0, "8004", "Default", 0},
        // Mistyped elements are ignored; the id of "r" stays.
        {R"({"r":9,"b":"8005","acc2":["9","yes","2",null],"tb0":"NoSuch"})", 9, false, 1.0, 1.0, "8005", "Default", 1},
        {R"({"r":-3,"b":12,"acc2":[-4,true,-1,3]})", 0, true, -1.0, 3.0, "", "Default", 1},
        {R"({"r":10,"b":"1234567890123456789","acc2":{"a":1}})", 10, false, 1.0, 1.0, "123456789012345", "Default", 0},
    };
    for (const Case& c : cases) {
        // Created before the load, so that the delta covers this row alone.
        vxtest::AssertCounter asserts;
        auto acc = loaded(c.json);
        SCOPED_TRACE(c.json);
        EXPECT_EQ(acc->getID(), c.id);
        EXPECT_EQ(acc->isDisabled(), c.disabled);
        EXPECT_DOUBLE_EQ(acc->getMultiple(), c.multiple);
        EXPECT_DOUBLE_EQ(acc->getScale(), c.scale);
        EXPECT_STREQ(acc->getUserId(), c.user);
        // Stops here on a null server, since the next check dereferences it.
        ASSERT_TRUE(acc->getAccountServer());
        EXPECT_EQ(acc->getAccountServer()->getName(), to_wideFromUtf8(c.server));
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}

// Disabled, multiple, scale and server all differ from what a bare row loads as, so a field
// dropped by either save or load shows up.
TEST_F(AccountTest, SaveAndLoadKeepEveryField) {
    auto acc = std::make_shared<Account>(12, "8001", "secret", "昵称", "Other", true, 2.5, 0.5);
    JDocMut doc;
    doc.create();
    acc->save(doc);
    const std::string text = JsonText(doc).text();
    auto back = loaded(text);
    EXPECT_EQ(back->getID(), 12u);
    EXPECT_STREQ(back->getUserId(), "8001");
    EXPECT_EQ(back->getNickName(), L"昵称");
    EXPECT_EQ(back->getShowName(), L"8001(昵称)");
    EXPECT_TRUE(back->isDisabled());
    EXPECT_DOUBLE_EQ(back->getMultiple(), 2.5);
    EXPECT_DOUBLE_EQ(back->getScale(), 0.5);
    // Compares pointers: loading resolves the stored name to the configured record itself, not to
    // an equal copy.
    EXPECT_EQ(back->getAccountServer(), m_other);
    // The password is read under its shared lock, held to the end of the test.
    std::shared_lock pwd(back->passwordLock());
    EXPECT_STREQ(SecretChars<41>::Plain(back->passwordUnsafe()).c_str(), "secret");
}

TEST_F(AccountTest, EmptyPinTakesPasswordAndDisableLogsOnce) {
    auto acc = std::make_shared<Account>(3, "8001", L"", "pw123");
    acc->_setPin(L"");
    {
        std::shared_lock pwd(acc->passwordLock());
        EXPECT_STREQ(SecretChars<41>::Plain(acc->pinUnsafe()).c_str(), "pw123");
    }
    acc->_setPin(L"4321");
    {
        std::shared_lock pwd(acc->passwordLock());
        EXPECT_STREQ(SecretChars<41>::Plain(acc->pinUnsafe()).c_str(), "4321");
    }
    auto& log = Logs::getInstance().ordinary();
    // The log is shared by the whole process, so records are counted from here.
    const size_t before = log.size();
    // Started first, so that the later check shows that disabling also stops the account.
    acc->setStarted(true);
    acc->disable();
    // Disabling an already disabled account adds no second record.
    acc->disable();
    EXPECT_TRUE(acc->isDisabled());
    EXPECT_FALSE(acc->isStarted());
    // Must hold before the record is read; index 0 is expected to be the newest one.
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.at(0)->text, L"禁用");
    EXPECT_EQ(log.at(0)->type, 3301);
}

}  // namespace
