// The program login's account against the simulated trade front and the
// simulated market-data library: every step reported to the dialog, the
// instrument list downloaded, logged in only once it has arrived.

#include <filesystem>
#include <functional>

#include "Account/e2e/AccountSimFixture.h"
#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/AccountLogin.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXQuotation/CTP/CTPQuota.h"
#include "VXQuotation/CTP/CTPQuoteAddrs.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXQuotation/CodeInfos.h"
#include "tools/sim/ctp_md/SimMdFront.h"

namespace vxtest {
namespace {

// The login dialog: every operation in order, as text.
class RecordingNotify : public ILoginNotify {
public:
    void onLogined() override { note(L"0"); }
    void onLoginDone() override { note(L"1 0"); }
    void onLoginError(int errorId, const std::wstring& text) override {
        if (onError) onError();
        note(L"2 " + std::to_wstring(errorId) + L" " + text);
    }
    std::function<void()> onError;  // set before the login
    void onLoginStatus(const std::wstring& text) override { note(L"3 " + text); }

    std::vector<std::wstring> calls() const {
        std::lock_guard g(m_lock);
        return m_calls;
    }
    bool has(const std::wstring& call) const {
        auto c = calls();
        return std::find(c.begin(), c.end(), call) != c.end();
    }

private:
    void note(std::wstring call) {
        std::lock_guard g(m_lock);
        m_calls.push_back(std::move(call));
    }
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_calls;
};

class LoginAccountTest : public AccountSimFixture {
protected:
    void TearDown() override {
        AccountMgr::getInstance().clear();
        CTPTradeStatusesGlobal::getInstance().reset();
        finish(account);
        VXQuotaCTP::getInstance().stop();
        if (md) md->stop();
        AccountSimFixture::TearDown();
    }

    // A market-data front measured by a probe pass.
    void startMdFront() {
        auto& t = TimingProfile::getInstance();
        t.ctpMdConnectTimeout = ms(400);
        t.ctpMdPingWait = ms(2000);
        t.ctpMdPingRetryPause = ms(50);
        t.ctpPingPassTimeout = ms(3000);
        md = std::make_unique<simmd::SimMdFront>(7);
        md->addInstrument("rb2410", 3500, 1);
        ASSERT_TRUE(md->start());
        const auto path = std::filesystem::relative(std::filesystem::path(SIMCTPMD),
                                                    std::filesystem::path(PathConfig::getInstance().dirExeA()));
        ASSERT_TRUE(CTPQuota::loadDLL(path.string()));
        CTPQuoteAddrs& list = CTPQuoteAddrs::getInstance();
        list.addAddr(md->address().c_str());
        {
            std::lock_guard lock(list.mutex());
            list.startPings(false);
        }
        ASSERT_TRUE(eventually([&] { return !list.isPinging(); }));
    }

    // The login flow of the application shell, in its order.
    void startLogin(const char* user, const char* password) {
        account = std::make_shared<AccountLogin>();
        AccountMgr::getInstance().setLoginAcc(account);
        account->_setUserID(to_wide(user));
        account->setPassword(to_wide(password).c_str());
        account->_setPin(L"");
        account->serverLink().setServer(server);
        account->setNotifier(notify);
        account->login();
    }

