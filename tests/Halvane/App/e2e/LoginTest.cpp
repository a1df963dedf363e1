// The login window in the program, headless, against the simulated broker and
// market-data front (run by this process; the program runs in a child): the
// login reaches the main window, each failure shows its box and gives the
// form back, and the full shutdown follows the main loop.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <string.h>

#include "App/AppTree.h"
#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Frame/DlgAgreeWeb.h"
#include "Halvane/Login/DlgCertTipBase.h"
#include "Halvane/Login/DlgProxyConfigure.h"
#include "Halvane/Login/DlgSetPinBase.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Account/AccountLogin.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/ConditionRule.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "TradeUI/DlgReport/DlgReportStrategyStartup.h"
#include "TradeUI/DlgReport/GridReportStrategyStartup.h"
#include "VXQuotation/VXQuotation.h"
#include "support/ChildProcess.h"
#include "tests/Trade/VXTrade/Account/e2e/SimHoldings.h"
#include "tests/Trade/VXTrade/Account/e2e/WatcherQuotes.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "tests/Halvane/Configure/Proxy/ProxyProcess.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXUtility/Json/Json.h"
#include "tools/sim/ctp_md/SimMdFront.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"
#include "tools/sim/quote/SimQuoteServer.h"
#include "tools/sim/update/SimUpdateServer.h"

namespace apptest {
namespace {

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

        // The spread exports: the registry, and the spread orders under the trading day
        // the broker gave the login.
        const fs::path arb = findFile(tree->local, "ArbPositions");
        ASSERT_FALSE(arb.empty());
        const std::string arbText = readText(arb);
        JDoc arbDoc(arbText.data(), arbText.size());
        ASSERT_TRUE(arbDoc.isValid()) << arbText;
        EXPECT_EQ(arbDoc["Version"].toInt(), 1);
        std::vector<std::string> orders;
        for (const auto& e : fs::recursive_directory_iterator(tree->local))
            if (e.path().filename().string().rfind("ArbOrders_", 0) == 0) orders.push_back(e.path().filename().string());
        EXPECT_EQ(orders, std::vector<std::string>{"ArbOrders_20240612"});
    }

