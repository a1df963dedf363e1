// The statement windows against the simulated broker, headless: accounts
// whose settlement is unconfirmed after login reach the confirmation window
// through the application's trade side; what "确认", "关闭" and a tab's close
// send and stop; the viewer's queries and date fields; and statements that
// time out, come empty, hold bytes that are not GBK, fill their fields without
// a terminator or run to megabytes.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Account/e2e/AccountSimFixture.h"
#include "DialogDriver.h"
#include "Halvane/Logs/LogTypes.h"
#include "TradeUI/DlgAccountService/DlgConfirmSettlement.h"
#include "TradeUI/DlgAccountService/DlgSettlement.h"
#include "TradeUI/WebView/DlgTradeNotice.h"
#include "TradeUI/WebView/DlgWebCFMMC.h"
#include "VXCtrl/Platform/WebView/WebPostForm.h"
#include "tests/VXCtrl/FakeWebRuntime.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {
namespace {

template <size_t N>
std::string fieldOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The text a multi-line view holds, lines joined by line feeds.
std::wstring shownText(const VXMultiTextView& view) {
    std::wstring out;
    for (const auto& line : view.lines()) {
        if (!out.empty()) out += L'\n';
        out.append(line.text, static_cast<size_t>(line.length));
    }
    return out;
}

const std::wstring kStatement = L"模拟期货 结算单\n日期 Date：20240612\n客户号 Client ID：u1\n期初结存 Balance b/f：1000000.00";

// The application's trade side as the program's: UI tasks go to the UI
// thread, unconfirmed accounts to the confirmation window under test, notices
// to the notice window under test.
class DialogTradeApp : public TradeAppBase {
public:
    DlgConfirmSettlement* dialog = nullptr;
    DlgTradeNotice* notices = nullptr;

protected:
    void queueUiTask(UiTask task) override { VXAppBase::getApp()->uiThread().post(std::move(task)); }
    void addSettlementAccount(const std::shared_ptr<AccountBase>& account, bool automatically) override {
        if (dialog) dialog->addAccount(account, automatically);
    }
    void confirmConvertToConditionRule(const std::shared_ptr<RootSmartOrderBase>&) override {}
    void addTradingNotice(const std::shared_ptr<AccountBase>& account,
                          const std::shared_ptr<const std::wstring>& notice) override {
        if (notices) notices->addContent(account, notice);
    }
};

class SettlementSim : public AccountSimFixture {
protected:
    SettlementSim() {
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        ui = std::make_unique<TestApp>();
        EXPECT_EQ(ui->init(), 0);
    }
    ~SettlementSim() override {
        ui.reset();
        UIPlatform::install(nullptr);
    }
    void SetUp() override {
        AccountSimFixture::SetUp();
        PathConfig::getInstance().setInstallFolders();
        TimingProfile::getInstance().tradeRequestTimeout = ms(1000);
        addInvestor("u3");
        for (const char* user : {"u1", "u2", "u3"})
            front.broker().update("9999", user, [](simctp::SimAccount& a) { a.settlement = to_utf8String(kStatement); });
        confirm = std::make_unique<DlgConfirmSettlement>();
        tradeApp.dialog = confirm.get();
        notices = std::make_unique<DlgTradeNotice>();
        tradeApp.notices = notices.get();
        TradeAppBase::set(&tradeApp);
    }
    void TearDown() override {
        // Tasks still queued hold accounts; the windows hold them too.
        drain();
        tradeApp.dialog = nullptr;
        tradeApp.notices = nullptr;
        confirm.reset();
        notices.reset();
        viewer.reset();
        if (mainWnd) mainWnd->destroyWnd();
        mainWnd.reset();
        WndConfirmSettlement::setMainWnd(nullptr);
        AccountSimFixture::TearDown();
    }

