// The login window in the program, headless, against the simulated broker and
// market-data front (run by this process; the program runs in a child): the
// login reaches the main window, each failure shows its box and gives the
// form back, and the full shutdown follows the main loop.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "App/AppTree.h"
#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXUtility/Json/Json.h"
#include "tools/sim/ctp_md/SimMdFront.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace apptest {
namespace {

const std::vector<std::string> kNormalShutdown = {
    "main window destroyed", "ConditionRules pause", "AccountMgr exit", "VXQuotaCTP stop", "HVClientLink stop",
    "ArbPositions save", "ConditionRules save", "QueueEvents and pool stop", "AccountMgr save", "LocalData shutdown",
    "CompanyMsgCenter stop", "AccountMgr clear", "OrderRules save", "ArbPositions clearOrders",
    "VexoProtocolParsers release", "CodeInfos save", "TradeCodesReceiver clear", "exit callbacks", "AudioPlayer stop",
    "CTPTradeStatusesGlobal reset", "AccountMgr clear again", "VXAppBase exit", "LastOrderInfos clear"};

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path findFile(const fs::path& under, const std::string& name) {
    if (!fs::exists(under)) return {};
    for (const auto& e : fs::recursive_directory_iterator(under))
        if (e.path().filename() == name) return e.path();
    return {};
}

// The names of an object's members, in order.
std::vector<std::string> keysOf(const JValue& obj) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : JObj(obj)) keys.emplace_back(key);
    return keys;
}

class LoginE2E : public ::testing::Test {
protected:
    // After a normal shutdown with the login account alone: "Accounts.json",
    // private and read back with the scramble tool, holds it in the Part's
    // key order; "SPLs.json" has its {"k": ...} object.
    void expectShutdownExports() {
        const fs::path accounts = findFile(tree->local, "Accounts.json");
        ASSERT_FALSE(accounts.empty());
        EXPECT_EQ(fs::status(accounts).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(readText(accounts).find("secret"), std::string::npos);
        const fs::path plain = tree->work / "Accounts.plain.json";
        const std::string command = std::string(VX_SCRAMBLE_PATH) + " dec '" + accounts.string() + "' '" +
                                    plain.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string text = readText(plain);
        fs::remove(plain);
        JDoc doc(text.data(), text.size());
        ASSERT_TRUE(doc.isValid()) << "Accounts.json does not decode";
        EXPECT_EQ(keysOf(doc.root()), (std::vector<std::string>{"delAccs", "agk0", "agk2", "maxaccid", "groups"}));
        EXPECT_EQ(JArr(doc["delAccs"]).size(), 0u);
        EXPECT_EQ(doc["agk0"].toUInt(0), 1u);
        EXPECT_EQ(doc["agk2"].toUInt(0), 1u);
        const JArr groups(doc["groups"]);
        ASSERT_EQ(groups.size(), 1u);
        const JArr accs(groups[0]["accs"]);
        ASSERT_EQ(accs.size(), 1u);
        EXPECT_STREQ(accs[0].getStr("b"), "u1");
        EXPECT_EQ(accs.get(0)["acc2"].isArr(), true);

        const fs::path spls = findFile(tree->local, "SPLs.json");
        ASSERT_FALSE(spls.empty());
        const std::string splText = readText(spls);
        JDoc splDoc(splText.data(), splText.size());
        ASSERT_TRUE(splDoc.isValid()) << splText;
        const JArr pls(splDoc["pls"]);
        ASSERT_EQ(pls.size(), 1u) << splText;
        EXPECT_STREQ(pls[0].getStr("k"), "u1");
    }

    // Runs the program on the tree with the simulators in the program's own
    // process: a child forked from a process whose threads run could inherit
    // a lock one of them held. `script` prepares the broker's answers.
    ChildResult run(LoginAction login, int quitCode = 0, std::function<void(simctp::SimTradeFront&)> script = {}) {
        AppTree* t = tree.get();
        return runProgram(*t, std::move(login), quitCode, [t, script] {
            auto* front = new simctp::SimTradeFront;  // both end with the child
            auto* md = new simmd::SimMdFront(7);
            if (!front->start() || !md->start()) ::_exit(91);
            front->setTradingDay("20240612");
            simctp::SimAccount a;
            a.brokerId = "9999";
            a.investorId = "u1";
            a.password = "secret";
            a.money.preBalance = 1000000;
            front->broker().addAccount(a);
            md->addInstrument("rb2410", 3500, 1);
            if (script) script(*front);
            const std::string dll = fs::relative(fs::path(SIMCTPTRADER_677), t->inst / "bin").string();
            t->trade = R"({"Servers":[{"Name":"模拟","BrokerID":"9999","AuthCode":"0000000000000000",)"
                       R"("AppID":"client_halvane_1.0","Dll":")" + dll + R"(","IPs":[")" + front->address() +
                       R"("]}]})";
            t->server = R"({"VexoUser":{"UserName":"u","Password":"p","BrokerID":1},"CTPServer":{"IPs":[")" +
                        md->address() + R"("]}})";
            t->write();
            fs::create_symlink(SIMCTPMD, t->inst / "bin" / "thostmduserapi_se.so");
        });
    }

    // Fills the form and logs in once; afterwards `then` runs each time the
    // window is idle again.
    static LoginAction logIn(const wchar_t* user, const wchar_t* password, bool remember,
                             std::function<void(DlgLogin&, std::vector<std::string>&)> then = {}) {
        auto started = std::make_shared<bool>(false);
        return [=](DlgLogin& dlg, std::vector<std::string>& notes) {
            DlgSubLogin& form = dlg.form();
            if (!*started) {
                *started = true;
                form.userEdit().setText(user);
                form.passwordEdit().setText(password);
                form.saveCheck().setChecked(remember);
                form.captchaEdit().setText(VXCaptcha::format(form.captcha().getCode()));
                form.captchaEdit().setFocus();
                form.login();
                notes.push_back(form.isLoginEnabled() ? "not started" : "started");
                return;
            }
            if (then) then(dlg, notes);
        };
    }

    // After a failure: the form is back (enabled, status empty, captcha field
    // empty) and the login account gone; then the user closes the window.
    static void noteResetAndClose(DlgLogin& dlg, std::vector<std::string>& notes) {
        DlgSubLogin& form = dlg.form();
        if (!form.isLoginEnabled()) return;
        notes.push_back("status=" + to_utf8String(form.getStatus()));
        notes.push_back("captcha=" + to_utf8String(form.captchaEdit().getText()));
        notes.push_back(std::string("account=") + (dlg.loginAccount() ? "kept" : "none"));
        notes.push_back(std::string("manager=") + (AccountMgr::getInstance().getLoginAccRef() ? "login" : "empty"));
        dlg.wnd().closeWnd(4);
    }

    std::unique_ptr<AppTree> tree = std::make_unique<AppTree>();
};