    // Runs the program on the tree with the simulators in the program's own
    // process: a child forked from a process whose threads run could inherit
    // a lock one of them held. `script` prepares the broker's answers.
    // `certificate`: the server logs in with an SM certificate (its library,
    // the front's certificate address, the simulated "smk" SDK beside the program).
    ChildResult run(LoginAction login, int quitCode = 0, std::function<void(simctp::SimTradeFront&)> script = {},
                    bool certificate = false) {
        AppTree* t = tree.get();
        return runProgram(*t, std::move(login), quitCode, [t, script, certificate] {
            auto* front = new simctp::SimTradeFront;  // all end with the child
            auto* md = new simmd::SimMdFront(7);
            if (!front->start() || !md->start()) ::_exit(91);
            // The login starts the own quote connection too: a quote server
            // for the tree's login "u" / "p".
            auto* market = new vxsim::SimMarket(7);
            vxsim::SimQuoteConfig quoteConfig;
            quoteConfig.user = "u";
            quoteConfig.password = "p";
            auto* quotes = new vxsim::SimQuoteServer(*market, quoteConfig);
            if (!quotes->start()) ::_exit(92);
            t->quoteServers = std::string(R"(<?xml version="1.0" encoding="utf-8"?>)") +
                              R"(<Root><Service type="RTData"><CustomServers><ServerGroup><Servers><Server>)" +
                              R"(<Name>local</Name><Address port=")" + std::to_string(quotes->port()) +
                              R"(">127.0.0.1</Address><PushPort port=")" + std::to_string(quotes->pushPort()) +
                              R"("/></Server></Servers></ServerGroup></CustomServers></Service></Root>)";
            if (certificate) {
                front->setCertAddr("smk://127.0.0.1:8443");
                fs::create_symlink(fs::path(SIM_CERT_DIR) / "smk_certsdk.so", t->inst / "bin" / "smk_certsdk.so");
            }
            front->setTradingDay("20240612");
            simctp::SimAccount a;
            a.brokerId = "9999";
            a.investorId = "u1";
            a.password = "secret";
            a.money.preBalance = 1000000;
            // The day's statement is confirmed, as the demo's is: the confirmation
            // window after login is the settlement tests' own.
            a.confirmedDay = "20240612";
            front->broker().addAccount(a);
            md->addInstrument("rb2410", 3500, 1);
            if (script) script(*front);
            const std::string dll =
                fs::relative(fs::path(certificate ? SIMCTPTRADER_677SM : SIMCTPTRADER_677), t->inst / "bin").string();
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
        // Once per child: the window stays up until its loop sees the close, and
        // under load further hand-overs are queued before that.
        static bool closed = false;
        DlgSubLogin& form = dlg.form();
        if (closed || !form.isLoginEnabled()) return;
        closed = true;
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

// After the login the layout list decides whether the main window opens: a
// new account opens the installation's list, a stale current layout opens
// the first one, and a list without layouts ends the start with code 4.
TEST_F(LoginE2E, TheLayoutListDecidesWhetherTheMainWindowOpens) {
    const struct {
        const char* what;
        std::string list;
        int code;
        std::vector<std::string> boxes;
    } cases[] = {
        {"factory list", AppTree().layout, 10, {}},
        {"stale current layout", R"({"Layouts":{"默认":{"FileName":"Default"}},"LastLayout":"旧名"})", 10, {}},
        {"no layouts", R"({"LastLayout":"默认"})", 4, {"错误提示|加载布局文件失败"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree = std::make_unique<AppTree>();
        tree->layout = c.list;
        ChildResult r = run(logIn(L"u1", L"secret", true), 10);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.mainWndShown, c.code == 10);
        EXPECT_EQ(r.boxes, c.boxes);
    }
}

// The shipped layout list and system layouts of the demo installation.
void shipDemoLayouts(AppTree& tree) {
    const fs::path demo(VX_DEMO_CFG);
    tree.layout = readText(demo / "Layouts.json");
    tree.layoutFile = readText(demo / "UICfg" / "Default");
    for (const auto& e : fs::directory_iterator(demo / "UICfg"))
        writeFile(tree.cfg() / "UICfg" / e.path().filename(), readText(e.path()));
}

// Lines of the program's log that say a layout or a panel of it did not load.
std::string layoutAsserts(const AppTree& tree) {
    const std::string log = readText(tree.local / "Halvane" / "Log" / todaysLogName());
    std::string bad;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        const bool layoutCode = line.find("VXDockLayout.cpp") != std::string::npos ||
                                line.find("VXUIDock.cpp") != std::string::npos ||
                                line.find("MainWnd.cpp") != std::string::npos ||
                                line.find("LayoutManager.cpp") != std::string::npos;
        if (layoutCode && (line.find(":assert") != std::string::npos || line.rfind("E ", 0) == 0)) bad += line + "\n";
    }
    return bad;
}

// Notes the main window's layout and where the window stands: "maximised" or
// "x,y wxh".
void noteMainWindow(std::vector<std::string>& notes) {
    MainWnd* wnd = MainWnd::get();
    UIPlatform& p = UIPlatform::get();
    RECT r{};
    p.getWindowRect(wnd->getHWND(), &r);
    notes.push_back(to_utf8String(wnd->getLayout()->getName()));
    notes.push_back(p.isZoomed(wnd->getHWND())
                        ? "maximised"
                        : fmt::format("{},{} {}x{}", r.left, r.top, r.right - r.left, r.bottom - r.top));
}

// A new account opens the installation's current layout maximised, with its panels
// (only registered ones: nothing is refused). The user restores the window to a size
// of their own and closes it: the layout is saved ("c4" is on by default) and the
// next start opens it as it was closed.
TEST_F(LoginE2E, AFreshAccountOpensTheShippedLayoutMaximisedAndTheClosedLayoutComesBack) {
    shipDemoLayouts(*tree);
    closeMainWindowByUser() = true;
    static bool resize = true;  // the first start only
    atMainWindow() = [](std::vector<std::string>& notes) {
        noteMainWindow(notes);
        MainWnd* wnd = MainWnd::get();
        UIPlatform& p = UIPlatform::get();
        notes.push_back("root " + std::to_string(wnd->frame().dock().tree().kind()));
        if (!resize) return;
        p.showWindow(wnd->getHWND(), SW_SHOWNORMAL);
        p.moveWindow(wnd->getHWND(), 50, 60, 1000, 700, true);
    };
    ChildResult first = run(logIn(L"u1", L"secret", true));
    EXPECT_EQ(first.code, 0);
    EXPECT_TRUE(first.boxes.empty()) << first.boxes.front();
    EXPECT_EQ(first.notes, (std::vector<std::string>{"started", "默认布局", "maximised", "root 104"}));
    EXPECT_EQ(layoutAsserts(*tree), "");
    const fs::path list = findFile(tree->local, "Layouts.json");
    ASSERT_FALSE(list.empty()) << "the layout list was not saved at close";
    const fs::path saved = list.parent_path() / "Default";
    ASSERT_TRUE(fs::exists(saved));
    const std::string text = readText(saved);
    JDoc doc(text.data(), text.size());
    const JObj window(JObj(doc["MainWindow"]).get("Window"));
    EXPECT_FALSE(window.get("isMax").toBool(true)) << text;

    resize = false;
    fs::remove(tree->inst / "bin" / "thostmduserapi_se.so");  // each run links it again
    ChildResult second = run(logIn(L"u1", L"secret", true));
    resize = true;
    closeMainWindowByUser() = false;
    atMainWindow() = nullptr;
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.notes, (std::vector<std::string>{"started", "默认布局", "50,60 1000x700", "root 104"}));
}

// "退出系统" ends the program with 10 after the full shutdown, without the
// layout question: the layout the user switched to and saved is the one the
// next start opens, where it was saved; a change made after the save (the
// accounts panel hidden) is not written, since nobody was asked.
TEST_F(LoginE2E, QuitFromTheSystemMenuEndsWithTenAndTheNextStartRestoresTheLayout) {
    shipDemoLayouts(*tree);
    quitThroughMenu() = true;
    static bool change = true;  // the first start only
    atMainWindow() = [](std::vector<std::string>& notes) {
        noteMainWindow(notes);
        MainWnd* wnd = MainWnd::get();
        UIPlatform& p = UIPlatform::get();
        notes.push_back(wnd->frame().showAccounts() ? "accounts shown" : "accounts hidden");
        if (!change) return;
        wnd->frame().chooseLayoutTab(1);
        p.showWindow(wnd->getHWND(), SW_SHOWNORMAL);
        p.moveWindow(wnd->getHWND(), 50, 60, 1000, 700, true);
        wnd->saveLayoutToFile();
        wnd->frame().hideAccountsButton().onClicked();
        notes.push_back(to_utf8String(wnd->getLayout()->getName()) +
                        (wnd->frame().showAccounts() ? ", accounts shown" : ", accounts hidden"));
    };
    ChildResult first = run(logIn(L"u1", L"secret", true), 0);
    EXPECT_EQ(first.code, 10);
    EXPECT_TRUE(first.boxes.empty()) << first.boxes.front();
    EXPECT_EQ(first.steps, kNormalShutdown);
    EXPECT_EQ(first.notes, (std::vector<std::string>{"started", "默认布局", "maximised", "accounts shown",
                                                     "交易布局, accounts hidden"}));
    const fs::path list = findFile(tree->local, "Layouts.json");
    ASSERT_FALSE(list.empty()) << "the layout list was not written at the shutdown";
    const std::string listText = readText(list);
    JDoc listDoc(listText.data(), listText.size());
    EXPECT_STREQ(listDoc.root().getStr("LastLayout"), "交易布局") << listText;
    EXPECT_EQ(layoutAsserts(*tree), "");

    change = false;
    fs::remove(tree->inst / "bin" / "thostmduserapi_se.so");  // each run links it again
    ChildResult second = run(logIn(L"u1", L"secret", true), 0);
    change = true;
    quitThroughMenu() = false;
    atMainWindow() = nullptr;
    EXPECT_EQ(second.code, 10);
    EXPECT_EQ(second.notes,
              (std::vector<std::string>{"started", "交易布局", "50,60 1000x700", "accounts shown"}));
}

// The help menu's agreement comes after the login and before the main window
// until it is accepted: "不同意" and "是" end the start with 0 (no main window,
// nothing accepted); the next start asks again, and "同意" with the box
// checked saves "c13" before the main window shows; the start after that does
// not ask. The page's address answers nothing: the decision works regardless.
TEST_F(LoginE2E, TheAgreementComesBeforeTheMainWindowUntilAccepted) {
    tree->license = R"({"SoftType":1,"AppName":"测试终端","TradeServerOnLineTimes":[[800,1600]],)"
                    R"("HelpMenus":[["用户协议",3,"http://127.0.0.1:1/agreement.html"]]})";
    static bool accept = false;
    otherAction() = [](VXWnd& top, std::vector<std::string>& notes) {
        // Once per child: the page stays on top until its loop sees the decision.
        static bool decided = false;
        auto* page = dynamic_cast<DlgAgreeWeb*>(top.getRoot());
        if (!page || decided) return;
        decided = true;
        notes.push_back("agreement " + to_utf8String(top.getTitle()) + (MainWnd::get() ? " after" : " before") +
                        " the main window, 同意 " + (page->agreeButton().isDisabled() ? "disabled" : "enabled"));
        if (accept) {
            page->checkBox().onClicked();
            page->agreeButton().onClicked();
        } else {
            page->refuseButton().onClicked();
        }
    };
    const auto acceptedInSettings = [&] {
        const fs::path global = tree->local / "Halvane" / "User" / "Global.json";
        return readText(global).find("\"c13\":true") != std::string::npos;
    };
    boxAnswer() = 2;  // "是" to the quit question
    ChildResult refused = run(logIn(L"u1", L"secret", true), 10);
    boxAnswer() = 4;
    EXPECT_EQ(refused.code, 0);
    EXPECT_FALSE(refused.mainWndShown);
    EXPECT_EQ(refused.boxes, std::vector<std::string>{"操作提示|未确认用户协议，是否确认退出软件？"});
    EXPECT_EQ(refused.notes,
              (std::vector<std::string>{"started", "agreement 用户协议 before the main window, 同意 disabled"}));
    EXPECT_FALSE(acceptedInSettings());

    accept = true;
    fs::remove(tree->inst / "bin" / "thostmduserapi_se.so");  // each run links it again
    ChildResult accepted = run(logIn(L"u1", L"secret", true), 10);
    EXPECT_EQ(accepted.code, 10);
    EXPECT_TRUE(accepted.mainWndShown);
    EXPECT_TRUE(accepted.boxes.empty()) << accepted.boxes.front();
    EXPECT_EQ(accepted.notes,
              (std::vector<std::string>{"started", "agreement 用户协议 before the main window, 同意 disabled"}));
    EXPECT_TRUE(acceptedInSettings());

    fs::remove(tree->inst / "bin" / "thostmduserapi_se.so");
    ChildResult again = run(logIn(L"u1", L"secret", true), 10);
    accept = false;
    otherAction() = nullptr;
    EXPECT_EQ(again.code, 10);
    EXPECT_EQ(again.notes, std::vector<std::string>{"started"}) << "the accepted agreement was asked again";
}

// A plain login with nothing wrong, through the full shutdown, leaves no
// error and no assert record in the program's log: a reader must be able to
// take every such record for real trouble.
TEST_F(LoginE2E, ACleanLoginWritesNoErrorOrAssertRecord) {
    // Installed as the demo is: with an update server that has no release.
    const fs::path releases = tree->work / "releases";
    fs::create_directories(releases);
    const fs::path cfg = tree->cfg();
    ChildResult r = run(logIn(L"u1", L"secret", true), 10, [releases, cfg](simctp::SimTradeFront&) {
        auto* update = new vxsim::SimUpdateServer(releases.string());  // ends with the child
        if (!update->start()) ::_exit(92);
        writeFile(cfg / "Update.json",
                  R"({"UpdateServer":{"BrokerID":1888,"UpdateName":"ZIVUV","AppName":"KTW","TimeOut":3000,)"
                  R"("IPs":[["127.0.0.1",)" + std::to_string(update->port()) + "]]}}");
    });
    ASSERT_TRUE(r.mainWndShown);
    const std::string log = readText(tree->local / "Halvane" / "Log" / todaysLogName());
    ASSERT_NE(log.find("===== Start App ..."), std::string::npos) << log;
    std::string bad, previous;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        const bool error = line.rfind("E ", 0) == 0 || line.rfind("C ", 0) == 0;
        // Not the login's: under load the test's own close can end the
        // message loop with events still queued (a fault of the loop's end,
        // followed up on its own).
        const bool loopEnd = previous.find("message loop ended with events queued") != std::string::npos;
        // This child's quote server serves no server files, whose absence the
        // quote road rightly reports; the demo's serves them, and screen.login
        // holds the demo's login to the same rule.
        const bool noServerFiles = line.find(" QuoteServerFiles.cpp:") != std::string::npos ||
                                   line.find(" VexoProtocolParsers.cpp:") != std::string::npos ||
                                   line.find(" BlockHooks.cpp:") != std::string::npos ||
                                   line.find(" ForexHoliday.cpp:") != std::string::npos ||
                                   line.find(" HolidayFile.cpp:") != std::string::npos;
        if (noServerFiles) continue;
        if (error || (line.find(":assert") != std::string::npos && !loopEnd)) bad += line + "\n";
        previous = line;
    }
    EXPECT_EQ(bad, "");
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

// The trade front refuses the login until the password changes: after the
// box a fresh trade-password dialog opens over the login window for the
// attempt's account, its user id shown and locked, the old password waiting
// for input; the form is back and the attempt's account gone.
TEST_F(LoginE2E, RefusalsThatWantANewPasswordOpenTheTradePasswordDialog) {
    const ErrorCase cases[] = {
        {"weak password", 131, "CTP:密码太弱", "错误提示|CTP:密码太弱"},
        {"first login", 140, "CTP:首次登录必须修改密码", "错误提示|CTP:首次登录必须修改密码"},
        {"password expired", 141, "CTP:密码已过期", "错误提示|CTP:密码已过期"},
    };
    // The user closes the login window once the dialog has come and gone.
    auto afterDialog = [](DlgLogin& dlg, std::vector<std::string>& notes) {
        if (detail::passwordDialogsSeen.load() == 0) return;
        noteResetAndClose(dlg, notes);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree = std::make_unique<AppTree>();
        ChildResult r = run(logIn(L"u1", L"secret", true, afterDialog), 0, [&c](simctp::SimTradeFront& front) {
            front.answer("ReqUserLogin", "OnRspUserLogin", {}, c.code, c.text);
        });
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(r.dialogs, std::vector<std::string>{"修改交易密码|u1|disabled|focus=old"});
        const std::vector<std::string> notes = {"started", "status=", "captcha=", "account=none", "manager=empty"};
        EXPECT_EQ(r.notes, notes);
    }
}

// The market-data client cannot start: its front address cannot be put in
// the proxy form once a proxy of an unknown kind is switched on after the
// trade session is up. The login ends with "行情登录失败" and the manager
// holds no account.
// The account's log file for the day can't be opened (a folder stands where
// it goes, as good as another program holding it): the login stops before
// the broker's completion can finish it, the box names the cause, and the
// form is back with the attempt's account gone.
TEST_F(LoginE2E, AnAccountLogThatCannotBeOpenedStopsTheLoginAndGivesTheFormBack) {
    const fs::path log = tree->local / "Halvane" / "User" / "u1" / "Log" / "20240612.log";
    ChildResult r = run(logIn(L"u1", L"secret", true, noteResetAndClose), 0,
                        [log](simctp::SimTradeFront&) { fs::create_directories(log); });
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.mainWndShown);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], "错误提示|无法打开日志文件，主账号只能登录一个程序");
    const std::vector<std::string> notes = {"started", "status=", "captcha=", "account=none", "manager=empty"};
    EXPECT_EQ(r.notes, notes);
}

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

