// The password dialogs against the simulated broker, headless: what a
// submission sends, the boxes the broker's answers, refusals and silence
// bring, that the account logs in with a changed password afterwards, and
// that no password reaches a log.

#include <memory>
#include <string>
#include <vector>

#include "AccountDialogSim.h"
#include "Halvane/LocalData/LocalData.h"
#include "e2e/StoredAccounts.h"
#include "TradeUI/DlgAccountService/DlgChangeFundPassword.h"
#include "TradeUI/DlgAccountService/DlgChangeTradePassword.h"

namespace vxtest {
namespace {

class PasswordDialogSim : public AccountDialogSim {
protected:

    // Types the three passwords and presses "确定".
    DialogDriver::Step submit(DlgChangePasswordBase& body, std::wstring oldPassword, std::wstring newPassword,
                              std::wstring confirmation) {
        return [this, &body, oldPassword, newPassword, confirmation] {
            body.oldEdit().setText(oldPassword);
            body.newEdit().setText(newPassword);
            body.confirmEdit().setText(confirmation);
            DialogDriver::click(*hp, body.dialogWnd(), body.okButton());
            return true;
        };
    }
    static DialogDriver::Step cancel(HeadlessPlatform* hp, DlgChangePasswordBase& body) {
        return [hp, &body] {
            DialogDriver::click(*hp, body.dialogWnd(), body.cancelButton());
            return true;
        };
    }
};

struct TradeCase {
    const char* name;
    std::wstring oldPassword, newPassword, confirmation;
    // Broker faults before the submission: "ignore" once, or nothing.
    bool silentOnce;
    std::vector<std::string> boxes;
    size_t sent;              // ReqUserPasswordUpdate records the broker received
    std::string brokerPassword;  // the simulated account's password afterwards
};

// The edge cases of the trade-password dialog, each through the dialog's
// own button against the broker; a case that leaves the dialog open ends
// with "取消".
TEST_F(PasswordDialogSim, TradePasswordEdgeCasesAgainstTheBroker) {
    const std::wstring p40(40, L'z'), p41(41, L'z');
    const std::string p40n(40, 'z');
    const TradeCase cases[] = {
        {"40 characters are sent", L"secret", p40, p40, false, {"信息提示|修改密码成功！"}, 1, p40n},
        {"41 characters are refused", L"secret", p41, p41, false, {"错误提示|密码长度不能超过40！"}, 0, "secret"},
        // Counted as sent: 39 bytes pass, 42 are refused rather than cut.
        {"13 Chinese characters are sent", L"secret", std::wstring(13, L'密'), std::wstring(13, L'密'), false,
         {"信息提示|修改密码成功！"}, 1, to_narrowString(std::wstring(13, L'密'))},
        {"14 Chinese characters are refused", L"secret", std::wstring(14, L'密'), std::wstring(14, L'密'), false,
         {"错误提示|密码长度不能超过40！"}, 0, "secret"},
        {"old and new empty: only the old", L"", L"", L"", false, {"错误提示|原密码不能为空！"}, 0, "secret"},
        {"confirmation differs in the last character", L"secret", L"n3wpass", L"n3wpasz", false,
         {"错误提示|两次输入的密码不一致！"}, 0, "secret"},
        {"wrong old password: the broker's text", L"wrong", L"n3wpass", L"n3wpass", false,
         {"错误提示|CTP:原口令不匹配"}, 1, "secret"},
        // The queue does not send a password change again by itself (the
        // broker may have acted); "确定" once more sends it again.
        {"time-out, then sent again and changed", L"secret", L"n3wpass", L"n3wpass", true,
         {"错误提示|请求修改密码超时！", "信息提示|修改密码成功！"}, 2, "n3wpass"},
    };
    for (const TradeCase& c : cases) {
        SCOPED_TRACE(c.name);
        front.broker().update("9999", "u1", [](simctp::SimAccount& a) { a.password = "secret"; });
        const size_t sentBefore = countOf("ReqUserPasswordUpdate");
        auto account = loggedIn();
        if (c.silentOnce) front.ignore("ReqUserPasswordUpdate", 1);
        DlgChangeTradePassword dlg;
        auto& body = dlg.body();
        const DialogDriver* driver = nullptr;
        std::vector<DialogDriver::Step> steps = {submit(body, c.oldPassword, c.newPassword, c.confirmation),
                                                 boxesSeen(driver, 1)};
        if (c.silentOnce) {
            steps.push_back(submit(body, c.oldPassword, c.newPassword, c.confirmation));
            steps.push_back(boxesSeen(driver, 2));
        }
        // A success closes the dialog by itself; otherwise the user cancels.
        const bool succeeds = c.boxes.back().rfind("信息提示", 0) == 0;
        if (succeeds) steps.pop_back();
        else steps.push_back(cancel(hp, body));
        DialogDriver d(*hp, body.wnd(), std::move(steps));
        driver = &d;
        dlg.show(account, nullptr);
        d.stop();
        EXPECT_TRUE(d.finished());
        EXPECT_EQ(d.boxes, c.boxes);
        EXPECT_EQ(countOf("ReqUserPasswordUpdate") - sentBefore, c.sent);
        EXPECT_EQ(front.broker().account("9999", "u1")->password, c.brokerPassword);
        if (c.sent > 0) {
            auto rec = receivedOf("ReqUserPasswordUpdate").back().as<CTP_677::CThostFtdcUserPasswordUpdateField>();
            EXPECT_EQ(textOf(rec.BrokerID), "9999");
            EXPECT_EQ(textOf(rec.UserID), "u1");
            EXPECT_EQ(textOf(rec.OldPassword), to_narrowString(c.oldPassword));
            EXPECT_EQ(textOf(rec.NewPassword), to_narrowString(c.newPassword));
        }
        // Closed either way: the account dropped, every edit empty.
        EXPECT_EQ(body.account(), nullptr);
        EXPECT_TRUE(body.oldEdit().getText().empty() && body.newEdit().getText().empty() &&
                    body.confirmEdit().getText().empty() && body.accountEdit().getText().empty());
        account.reset();
        finish(accounts.back());
        accounts.clear();
    }
}

// Opened for an account, the dialog shows its user id in the disabled
// account edit and waits in the old-password edit.
TEST_F(PasswordDialogSim, OpeningForAnAccountFillsAndLocksTheAccountEdit) {
    auto account = loggedIn();
    DlgChangeTradePassword dlg;
    auto& body = dlg.body();
    std::vector<DialogDriver::Step> steps = {[&] {
        EXPECT_EQ(body.accountEdit().getText(), L"u1");
        EXPECT_TRUE(body.accountEdit().isDisabled());
        EXPECT_EQ(body.wnd().getFocusView(), &body.oldEdit());
        EXPECT_EQ(body.wnd().getTitle(), L"修改交易密码");
        body.wnd().closeWnd(4);
        return true;
    }};
    DialogDriver d(*hp, body.wnd(), std::move(steps));
    dlg.show(account, nullptr);
    d.stop();
    EXPECT_TRUE(d.finished());
    EXPECT_TRUE(d.boxes.empty());
}

// After the change the binding holds the new password: logging in again
// sends it, and the broker takes it.
TEST_F(PasswordDialogSim, NextLoginAfterAChangeUsesTheNewPassword) {
    RecordCapture diag;
    auto account = loggedIn();
    DlgChangeTradePassword dlg;
    auto& body = dlg.body();
    DialogDriver d(*hp, body.wnd(), {submit(body, L"secret", L"Chg-9q!x", L"Chg-9q!x")});
    dlg.show(account, nullptr);
    d.stop();
    ASSERT_EQ(d.boxes, (std::vector<std::string>{"信息提示|修改密码成功！"}));
    account->stop();
    account->login();
    ASSERT_TRUE(waitLogined(*account));
    ASSERT_EQ(countOf("ReqUserLogin"), 2u);
    auto login = receivedOf("ReqUserLogin").back().as<CTP_677::CThostFtdcReqUserLoginField>();
    EXPECT_EQ(textOf(login.Password), "Chg-9q!x");
    // Neither password reached the diagnostic log or the user log.
    for (const std::string& secret : {std::string("secret"), std::string("Chg-9q!x")}) {
        EXPECT_EQ(diag.count(secret), 0) << secret;
        EXPECT_EQ(this->diag->count(secret), 0) << secret;
        auto& file = Logs::getInstance().ordinary();
        for (size_t i = 0; i < file.size(); ++i)
            if (auto r = file.at(i)) EXPECT_EQ(to_utf8String(r->text).find(secret), std::string::npos);
    }
}

// The funds password: sent with the account id and "CNY" when it fits the
// broker's 40 bytes, refused (nothing sent) when it does not; the window
// posts its close after success; the login password stays.
TEST_F(PasswordDialogSim, FundPasswordIsSentWithTheAccountAndCurrency) {
    front.broker().update("9999", "u1", [](simctp::SimAccount& a) { a.fundPassword = "fund1"; });
    auto account = loggedIn();
    const std::wstring p40(40, L'f'), p41(41, L'f');
    DlgChangeFundPassword dlg;
    auto& body = dlg.body();
    const DialogDriver* driver = nullptr;
    DialogDriver d(*hp, body.wnd(), {submit(body, L"fund1", p41, p41), boxesSeen(driver, 1),
                                     submit(body, L"fund1", p40, p40)});
    driver = &d;
    dlg.show(account, nullptr);
    EXPECT_NE(body.wnd().getHWND(), nullptr);  // shown, not run
    DialogDriver::runUntil([&] { return d.finished() && !body.wnd().getHWND(); });
    d.stop();
    EXPECT_EQ(d.boxes, (std::vector<std::string>{"错误提示|密码长度不能超过40！", "信息提示|修改密码成功！"}));
    EXPECT_EQ(body.wnd().getHWND(), nullptr);
    ASSERT_EQ(countOf("ReqTradingAccountPasswordUpdate"), 1u);
    auto rec = receivedOf("ReqTradingAccountPasswordUpdate").at(0)
                   .as<CTP_677::CThostFtdcTradingAccountPasswordUpdateField>();
    EXPECT_EQ(textOf(rec.AccountID), "u1");
    EXPECT_EQ(textOf(rec.CurrencyID), "CNY");
    EXPECT_EQ(textOf(rec.NewPassword), std::string(40, 'f'));
    EXPECT_EQ(front.broker().account("9999", "u1")->fundPassword, std::string(40, 'f'));
    EXPECT_EQ(front.broker().account("9999", "u1")->password, "secret");
}

// An account whose request queue is not running (not logged in) cannot
// send: the dialog says so instead of waiting for an answer that never comes.
TEST_F(PasswordDialogSim, AnAccountThatIsNotLoggedInCannotSend) {
    auto account = makeAccount(1, "u1");
    DlgChangeTradePassword dlg;
    auto& body = dlg.body();
    const DialogDriver* driver = nullptr;
    DialogDriver d(*hp, body.wnd(),
                   {submit(body, L"secret", L"n3w", L"n3w"), boxesSeen(driver, 1), cancel(hp, body)});
    driver = &d;
    dlg.show(account, nullptr);
    d.stop();
    EXPECT_EQ(d.boxes, (std::vector<std::string>{"错误提示|账号未登录"}));
    EXPECT_EQ(countOf("ReqUserPasswordUpdate"), 0u);
}

// The answer reaches a dialog only while its body lives.
TEST_F(PasswordDialogSim, AnAnswerAfterTheBodyIsGoneIsDropped) {
    auto account = loggedIn();
    front.delay("ReqUserPasswordUpdate", 200);
    {
        DlgChangeFundPassword dlg;
        auto& body = dlg.body();
        dlg.show(account, nullptr);
        body.oldEdit().setText(L"x");
        body.newEdit().setText(L"y");
        body.confirmEdit().setText(L"y");
        body.submit();
        body.wnd().destroyWnd();
    }
    ASSERT_TRUE(eventually([&] { return countOf("ReqTradingAccountPasswordUpdate") == 1; }));
    ASSERT_TRUE(eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }));
    DialogDriver::runUntil([] { return !VXAppBase::getApp()->uiThread().hasPendingEvents(); });
    EXPECT_EQ(topWnd(*hp), nullptr);
}

}  // namespace
}  // namespace vxtest

