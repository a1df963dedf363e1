// The account-service client against the simulated API object: the login
// request record, the road to completion, each failure reported once with
// its text, over-long credentials refused before anything is sent, and the
// group-account records kept or left out by their kind.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "Halvane/Login/CmsApi.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountLogin.h"
#include "Trade/VXTrade/TradeDates.h"
#include "tools/sim/cms/SimCmsApi.h"

namespace {

using simcms::SimCmsApi;

class RecordingNotify : public ILoginNotify {
public:
    void onLogined() override { add("logined"); }
    void onLoginDone() override { add("done"); }
    void onLoginError(int code, const std::wstring& text) override {
        add("error " + std::to_string(code) + " " + to_utf8String(text));
    }
    void onLoginStatus(const std::wstring& text) override { add("status " + to_utf8String(text)); }
    std::vector<std::string> events() {
        std::lock_guard lock(m_lock);
        return m_events;
    }

private:
    void add(std::string e) {
        std::lock_guard lock(m_lock);
        m_events.push_back(std::move(e));
    }
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

class CmsClient : public ::testing::Test {
protected:
    // Attaches a simulated API with the script and connects it.
    SimCmsApi* connect(SimCmsApi::Script script) {
        SimCmsApi* api = SimCmsApi::create(&client, std::move(script));
        client.attach(api);
        client.setNotify(&notify);
        api->connect();
        api->drain();
        return api;
    }
    ~CmsClient() override { client.release(); }

    CmsApi client;
    RecordingNotify notify;
};

TEST_F(CmsClient, ALoginRunsToCompletionAndKeepsTheTradingAccounts) {
    client.setUser(L"admin", L"secret");
    SimCmsApi::Script script;
    script.tradingDay = "20991231";
    script.accounts = {{'0', "8001"}, {'1', ""}, {'0', "8002"}};
    SimCmsApi* api = connect(script);
    const std::vector<std::string> expected = {"status 发送请求登录...", "status 发送请求用户信息...", "done"};
    EXPECT_EQ(notify.events(), expected);
    EXPECT_EQ(TradeDates::getInstance().getCurTradingDay(), 20991231u);
    EXPECT_EQ(api->calls(), (std::vector<std::string>{"ReqUserLogin 0", "ReqQryUserInfo 0"}));

    ASSERT_EQ(api->loginRequests().size(), 1u);
    const std::string rec = api->loginRequests()[0];
    ASSERT_EQ(rec.size(), 188u);
    EXPECT_EQ(rec.substr(0, 9), std::string(9, '\0'));
    EXPECT_EQ(rec.substr(9, 11), std::string("0000\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(rec.substr(20, 16), std::string("admin\0\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(rec.substr(36, 7), std::string("secret\0", 7));
    EXPECT_EQ(rec.substr(77), std::string(111, '\0'));

    // Kind '0' kept: 693 bytes of the record, then 41 zero bytes.
    ASSERT_EQ(client.groupAccounts().size(), 2u);
    const CmsApi::Entry& e = client.groupAccounts()[1];
    EXPECT_EQ(e[0], '0');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data()) + 115, 693 - 115),
              std::string("8002\0", 5) + std::string(693 - 120, 'z'));
    for (size_t i = 693; i < e.size(); ++i) EXPECT_EQ(e[i], 0) << i;
    // The listener was dropped after its final report.
    EXPECT_EQ(client.notify(), nullptr);
}

TEST_F(CmsClient, ARefusedLoginReportsTheServicesText) {
    client.setUser(L"admin", L"wrong");
    SimCmsApi::Script script;
    script.loginErrorId = 3;
    script.loginErrorText = "密码错误";
    SimCmsApi* api = connect(script);
    const std::vector<std::string> expected = {"status 发送请求登录...", "error 0 密码错误"};
    EXPECT_EQ(notify.events(), expected);
    EXPECT_EQ(api->calls(), (std::vector<std::string>{"ReqUserLogin 0"}));
    EXPECT_EQ(client.notify(), nullptr);
}

struct SendCase {
    const char* name;
    int loginResult;
    int userInfoResult;
    std::vector<std::string> events;
};

TEST_F(CmsClient, RequestsThatCannotBeSentEndTheLoginOnce) {
    const SendCase cases[] = {
        {"login", -1, 0, {"error 0 发送登录失败"}},
        {"user information", 0, -2, {"status 发送请求登录...", "error 0 请求用户信息失败"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNotify n;
        CmsApi one;
        one.setUser(L"admin", L"secret");
        SimCmsApi::Script script;
        script.loginResult = c.loginResult;
        script.userInfoResult = c.userInfoResult;
        SimCmsApi* api = SimCmsApi::create(&one, script);
        one.attach(api);
        one.setNotify(&n);
        api->connect();
        api->drain();
        EXPECT_EQ(n.events(), c.events);
        one.release();
    }
}

struct LongCase {
    const char* name;
    std::wstring user;
    std::wstring password;
    bool sent;
};

// 15 bytes of user id and 40 of password fit; one more is refused before
// anything is sent (a cut text would log in someone else).
TEST_F(CmsClient, OverLongCredentialsAreRefusedBeforeSending) {
    const LongCase cases[] = {
        {"user id of 15", std::wstring(15, L'u'), L"p", true},
        {"user id of 16", std::wstring(16, L'u'), L"p", false},
        {"password of 40", L"u", std::wstring(40, L'p'), true},
        {"password of 41", L"u", std::wstring(41, L'p'), false},
        {"user id of 6 Chinese characters (18 bytes)", L"账号账号账号", L"p", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNotify n;
        CmsApi one;
        one.setUser(c.user, c.password);
        SimCmsApi* api = SimCmsApi::create(&one, {});
        one.attach(api);
        one.setNotify(&n);
        api->connect();
        api->drain();
        EXPECT_EQ(api->loginRequests().size(), c.sent ? 1u : 0u);
        if (!c.sent) {
            EXPECT_EQ(n.events(), std::vector<std::string>{"error 0 账号或密码过长"});
        }
        one.release();
    }
}

// Records whose kind and text disagree: a trading account without its text
// is still kept, another entry with a text is not, an unknown kind that is
// not the last stops without a report.
TEST_F(CmsClient, RecordsAreKeptByTheirKind) {
    client.setUser(L"admin", L"secret");
    SimCmsApi::Script script;
    script.accounts = {{'0', ""}, {'1', "text"}, {'7', "x"}, {'0', "8003"}};
    connect(script);
    EXPECT_EQ(client.groupAccounts().size(), 2u);
    EXPECT_EQ(notify.events().back(), "done");
}

// Without an API object nothing is asked (the program attaches none).
TEST_F(CmsClient, ALoginAnswerWithoutAnApiObjectGoesNoFurther) {
    client.setNotify(&notify);
    CmsRspInfoField ok{};
    client.OnRspUserLogin(nullptr, &ok, 0, true);
    EXPECT_TRUE(notify.events().empty());
    client.login();
    EXPECT_EQ(notify.events(), std::vector<std::string>{"error 0 发送登录失败"});
}

// An error text that fills its field is read within it.
TEST_F(CmsClient, AnUnterminatedErrorTextIsReadWithinItsField) {
    client.setNotify(&notify);
    CmsRspInfoField info;
    info.errorId = 9;
    std::memset(info.errorMsg, 'e', sizeof info.errorMsg);
    client.OnRspUserLogin(nullptr, &info, 0, true);
    EXPECT_EQ(notify.events(), std::vector<std::string>{"error 0 " + std::string(81, 'e')});
}

}  // namespace