// ---- certificate logins ----

namespace apptest {
namespace {

// The simulated "smk" SDK's controls from inside the child: the same file the
// program loads, so the same state.
struct Sdk {
    static void* handle() {
        static void* h = ::dlopen((std::string(SIM_CERT_DIR) + "/smk_certsdk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        return h;
    }
    static void setResult(const char* function, int result) {
        auto f = reinterpret_cast<void (*)(const char*, int)>(::dlsym(handle(), "SimCertSDK_SetResult"));
        if (f) f(function, result);
    }
    static std::string log() {
        auto f = reinterpret_cast<const char* (*)()>(::dlsym(handle(), "SimCertSDK_Log"));
        return f ? f() : "(no SDK)";
    }
};

// The front of the child, for notes about what it received.
simctp::SimTradeFront*& childFront() {
    static simctp::SimTradeFront* front = nullptr;
    return front;
}

// The PINs of the certificate logins the front received, in order.
std::string smLoginPins() {
    std::string out;
    for (const auto& r : childFront()->received()) {
        if (r.name != "ReqUserLoginSM") continue;
        const auto rec = r.as<CTP_677_SM::CThostFtdcReqUserLoginSMField>();
        out += std::string("[") + std::string(rec.PIN, strnlen(rec.PIN, sizeof rec.PIN)) + "]";
    }
    return out;
}

// Acts once on each dialog that comes on top; `act` answers by the dialog's kind.
OtherAction onceEach(std::function<void(VXUIBase* root, std::vector<std::string>& notes)> act) {
    auto seen = std::make_shared<const void*>(nullptr);
    return [seen, act](VXWnd& top, std::vector<std::string>& notes) {
        if (*seen == &top || !top.getRoot()) return;
        *seen = &top;
        act(top.getRoot(), notes);
    };
}

class CertLoginE2E : public LoginE2E {
protected:
    ~CertLoginE2E() override {
        otherAction() = {};
        atMainWindow() = {};
    }
    // Scripts the first certificate login's answer with `code`.
    static std::function<void(simctp::SimTradeFront&)> refuseFirst(int code, const char* text,
                                                                   std::function<void()> more = {}) {
        return [code, text, more](simctp::SimTradeFront& front) {
            childFront() = &front;
            // Held open here, the SDK keeps its record between the program's loads.
            Sdk::handle();
            front.answer("ReqUserLoginSM", "OnRspUserLogin", {}, code, text);
            if (more) more();
        };
    }
};

// Code 4109: the wrong-PIN notice, the PIN reset with a custom PIN, then the
// same account logs in again with that PIN and reaches the main window.
TEST_F(CertLoginE2E, AWrongPinIsResetAndTheSameAccountLogsInAgain) {
    auto firstAccount = std::make_shared<const void*>(nullptr);
    otherAction() = onceEach([](VXUIBase* root, std::vector<std::string>& notes) {
        if (auto* tip = dynamic_cast<DlgResetPinTip*>(root)) {
            notes.push_back("tip " + to_utf8String(tip->message()));
            tip->actionButton().onClicked();
        } else if (auto* reset = dynamic_cast<DlgResetPin*>(root)) {
            notes.push_back("reset");
            reset->customRadio().onClicked();
            reset->pinEdit().setText(L"654321");
            reset->pinAgainEdit().setText(L"654321");
            reset->okButton().onClicked();
        }
    });
    atMainWindow() = [](std::vector<std::string>& notes) {
        notes.push_back("pins " + smLoginPins());
        notes.push_back("sdk " + Sdk::log());
    };
    ChildResult r = run(logIn(L"u1", L"secret", true,
                              [firstAccount](DlgLogin& dlg, std::vector<std::string>& notes) {
                                  if (!dlg.loginAccount()) return;
                                  if (!*firstAccount) *firstAccount = dlg.loginAccount().get();
                                  else if (*firstAccount != dlg.loginAccount().get()) notes.push_back("new account");
                              }),
                        10, refuseFirst(4109, "PIN 码错误"), true);
    EXPECT_EQ(r.code, 10);
    EXPECT_TRUE(r.mainWndShown);
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    // The fixture's server has no "BrokerName": the SDK gets an empty one.
    const std::vector<std::string> expected = {
        "started", "tip PIN码输入错误，请确认后输入！", "reset",
        // The form's PIN row started with "PIN码同密码": the password was the PIN.
        "pins [secret][654321]",
        "sdk Init certsdk.log\nNew 9999||u1|secret|secret|127.0.0.1|8443|-1|60000\nResetPin 654321\nFree\nClean\n"};
    EXPECT_EQ(r.notes, expected);
}

// Closing the wrong-PIN notice gives the form back without the reset dialog;
// the account is kept for the next try.
TEST_F(CertLoginE2E, ClosingTheWrongPinNoticeResetsTheFormWithoutTheResetDialog) {
    otherAction() = onceEach([](VXUIBase* root, std::vector<std::string>& notes) {
        if (auto* tip = dynamic_cast<DlgCertTipBase*>(root)) {
            notes.push_back("tip");
            tip->closeButton().onClicked();
        } else {
            notes.push_back("another dialog");
        }
    });
    ChildResult r = run(logIn(L"u1", L"secret", true, noteResetAndClose), 0, refuseFirst(4109, "PIN 码错误"), true);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.boxes.empty());
    const std::vector<std::string> expected = {"started", "tip", "status=", "captcha=", "account=kept",
                                               "manager=login"};
    EXPECT_EQ(r.notes, expected);
}

// Codes 4102/4107: the default PIN enrols the certificate with the password
// as PIN, and the login window stores an empty PIN so that the password
// keeps serving as PIN.
TEST_F(CertLoginE2E, TheDefaultPinEnrolsWithThePasswordAndStoresAnEmptyPin) {
    otherAction() = onceEach([](VXUIBase* root, std::vector<std::string>& notes) {
        if (auto* apply = dynamic_cast<DlgApplyCert*>(root)) {
            notes.push_back(apply->isCustom() ? "custom" : "default");
            apply->okButton().onClicked();
        }
    });
    atMainWindow() = [](std::vector<std::string>& notes) {
        notes.push_back("pins " + smLoginPins());
        notes.push_back("sdk " + Sdk::log());
    };
    ChildResult r = run(logIn(L"u1", L"secret", true), 10, refuseFirst(4107, "证书不存在"), true);
    EXPECT_EQ(r.code, 10);
    EXPECT_TRUE(r.mainWndShown);
    const std::vector<std::string> expected = {
        // The empty PIN stored lets the account send its password as PIN.
        "started", "default", "pins [secret][secret]",
        "sdk Init certsdk.log\nNew 9999||u1|secret|secret|127.0.0.1|8443|-1|60000\nCertEnroll\nFree\nClean\n"};
    EXPECT_EQ(r.notes, expected);
}

// A certificate server whose address names no known SDK: the application
// shows "未知的证书类型", loads nothing and gives the form back.
TEST_F(CertLoginE2E, ACertificateAddressWithABadSchemeShowsItsTextAndGivesTheFormBack) {
    otherAction() = onceEach([](VXUIBase* root, std::vector<std::string>& notes) {
        if (auto* apply = dynamic_cast<DlgApplyCert*>(root)) {
            notes.push_back("apply");
            apply->okButton().onClicked();
        }
    });
    auto badScheme = [](simctp::SimTradeFront& front) {
        refuseFirst(4107, "证书不存在")(front);
        front.setCertAddr("smx://127.0.0.1:8443");
    };
    ChildResult r = run(logIn(L"u1", L"secret", true,
                              // Once: under load the window is idle again before its loop sees the close.
                              [noted = std::make_shared<bool>(false)](DlgLogin& dlg, std::vector<std::string>& notes) {
                                  if (*noted || !dlg.form().isLoginEnabled()) return;
                                  *noted = true;
                                  notes.push_back("sdk " + Sdk::log());
                                  noteResetAndClose(dlg, notes);
                              }),
                        0, badScheme, true);
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], "错误提示|未知的证书类型");
    const std::vector<std::string> expected = {"started", "apply", "sdk ", "status=", "captcha=", "account=kept",
                                               "manager=login"};
    EXPECT_EQ(r.notes, expected);
}

// Code 4108: an SDK error during the extension shows the SDK's text, the
// notice ends with 4 and the form is back.
TEST_F(CertLoginE2E, AnSdkErrorDuringTheExtensionShowsItsTextAndGivesTheFormBack) {
    otherAction() = onceEach([](VXUIBase* root, std::vector<std::string>& notes) {
        if (auto* expired = dynamic_cast<DlgCertExpired*>(root)) {
            notes.push_back("expired");
            expired->actionButton().onClicked();
        }
    });
    ChildResult r = run(logIn(L"u1", L"secret", true, noteResetAndClose), 0,
                        refuseFirst(4108, "证书过期", [] { Sdk::setResult("CertDelay", 0xA000404); }), true);
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], "错误提示|证书过期");
    const std::vector<std::string> expected = {"started", "expired", "status=", "captcha=", "account=kept",
                                               "manager=login"};
    EXPECT_EQ(r.notes, expected);
}

}  // namespace
}  // namespace apptest