    std::shared_ptr<Account> loggedIn(uint32_t id, const char* user) {
        auto a = makeAccount(id, user);
        a->login();
        EXPECT_TRUE(waitLogined(*a));
        return a;
    }
    // Logs in u1..un and waits until each one's statement is in the window.
    std::vector<std::shared_ptr<Account>> listed(size_t n) {
        std::vector<std::shared_ptr<Account>> out;
        const char* users[] = {"u1", "u2", "u3"};
        for (size_t i = 0; i < n; ++i) out.push_back(loggedIn(static_cast<uint32_t>(i + 1), users[i]));
        DialogDriver::runUntil([&] {
            if (confirm->records().size() != n) return false;
            for (const auto& r : confirm->records())
                if (r->text.empty()) return false;
            return true;
        });
        EXPECT_EQ(confirm->records().size(), n);
        return out;
    }
    // Runs what the UI thread still holds.
    static void drain() {
        DialogDriver::runUntil([] { return !VXAppBase::getApp()->uiThread().hasPendingEvents(); });
    }
    // The driver's pump ended and its turns still queued run while it lives.
    static void stopDriver(DialogDriver& d) {
        d.stop();
        drain();
    }
    bool waitClosed() {
        DialogDriver::runUntil([&] { return !confirm->wnd().getHWND(); });
        return !confirm->wnd().getHWND();
    }
    // The program's main window stand-in, to be disabled by the confirmation.
    VXWnd& makeMainWnd() {
        mainWnd = std::make_unique<VXWnd>(L"main", 0u, nullptr);
        mainWnd->show(nullptr, RECT{0, 0, 400, 300}, 0);
        WndConfirmSettlement::setMainWnd(mainWnd.get());
        return *mainWnd;
    }
    std::vector<Logs::LogMsgPtr> cancelRecords() const {
        std::vector<Logs::LogMsgPtr> out;
        for (const auto& r : m_newLog.get())
            if (r->type == kLogTradeSettlementCancel) out.push_back(r);
        return out;
    }
    // No login request within two reconnect periods after `before` of them.
    bool staysLoggedOut(size_t loginsBefore) {
        const auto until = std::chrono::steady_clock::now() + 2 * TimingProfile::getInstance().tradeReconnectPause +
                           std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < until) {
            if (countOf("ReqUserLogin") != loginsBefore) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> ui;
    DialogTradeApp tradeApp;
    FakeWebRuntime web;
    std::unique_ptr<DlgConfirmSettlement> confirm;
    std::unique_ptr<DlgTradeNotice> notices;
    std::unique_ptr<DlgSettlement> viewer;
    std::unique_ptr<VXWnd> mainWnd;
    NewLogRecords m_newLog;
};

// Three unconfirmed accounts: one tab each, a single query each even when the
// account is handed over again, the first one's statement decoded and shown
// over a disabled main window that owns it; "确认" confirms all three without
// a question.
TEST_F(SettlementSim, ConfirmingSendsOneConfirmationPerListedAccount) {
    VXWnd& main = makeMainWnd();
    auto accounts = listed(3);
    ASSERT_TRUE(confirm->wnd().getHWND());
    EXPECT_EQ(confirm->wnd().getTitle(), L"确认结算单");
    EXPECT_FALSE(UIPlatform::get().isWindowEnabled(main.getHWND()));
    // Owned by it: a click on the disabled main window cannot raise it over the confirmation.
    EXPECT_EQ(UIPlatform::get().getParent(confirm->wnd().getHWND()), main.getHWND());
    // A window opened after it (the centre's page, the notices) stays under it.
    {
        VXWnd later(L"公告", VXWndStyle::Framed, nullptr);
        later.show(nullptr, RECT{50, 50, 450, 350}, 0);
        const std::vector<HWND> order = UIPlatform::get().zOrder();
        const auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
        EXPECT_LT(at(confirm->wnd().getHWND()), at(later.getHWND()));
        later.destroyWnd();
    }
    EXPECT_EQ(countOf("ReqQrySettlementInfo"), 3u);
    // The first statement to arrive is shown; the tabs keep the accounts' order.
    ASSERT_TRUE(confirm->current());
    EXPECT_EQ(shownText(confirm->textView()), kStatement);
    EXPECT_EQ(confirm->tabs().getItemCount(), 3);

    // Handed over again: the window shows, nothing more is asked.
    tradeApp.onSettlementInfo(accounts[0], false);
    DialogDriver::runUntil([] { return !VXAppBase::getApp()->uiThread().hasPendingEvents(); });
    EXPECT_EQ(confirm->records().size(), 3u);
    EXPECT_EQ(countOf("ReqQrySettlementInfo"), 3u);

    DialogDriver d(*hp, confirm->wnd(), {});
    DialogDriver::click(*hp, confirm->wnd(), confirm->confirmButton());
    EXPECT_TRUE(waitClosed());
    stopDriver(d);
    EXPECT_TRUE(d.boxes.empty());
    EXPECT_TRUE(eventually([&] { return countOf("ReqSettlementInfoConfirm") == 3u; }));
    for (const char* user : {"u1", "u2", "u3"}) EXPECT_EQ(front.broker().account("9999", user)->confirmedDay, "20240612");
    EXPECT_TRUE(UIPlatform::get().isWindowEnabled(main.getHWND()));
    EXPECT_TRUE(confirm->records().empty());
    EXPECT_TRUE(cancelRecords().empty());
    for (auto& a : accounts) EXPECT_TRUE(a->isLogined());
}

// "关闭" asks; "否" keeps everything, "是" writes the cancel record, stops every
// listed account for good and destroys the window.
TEST_F(SettlementSim, RefusingStopsEveryListedAccount) {
    VXWnd& main = makeMainWnd();
    auto accounts = listed(2);
    {
        DialogDriver d(*hp, confirm->wnd(), {}, {DlgResult::No3});
        DialogDriver::click(*hp, confirm->wnd(), confirm->closeButton());
        DialogDriver::runUntil([&] { return !d.boxes.empty(); });
        stopDriver(d);
        EXPECT_EQ(d.boxes, (std::vector<std::string>{"操作提示|取消结算单将退出交易账号，是否取消?"}));
        EXPECT_TRUE(confirm->wnd().getHWND());
        EXPECT_EQ(confirm->records().size(), 2u);
    }
    const size_t logins = countOf("ReqUserLogin");
    DialogDriver d(*hp, confirm->wnd(), {}, {DlgResult::Yes});
    DialogDriver::click(*hp, confirm->wnd(), confirm->closeButton());
    EXPECT_TRUE(waitClosed());
    stopDriver(d);
    EXPECT_EQ(d.boxes.size(), 1u);
    const auto cancels = cancelRecords();
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_TRUE(cancels[0]->source.empty());
    EXPECT_TRUE(cancels[0]->text.empty());
    for (auto& a : accounts) EXPECT_FALSE(a->isLogined());
    EXPECT_TRUE(staysLoggedOut(logins));
    EXPECT_EQ(countOf("ReqSettlementInfoConfirm"), 0u);
    EXPECT_TRUE(UIPlatform::get().isWindowEnabled(main.getHWND()));
}

// A tab's close button refuses only that account: its own record, the other
// tab current and still logged in; the last tab closes the window.
TEST_F(SettlementSim, ClosingATabStopsOnlyItsAccount) {
    auto accounts = listed(2);
    const auto first = confirm->records()[0], second = confirm->records()[1];
    confirm->onTabChanged(&confirm->tabs(), 0);
    ASSERT_EQ(confirm->current(), first);
    DialogDriver d(*hp, confirm->wnd(), {}, {DlgResult::Yes, DlgResult::Yes});
    confirm->onTabButtonClicked(&confirm->tabs(), 1);
    ASSERT_EQ(confirm->records().size(), 1u);
    EXPECT_EQ(confirm->current(), second);
    EXPECT_EQ(shownText(confirm->textView()), second->text);
    EXPECT_FALSE(first->account->isLogined());
    EXPECT_TRUE(second->account->isLogined());
    auto cancels = cancelRecords();
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0]->source, first->account->getShowName());
    EXPECT_EQ(cancels[0]->text, L"取消确认结算单");
    EXPECT_TRUE(confirm->wnd().getHWND());