    std::shared_ptr<RecordingNotify> notify = std::make_shared<RecordingNotify>();
    std::shared_ptr<AccountLogin> account;
    std::unique_ptr<simmd::SimMdFront> md;
};

TEST_F(LoginAccountTest, DownloadsTheInstrumentListStartsMarketDataAndReportsEachStep) {
    startMdFront();
    startLogin("u1", "secret");
    ASSERT_TRUE(eventually([&] { return notify->has(L"1 0"); }));
    EXPECT_TRUE(account->isLogined());
    EXPECT_FALSE(account->hasNotifier());
    EXPECT_EQ(account->getID(), AccountLogin::kID);
    EXPECT_NE(CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410").getCodeInfo(), nullptr);
    const std::vector<std::wstring> expected = {L"3 发送登录请求...", L"3 发送登录请求...", L"3 请求市场信息...",
                                                L"0",                  L"3 请求品种信息...", L"3 请求合约信息...",
                                                L"1 0"};
    EXPECT_EQ(notify->calls(), expected);
    ASSERT_TRUE(eventually([&] { return VXQuotaCTP::getInstance().state() == VXQuotaCTP::kLoggedIn; }));
}

// The market-data client cannot start: its front address cannot be put in the
// proxy form once a proxy of an unknown kind is switched on after the trade
// front has taken the login.
TEST_F(LoginAccountTest, AMarketDataFailureEndsTheDialogAndLeavesTheAccountLoggedOut) {
    startMdFront();
    front.delay("ReqUserLogin", 800);  // room to switch the proxy on before the answer
    startLogin("u1", "secret");
    ASSERT_TRUE(eventually([&] { return countOf("ReqUserLogin") == 1; }));
    ProxyConfigure& proxy = ProxyConfigure::getInstance();
    proxy.setType(99);
    proxy.setEnabled(true);
    ASSERT_TRUE(eventually([&] { return notify->has(L"2 0 行情登录失败"); }));
    proxy.setEnabled(false);
    EXPECT_FALSE(account->isLogined());
    EXPECT_TRUE(account->hasApi());  // the trader session stays open
    EXPECT_FALSE(account->hasNotifier());
}

// A refused login is let go before the dialog hears of it: the dialog may log
// in again at once, and a stop after that would end the new login.
TEST_F(LoginAccountTest, ARefusedLoginIsLetGoBeforeTheDialogHearsOfIt) {
    front.answer("ReqUserLogin", "OnRspUserLogin", {}, 3, "不合法的登录");
    bool apiAtError = true, startedAtError = true;
    notify->onError = [&] {
        apiAtError = account->hasApi();
        startedAtError = account->isStarted();
    };
    startLogin("u1", "secret");
    ASSERT_TRUE(eventually([&] { return !notify->calls().empty() && notify->calls().back().starts_with(L"2 3 "); }));
    EXPECT_FALSE(apiAtError);
    EXPECT_FALSE(startedAtError);
}

// After the dialog is gone the login account reconnects as any account: no
// second download, the plain login announcement.
TEST_F(LoginAccountTest, AReconnectAfterTheDialogIsAPlainLogin) {
    startMdFront();
    startLogin("u1", "secret");
    ASSERT_TRUE(eventually([&] { return notify->has(L"1 0"); }));
    auto loginNotices = [&] {
        size_t n = 0;
        for (const auto& d : deliveries()) n += d.id == kMsgTradeLogRecord;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return loginNotices() == 1; }));
    const size_t calls = notify->calls().size();
    front.disconnectAll();
    ASSERT_TRUE(eventually([&] { return countOf("ReqUserLogin") == 2 && account->isLogined(); }));
    ASSERT_TRUE(eventually([&] { return loginNotices() == 2; }));
    EXPECT_EQ(countOf("ReqQryExchange"), 1u);
    EXPECT_EQ(notify->calls().size(), calls);
}

TEST_F(LoginAccountTest, ABrokerErrorInTheExchangeAnswerReachesTheDialogOnce) {
    startMdFront();
    front.answer("ReqQryExchange", "OnRspQryExchange", {}, 77, "交易所查询失败");
    startLogin("u1", "secret");
    ASSERT_TRUE(eventually([&] { return notify->has(L"2 77 交易所查询失败"); }));
    const auto calls = notify->calls();
    EXPECT_EQ(calls.back(), L"2 77 交易所查询失败");
    EXPECT_FALSE(account->hasNotifier());
}

// Errors 4100 to 4111 of the front concern the login: the dialog hears them.
TEST_F(LoginAccountTest, ALoginErrorOfTheFrontReachesTheDialog) {
    startMdFront();
    front.failWith("ReqQryExchange", 4105, "CTP:登录状态异常");
    startLogin("u1", "secret");
    ASSERT_TRUE(eventually([&] { return notify->has(L"2 4105 CTP:登录状态异常"); }));
    EXPECT_FALSE(account->hasNotifier());
}

TEST_F(LoginAccountTest, WrongPasswordEndsTheDialogWithTheBrokersError) {
    startLogin("u1", "wrong");
    ASSERT_TRUE(eventually([&] { return !notify->calls().empty() && notify->calls().back()[0] == L'2'; }));
    EXPECT_NE(notify->calls().back().find(L"不合法的登录"), std::wstring::npos);
    EXPECT_FALSE(account->isStarted());
}

TEST_F(LoginAccountTest, ASilentFrontReportsTheConnectTimeout) {
    front.setSilent(true);
    startLogin("u1", "secret");
    ASSERT_TRUE(eventually([&] { return notify->has(L"2 4113 连接超时"); }));
}

}  // namespace
}  // namespace vxtest