// ---- the proxy settings from the login window ----

namespace apptest {
namespace {

// The proxy button opens the settings; SOCKS5 through a real proxy with a
// password (microsocks) is saved, and the login that follows reaches the
// simulated broker and the main window through it.
TEST_F(LoginE2E, TheProxyButtonsSettingsCarryTheLoginThroughARealSocks5Proxy) {
    constexpr const char* kMicrosocks = "/usr/bin/microsocks";
    if (::access(kMicrosocks, X_OK) != 0) GTEST_SKIP() << kMicrosocks << " is not installed";
    const uint16_t port = nettest::freePort();
    const fs::path proxyLog = tree->tmp.path() / "microsocks.log";
    nettest::ProxyProcess proxy({"/bin/sh", "-c",
                                 std::string("exec ") + kMicrosocks + " -i 127.0.0.1 -p " + std::to_string(port) +
                                     " -u pu -P pp 2>" + proxyLog.string()},
                                port);
    ASSERT_TRUE(proxy.ready());
    otherAction() = [port](VXWnd& top, std::vector<std::string>& notes) {
        auto* dlg = dynamic_cast<DlgProxyConfigure*>(top.getRoot());
        // Once: the dialog stays on top until its close is handled.
        if (!dlg || dlg->wnd().getResult() != DlgResult::None) return;
        notes.push_back("proxy dialog");
        dlg->enableSwitch().setChecked(true);
        dlg->socks5Radio().onClicked();
        dlg->hostEdit().setText(L"127.0.0.1");
        dlg->portEdit().setText(std::to_wstring(port));
        dlg->userEdit().setText(L"pu");
        dlg->passwordEdit().setText(L"pp");
        dlg->okButton().onClicked();
    };
    auto opened = std::make_shared<bool>(false);
    // A login that fails shows its box and gives the form back: then the window closes.
    LoginAction login = [opened, inner = logIn(L"u1", L"secret", true, noteResetAndClose)](
                            DlgLogin& dlg, std::vector<std::string>& notes) {
        if (!*opened) {
            *opened = true;
            dlg.proxyButton().onClicked();  // runs the settings modally, here
            const ProxyConfigure::Settings s = ProxyConfigure::getInstance().getSettings();
            notes.push_back(std::string("saved ") + (s.enabled ? "on " : "off ") + std::to_string(s.type));
            return;
        }
        inner(dlg, notes);
    };
    ChildResult r = run(login, 10);
    otherAction() = {};
    EXPECT_EQ(r.code, 10);
    EXPECT_TRUE(r.mainWndShown);
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    const std::vector<std::string> expected = {"proxy dialog", "saved on 2", "started"};
    EXPECT_EQ(r.notes, expected);
    const fs::path saved = findFile(tree->local, "Proxy.json");
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(readText(saved).find("\"Type\":2"), std::string::npos);
    // The broker was reached through the proxy.
    EXPECT_NE(readText(proxyLog).find("connected to"), std::string::npos) << readText(proxyLog);
}

}  // namespace
}  // namespace apptest