    confirm->onTabButtonClicked(&confirm->tabs(), 1);
    EXPECT_TRUE(waitClosed());
    stopDriver(d);
    EXPECT_EQ(d.boxes.size(), 2u);
    EXPECT_FALSE(second->account->isLogined());
    EXPECT_EQ(cancelRecords().size(), 2u);
}

// The broker's notice and trading notice queried at login and a trading
// notice pushed afterwards each get a tab, decoded, labelled with the account;
// the first stays shown. Once the stop began, a notice opens nothing.
TEST_F(SettlementSim, NoticesOfAnAccountReachTheNoticeWindow) {
    tradeApp.dialog = nullptr;
    front.broker().update("9999", "u1", [](simctp::SimAccount& a) {
        a.confirmedDay = "20240612";
        a.notices = {"<p>经纪公司公告</p>"};
        a.tradingNotices = {"<p>交易通知</p>"};
    });
    auto account = loggedIn(1, "u1");
    DialogDriver::runUntil([&] { return notices->contents().size() >= 2; });
    front.pushTradingNotice("9999", "u1", "<script>document.title='x'</script><p>推送</p>");
    DialogDriver::runUntil([&] { return notices->contents().size() >= 3; });
    ASSERT_EQ(notices->contents().size(), 3u);
    std::vector<std::wstring> texts;
    for (const auto& c : notices->contents()) {
        EXPECT_EQ(c->account, account);
        texts.push_back(*c->notice);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"<p>交易通知</p>", L"<p>经纪公司公告</p>",
                                                 L"<script>document.title='x'</script><p>推送</p>"}));
    EXPECT_EQ(notices->currentIndex(), 0u);
    EXPECT_TRUE(notices->wnd().getHWND());

    // Queued before the stop began, run after: dropped too.
    tradeApp.onTradingNotice(account, std::make_shared<const std::wstring>(L"<p>queued</p>"));
    tradeApp.beginStop();
    tradeApp.onTradingNotice(account, std::make_shared<const std::wstring>(L"<p>late</p>"));
    DialogDriver::runUntil([] { return !VXAppBase::getApp()->uiThread().hasPendingEvents(); });
    EXPECT_EQ(notices->contents().size(), 3u);
}