TEST_F(LoginE2E, LoginReachesTheMainWindowAndTheLoopCodeEndsAfterTheFullShutdown) {
    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "保存账号 on" : "保存账号 off");
        tree = std::make_unique<AppTree>();
        ChildResult r = run(logIn(L"u1", L"secret", remember), 10);
        EXPECT_EQ(r.code, 10);
        EXPECT_TRUE(r.mainWndShown);
        EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
        EXPECT_EQ(r.steps, kNormalShutdown);
        const fs::path login = findFile(tree->local, "Login.json");
        ASSERT_FALSE(login.empty());
        const std::string saved = readText(login);
        EXPECT_EQ(saved.find("secret"), std::string::npos);
        // Written either way; without "保存账号" only the flag changes.
        EXPECT_NE(saved.find(remember ? "\"c5\":true" : "\"c5\":false"), std::string::npos) << saved;
        if (remember) EXPECT_NE(saved.find("\"c11\":\"u1\""), std::string::npos) << saved;
        EXPECT_FALSE(findFile(tree->local, "CodeInfos.json").empty());
        EXPECT_FALSE(findFile(tree->local, "local.db").empty());
        expectShutdownExports();
    }
}

struct ErrorCase {
    const char* name;
    int code;
    const char* text;
    const char* box;
};

// The broker's answer to the login decides the box; after it the form is back
// and the attempt's account is gone.
TEST_F(LoginE2E, LoginErrorsShowTheirBoxAndGiveTheFormBack) {
    const ErrorCase cases[] = {
        {"wrong user or password", 4101, "x", "错误提示|用户名密码错误"},
        {"password must change", 140, "CTP:首次登录必须修改密码", "错误提示|CTP:首次登录必须修改密码"},
        {"code above 4111", 4200, "前置不活跃", "错误提示|前置不活跃"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree = std::make_unique<AppTree>();
        ChildResult r = run(logIn(L"u1", L"secret", true, noteResetAndClose), 0, [&c](simctp::SimTradeFront& front) {
            front.answer("ReqUserLogin", "OnRspUserLogin", {}, c.code, c.text);
        });
        EXPECT_EQ(r.code, 0);
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_EQ(r.boxes[0], c.box);
        const std::vector<std::string> notes = {"started", "status=", "captcha=", "account=none", "manager=empty"};
        EXPECT_EQ(r.notes, notes);
    }
}

// The market-data client cannot start: its front address cannot be put in
// the proxy form once a proxy of an unknown kind is switched on after the
// trade session is up. The login ends with "行情登录失败" and the manager
// holds no account.
TEST_F(LoginE2E, AQuoteStartFailureEndsTheLoginWithAnEmptyManager) {
    auto since = std::make_shared<std::chrono::steady_clock::time_point>();
    auto then = [since](DlgLogin& dlg, std::vector<std::string>& notes) {
        if (*since == std::chrono::steady_clock::time_point()) *since = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - *since > std::chrono::milliseconds(400) &&
            !ProxyConfigure::getInstance().getSettings().enabled) {
            ProxyConfigure::getInstance().setType(99);
            ProxyConfigure::getInstance().setEnabled(true);
        }
        noteResetAndClose(dlg, notes);
    };
    // Room to switch the proxy on before the answer.
    ChildResult r = run(logIn(L"u1", L"secret", true, then), 0,
                        [](simctp::SimTradeFront& front) { front.delay("ReqUserLogin", 800); });
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], "错误提示|行情登录失败");
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes.back(), "manager=empty");
}

// Closing the window while the broker has not answered yet: 4, the early
// shutdown, and the late answer reaches nobody.
TEST_F(LoginE2E, ClosingDuringALoginEndsWithFourAndLaterReportsGoNowhere) {
    ChildResult r = run(logIn(L"u1", L"secret", true,
                              [](DlgLogin& dlg, std::vector<std::string>&) { dlg.wnd().closeWnd(4); }),
                        0, [](simctp::SimTradeFront& front) { front.delay("ReqUserLogin", 500); });
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_FALSE(r.mainWndShown);
    // The configuration is saved at the end, without a login in it.
    const fs::path login = findFile(tree->local, "Login.json");
    EXPECT_TRUE(login.empty() || readText(login).find("u1") == std::string::npos);
    // An exit before the message loop writes no export.
    EXPECT_TRUE(findFile(tree->local, "Accounts.json").empty());
    EXPECT_TRUE(findFile(tree->local, "SPLs.json").empty());
}

}  // namespace
}  // namespace apptest