// ---- the start-up confirmation ----

namespace apptest {
namespace {

// What an earlier run of u1 left in its "local.db": a watcher of 5 lots
// stopping at 3480, more than the 3 lots the broker will report held, a
// paused price condition order, and a grid strategy of the trading day.
struct Leftovers {
    bool watcher = false;
    bool condition = false;
    bool strategy = false;
};

// Written before the program starts through the program's own store, in a
// fork of this process (which runs one thread): the program's process must
// start fresh.
void storeLeftovers(const AppTree& tree, const Leftovers& left) {
    const fs::path folder = tree.local / "Halvane" / "User" / "u1";
    vxtest::ChildProcess writer([folder, left] {
        fs::create_directories(folder);
        LocalData store(folder.wstring());
        const CodeKey rb = CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410");
        if (left.watcher) {
            auto spl = std::make_shared<StopProfitLoss>(AccKey(AccountLogin::kID),
                                                        PosKey(rb, DirectionType::Buy, HedgeType::Speculation));
            spl->addInfo(5)->loss.price = 3480;
            spl->setDeleted(false);  // as its account listed it
            store.addSPLRef(spl->storedRef());
        }
        if (left.condition) {
            auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, AccountLogin::kID));
            rule->setKey(1, 1718150400);
            rule->setState(ConditionRule::kPaused);
            rule->validity = ConditionRule::kValidAlways;
            rule->tradingDay = 20240612;
            rule->codeKey = rb;
            rule->hedge = '1';
            rule->direction = '0';
            rule->offset = '0';
            rule->priceType = static_cast<uint8_t>(PriceType::Counter);
            rule->volume = 2;
            rule->triggerType = 1;
            rule->triggerPrice = 3600;
            store.addConditionRef(rule);
        }
        store.saveAll();
        // The row as a run saves a paused grid root with its rule.
        if (left.strategy)
            store.exec(
                R"(INSERT INTO ORDERS (ID,TRADINGDAY,ACCID,JSON) VALUES (1,20240612,1,')"
                R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":5,"o2":1718150400,"o0":1,"o5":[64],"r":1,)"
                R"("a":"rb2410","rob0":[0,3306,2],"n":[],"rp0":[{"or0":"G","or1":7,"j":101,"sob0":false,"m":1,)"
                R"("sob1":5,"sob2":3,"c":2,"sob3":1}],"rp2":[0,false]}');)");
    });
    ASSERT_TRUE(writer.started()) << writer.output();
    EXPECT_EQ(writer.wait(), 0) << writer.output();
}