// The centre's pane asks the broker for the account's token and posts the
// login form built from it, the token intact whatever it holds; each opening
// asks once more; a token request that times out leaves the home page, with
// no box.
TEST_F(SettlementSim, CentrePaneLogsInWithTheBrokersToken) {
    tradeApp.dialog = nullptr;
    DlgWebCFMMC::setCentreUrl(L"http://127.0.0.1:9/");
    auto account = loggedIn(1, "u1");
    EXPECT_TRUE(eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }));
    DlgWebCFMMC dlg;
    auto posts = [&] {
        std::vector<std::string> out;
        for (const auto& n : web.rt.navs)
            if (n.method == "POST") out.push_back(n.body);
        return out;
    };
    const std::string tokens[] = {"Tk&a=b+c%d e", "plain"};
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        front.broker().setToken(token);
        const size_t before = posts().size();
        dlg.addAccount(account, nullptr);
        DialogDriver::runUntil([&] { return posts().size() > before; });
        ASSERT_EQ(posts().size(), before + 1);
        EXPECT_EQ(web.rt.navs.back().url, L"http://127.0.0.1:9/loginByKey.do");
        const auto fields = vxweb::parseFormBody(posts().back());
        const std::vector<std::pair<std::string, std::string>> want = {
            {"companyID", "9999"}, {"userid", "u1"},          {"keyid", "1"},
            {"passwd", token},     {"pcompinfo", "VEXO"},     {"productinfo", "VEXO8"},
            {"productversion", "V8.8.888"}};
        EXPECT_EQ(fields, want);
    }
    EXPECT_EQ(countOf("ReqQueryCFMMCTradingAccountToken"), 2u);
    EXPECT_EQ(dlg.webs().size(), 2u);

    // Silent, also to every send again: the third pane stays on the home
    // page; no box, no post.
    TimingProfile::getInstance().tradeRequestTimeout = ms(300);
    front.ignore("ReqQueryCFMMCTradingAccountToken", 100);
    const size_t postsBefore = posts().size();
    DialogDriver d(*hp, dlg.wnd(), {});
    dlg.addAccount(account, nullptr);
    DialogDriver::runUntil([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); });
    drain();
    stopDriver(d);
    EXPECT_TRUE(d.boxes.empty());
    EXPECT_EQ(posts().size(), postsBefore);
    EXPECT_EQ(dlg.webs().size(), 3u);
    EXPECT_EQ(web.rt.navs.back().method, "GET");
    dlg.wnd().destroyWnd();
    DlgWebCFMMC::setCentreUrl({});
    // The token went nowhere but into the posted form.
    EXPECT_EQ(diag->count("Tk&a=b+c%d e"), 0);
}