namespace vxtest {
namespace {

// The changed password is saved with the account: a later start that loads
// the accounts from the store logs in with it.
TEST_F(PasswordDialogSim, TheChangedPasswordIsSavedWithTheAccount) {
    TempDir folder;
    {
        LocalData store(to_wide(folder.str()));
        AccountMgr& mgr = AccountMgr::getInstance();
        mgr.addAcc(attachWithLoginAccount(mgr, store), nullptr);
        auto account = makeAccount(2, "u1");
        mgr.addAcc(account, nullptr);
        store.saveAll();
        account->login();
        ASSERT_TRUE(waitLogined(*account));
        ASSERT_TRUE(eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }));
        DlgChangeTradePassword dlg;
        auto& body = dlg.body();
        DialogDriver d(*hp, body.wnd(), {submit(body, L"secret", L"Saved-77", L"Saved-77")});
        dlg.show(account, nullptr);
        d.stop();
        ASSERT_EQ(d.boxes, (std::vector<std::string>{"信息提示|修改密码成功！"}));
        store.saveAll();
        account.reset();
        mgr.attachStore(nullptr);
        mgr.clear();
        finish(accounts.back());
        accounts.clear();
    }
    LocalData store(to_wide(folder.str()));
    AccountMgr mgr;
    AccountRef acc = reloadAccount(mgr, store, "u1");
    ASSERT_TRUE(acc);
    acc->login();
    ASSERT_TRUE(eventually([&] { return acc->isLogined(); }));
    auto sent = receivedOf("ReqUserLogin").back().as<CTP_677::CThostFtdcReqUserLoginField>();
    EXPECT_EQ(textOf(sent.Password), "Saved-77");
    acc->stop();
    mgr.attachStore(nullptr);
    mgr.clear();
}

}  // namespace
}  // namespace vxtest