PosKey longRb() {
    return PosKey(CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"), DirectionType::Buy,
                  HedgeType::Speculation);
}

// The closing orders the child's broker booked: "sell 3" each.
std::vector<std::string> brokerCloses() {
    std::vector<std::string> out;
    for (const auto& o : vxtest::WatcherQuotes::closes(childFront()->broker()))
        out.push_back(fmt::format("{} {}", o.Direction == THOST_FTDC_D_Sell ? "sell" : "buy", o.VolumeTotalOriginal));
    return out;
}

// Set once the start-up window was answered (in the child).
bool& startupAnswered() {
    static bool answered = false;
    return answered;
}

// The start-up window: notes its title and the rows' types. Without a
// watcher "全部删除"; with one, its volume over the position's, then "运行"
// once the product trades (a watcher checks that at its start), and a
// snapshot with a last price of 3470, under its stop, on the market data's
// road.
void answerStartup(VXWnd& top, std::vector<std::string>& notes) {
    auto* body = dynamic_cast<DlgReportStrategyStartup*>(top.getRoot());
    if (!body || startupAnswered()) return;
    startupAnswered() = true;
    GridReportStrategyStartup& grid = body->grid();
    std::string types;
    for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r)
        types += (r ? "," : "") + to_utf8String(grid.getItemTextColor(r, GridReportStrategyStartup::kFieldType));
    notes.push_back(to_utf8String(top.getTitle()) + ": " + types);
    const AccountRef login = AccountMgr::getInstance().getLoginAccRef();
    const StopProfitLossRef spl = login ? login->stopProfitLosses().getSPL(longRb()) : nullptr;
    if (!spl) {
        body->onButtonClicked(&body->deleteAllButton());
        return;
    }
    const LocalPosInfoPtr pos = login->getPosInfo(longRb());
    uint32_t volume = 0;
    {
        std::shared_lock lock(spl->lock());
        volume = spl->getVolumeUnsafe();
    }
    // Loaded as stored; the fit to the position at the end of the login's
    // queries cuts it when it runs after the load, and which comes first is
    // the login's timing.
    notes.push_back(fmt::format("watcher of {} over {} held, running {}",
                                volume == 5 || volume == 3 ? "5 or 3" : std::to_string(volume),
                                pos ? pos->getAvailable() : -1, spl->isRunning()));
    childFront()->pushInstrumentStatus("SHFE", "rb", THOST_FTDC_IS_Continous);
    const CodeKey product = CodeInfos::getInstance().getOrNewTradeCodeKey("rb");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!CTPTradeStatusesGlobal::getInstance().getVarietyStatus(product) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    notes.push_back(fmt::format("closes before 运行 {}", brokerCloses().size()));
    body->onButtonClicked(&body->runButton());
    notes.push_back(fmt::format("running {}", spl->isRunning()));
    // The road of a market-data record once parsed: filed, then the triggers.
    const auto quote = std::make_shared<QuoteData>(*vxtest::WatcherQuotes::snapshot(3470, 1e8));
    VXQuotation::getInstance().onQuoteDataPush(quote);
    CodeInfos::getInstance().onQuoteDataUpdated(true, quote);
}