struct StatementCase {
    const char* name;
    std::function<void(simctp::SimAccount&)> setup;
    bool silentOnce;
    std::wstring shown;               // the view's text once answered
    std::vector<std::string> boxes;   // seen before the answer
    int timeoutMs = 1000;             // of a request without activity
};

// Statements as they may come: the view shows what arrived, decoded, or says
// there is none; a silent broker brings the time-out box.
TEST_F(SettlementSim, StatementsAsTheyComeAreShownWhole) {
    const std::string bigLine(99, 'x');
    std::string big;
    while (big.size() < 5 * 1024 * 1024) big += bigLine + "\n";
    big.pop_back();
    const std::wstring bigWide(big.begin(), big.end());
    const std::string unterminated(1503, 'y');  // three parts filling their field
    tradeApp.dialog = nullptr;  // the viewer alone asks
    const StatementCase cases[] = {
        {"empty answer", [](simctp::SimAccount& a) { a.settlement.clear(); }, false, L"未查询到结算信息", {}},
        {"bytes that are not GBK", [](simctp::SimAccount& a) { a.settlementRaw = "\x81\x20ok\xfe"; }, false,
         L"\uFFFD ok\uFFFD", {}},
        {"parts without a terminator", [&](simctp::SimAccount& a) { a.settlementRaw = unterminated; }, false,
         std::wstring(unterminated.begin(), unterminated.end()), {}},
        // Ten thousand answer records: a slow machine must not time the query out.
        {"five megabytes", [&](simctp::SimAccount& a) { a.settlement = big; }, false, bigWide, {}, 30000},
        {"silent once: the box, then the answer of the send again", [](simctp::SimAccount&) {}, true, kStatement,
         {"错误提示|查询结算超时！"}},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        front.broker().update("9999", "u1", [&](simctp::SimAccount& a) {
            a.settlement = to_utf8String(kStatement);
            a.settlementRaw.clear();
            c.setup(a);
        });
        auto account = loggedIn(1, "u1");
        EXPECT_TRUE(eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }));
        if (c.silentOnce) front.ignore("ReqQrySettlementInfo", 1);
        TimingProfile::getInstance().tradeRequestTimeout = ms(c.timeoutMs);
        viewer = std::make_unique<DlgSettlement>();
        // Only where a box is due: the driver fails a window left open past its bound.
        std::optional<DialogDriver> d;
        if (!c.boxes.empty()) d.emplace(*hp, viewer->wnd(), std::vector<DialogDriver::Step>{});
        viewer->show(account, nullptr);
        DialogDriver::runUntil(
            [&] { return shownText(viewer->textView()) == c.shown && (!d || d->boxes.size() >= c.boxes.size()); },
            std::chrono::seconds(60));
        EXPECT_TRUE(shownText(viewer->textView()) == c.shown) << to_utf8String(shownText(viewer->textView()).substr(0, 80));
        if (d) {
            stopDriver(*d);
            EXPECT_EQ(d->boxes, c.boxes);
        }
        viewer.reset();
        account.reset();
        finish(accounts.back());
        accounts.clear();
    }
}