// The main window waits for the start-up window's answer and, after a
// watcher ran, for its close at the broker; 30 s at most.
bool startupSettled(bool window, bool close, std::vector<std::string>& notes) {
    static const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    static bool noted = false;
    const bool late = std::chrono::steady_clock::now() > until;
    if (!late && window && !startupAnswered()) return false;
    if (!close) return true;
    const std::vector<std::string> closes = brokerCloses();
    if (closes.empty() && !late) return false;
    if (!noted) notes.push_back("closes " + fmt::format("{}", fmt::join(closes, ",")));
    noted = true;
    return true;
}

// The window shows only over what an earlier run left; "运行" starts a
// restored watcher, stored over more lots than are held: loaded as stored,
// it closes only what the position holds once a quote crosses its stop.
TEST_F(LoginE2E, TheStartUpWindowShowsOverWhatAnEarlierRunLeftAndRunStartsAWatcher) {
    const std::string window = "本地运行确认页: ";
    const struct {
        const char* name;
        Leftovers left;
        std::vector<std::string> notes;
    } cases[] = {
        {"nothing", {}, {"started"}},
        {"a condition order", {false, true, false}, {"started", window + "价格触发"}},
        {"a grid strategy", {false, false, true}, {"started", window + "网格策略"}},
        {"a watcher",
         {true, false, false},
         {"started", window + "止损止盈", "watcher of 5 or 3 over 3 held, running false", "closes before 运行 0",
          "running true", "closes sell 3"}},
    };
    otherAction() = answerStartup;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree = std::make_unique<AppTree>();
        storeLeftovers(*tree, c.left);
        const bool shows = c.left.watcher || c.left.condition || c.left.strategy;
        mainWindowWait() = [shows, close = c.left.watcher](std::vector<std::string>& notes) {
            return startupSettled(shows, close, notes);
        };
        ChildResult r = run(logIn(L"u1", L"secret", true), 10, [](simctp::SimTradeFront& front) {
            childFront() = &front;
            front.broker().update("9999", "u1", [](simctp::SimAccount& a) {
                vxtest::hold(a, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 3, 3500, "901"});
            });
        });
        EXPECT_EQ(r.code, 10);
        EXPECT_TRUE(r.mainWndShown);
        EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
        EXPECT_EQ(r.notes, c.notes);
    }
    otherAction() = {};
    mainWindowWait() = {};
}

}  // namespace
}  // namespace apptest