struct ViewerCase {
    const char* name;
    std::wstring statement;
    // Typed into the fields before the button ("" empty); no button: opened only.
    std::wstring year, month, day;
    int button;  // 0 none, 1 "查日结算单", 2 "查月结算单"
    std::string tradingDay;  // the query's trading day at the broker
    std::wstring wantYear, wantMonth, wantDay;
};

// The viewer's queries and its date fields, filled from the statement's date
// only when all three were empty.
TEST_F(SettlementSim, ViewerQueriesAndDateFields) {
    const ViewerCase cases[] = {
        {"opened: the latest, its date filled", L"抬头\n日期 Date：20240105\n", L"", L"", L"", 0, "", L"2024", L"1", L"5"},
        {"twelve digits after the label: the first eight", L"日期 Date：202401051234", L"", L"", L"", 0, "", L"2024",
         L"1", L"5"},
        {"not a calendar date", L"日期 Date：20241305", L"", L"", L"", 0, "", L"", L"", L""},
        {"seven digits", L"日期 Date：2024010 x", L"", L"", L"", 0, "", L"", L"", L""},
        {"no label", L"Date 20240105", L"", L"", L"", 0, "", L"", L"", L""},
        {"a day with the fields filled keeps them", L"日期 Date：20240105", L"2023", L"12", L"1", 1, "20231201",
         L"2023", L"12", L"1"},
        {"a month below 10 gets its zero", L"日期 Date：20240105", L"2024", L"3", L"", 2, "202403", L"2024", L"3",
         L""},
        {"all empty: the latest", L"日期 Date：20240105", L"", L"", L"", 1, "", L"2024", L"1", L"5"},
    };
    tradeApp.dialog = nullptr;  // the viewer alone asks
    auto account = loggedIn(1, "u1");
    EXPECT_TRUE(eventually([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); }));
    for (const ViewerCase& c : cases) {
        SCOPED_TRACE(c.name);
        front.broker().update("9999", "u1", [&](simctp::SimAccount& a) { a.settlement = to_utf8String(c.statement); });
        viewer = std::make_unique<DlgSettlement>();
        const size_t queriesBefore = countOf("ReqQrySettlementInfo");
        viewer->show(account, nullptr);
        DialogDriver::runUntil([&] { return !viewer->statement().empty(); });
        if (c.button != 0) {
            viewer->date().year.setText(c.year);
            viewer->date().month.setText(c.month);
            viewer->date().day.setText(c.day);
            front.broker().update("9999", "u1", [&](simctp::SimAccount& a) { a.settlement = to_utf8String(c.statement + L"\n2"); });
            DialogDriver::click(*hp, viewer->wnd(), c.button == 1 ? viewer->dayButton() : viewer->monthButton());
            DialogDriver::runUntil([&] { return viewer->statement() == c.statement + L"\n2"; });
        }
        EXPECT_EQ(countOf("ReqQrySettlementInfo") - queriesBefore, c.button != 0 ? 2u : 1u);
        const auto sent = receivedOf("ReqQrySettlementInfo").back().as<CTP_677::CThostFtdcQrySettlementInfoField>();
        EXPECT_EQ(fieldOf(sent.TradingDay), c.tradingDay);
        EXPECT_EQ(viewer->date().year.getText(), c.wantYear);
        EXPECT_EQ(viewer->date().month.getText(), c.wantMonth);
        EXPECT_EQ(viewer->date().day.getText(), c.wantDay);
        viewer.reset();
    }
}

}  // namespace
}  // namespace vxtest
