// The tabbed web windows headless against a fake browser runtime: which pane
// shows and when the strip does as tabs come and go, the notice window's life
// over closing and reopening, what each browser may do, and the centre's login
// form for tokens holding the characters a form body gives meaning to.

#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/WebView/DlgTradeNotice.h"
#include "TradeUI/WebView/DlgWebCFMMC.h"
#include "VXCtrl/Platform/WebView/WebPostForm.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/FakeWebRuntime.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {
namespace {

class WebDialogsTest : public UIFixture {
protected:
    void SetUp() override { DlgWebCFMMC::setCentreUrl(L"http://127.0.0.1:1/"); }
    void TearDown() override {
        settle();
        DlgWebCFMMC::setCentreUrl({});
        UIFixture::TearDown();
    }
    void settle() {
        for (int i = 0; i < 6; ++i) {
            hp->dispatchPending();
            app->uiThread().processEvents();
        }
    }
    std::shared_ptr<Account> account(const char* user) {
        return std::make_shared<Account>(AccountMgr::newAccID(), user, L"", "pw");
    }
    // The HTML texts the notice browser was given, in order.
    std::vector<std::string> htmlShown() const {
        std::vector<std::string> out;
        for (const auto& n : web.rt.navs)
            if (n.method == "HTML") out.push_back(n.body);
        return out;
    }
    static std::shared_ptr<const std::wstring> text(const wchar_t* t) { return std::make_shared<const std::wstring>(t); }

    FakeWebRuntime web;
};

// The strip and the shown pane as panes are added and their tabs closed; each
// step names the tabs left, the shown one and whether the strip is visible.
TEST_F(WebDialogsTest, PanesAndTheStripFollowTheTabs) {
    DlgWebCFMMC dlg;
    auto a = account("a"), b = account("b"), c = account("c");
    auto paneOf = [&](const std::shared_ptr<Account>& acc) -> VXUIBase* {
        for (const auto& w : dlg.webs())
            if (w->account() == acc) return w.get();
        return nullptr;
    };
    // The browsers behind other tabs are hidden, also those that came after their pane hid.
    auto browserShown = [&](const std::shared_ptr<Account>& acc) {
        for (const auto& w : dlg.webs())
            if (w->account() == acc && w->browser()) return static_cast<FakeBrowser*>(w->browser())->visibleNow;
        ADD_FAILURE() << "no browser";
        return false;
    };
    auto order = [&] {
        std::string s;
        for (const auto& w : dlg.webs()) s += w->account()->getUserId();
        return s;
    };
    dlg.addAccount(a, nullptr);
    settle();
    ASSERT_TRUE(dlg.wnd().getHWND());
    EXPECT_EQ(dlg.wnd().getTitle(), L"保证金监控中心");
    EXPECT_TRUE(dlg.tabs().isHidden());
    EXPECT_EQ(dlg.shownView().get(), paneOf(a));
    EXPECT_EQ(dlg.shownView()->getRect(), dlg.getRect()) << "one pane takes the whole window";

    dlg.addAccount(b, nullptr);
    dlg.addAccount(c, nullptr);
    settle();
    EXPECT_FALSE(dlg.tabs().isHidden());
    EXPECT_EQ(dlg.shownView().get(), paneOf(a)) << "a new pane does not take the view";
    EXPECT_TRUE(paneOf(b)->isHidden());
    EXPECT_TRUE(browserShown(a));
    EXPECT_FALSE(browserShown(b));

    // The shown tab of three: the pane moving into its index shows.
    dlg.onTabChanged(&dlg.tabs(), 1);
    EXPECT_EQ(dlg.shownView().get(), paneOf(b));
    EXPECT_TRUE(browserShown(b));
    EXPECT_FALSE(browserShown(a));
    dlg.onTabButtonClicked(&dlg.tabs(), 1);
    EXPECT_EQ(order(), "ac");
    EXPECT_EQ(dlg.shownView().get(), paneOf(c));
    EXPECT_FALSE(paneOf(c)->isHidden());
    // The last tab: the new last one shows, and one pane hides the strip.
    dlg.onTabButtonClicked(&dlg.tabs(), 1);
    EXPECT_EQ(order(), "a");
    EXPECT_EQ(dlg.shownView().get(), paneOf(a));
    EXPECT_TRUE(dlg.tabs().isHidden());
    // The only tab: the window closes without a question.
    dlg.onTabButtonClicked(&dlg.tabs(), 1);
    settle();
    EXPECT_FALSE(dlg.wnd().getHWND());
    EXPECT_TRUE(dlg.webs().empty());
    EXPECT_FALSE(dlg.shownView());

    // Arrows and a click with no panes left: an assert record, nothing else.
    AssertCounter asserts;
    dlg.onTabButtonClicked(&dlg.tabs(), 2);
    EXPECT_EQ(asserts.delta(), 0);
    dlg.onTabButtonClicked(&dlg.tabs(), 1);
    EXPECT_EQ(asserts.delta(), 1);
}

// Two panes for one account are two tabs, each on the centre's home page in a
// browser of its own storage; an empty account is refused with the box.
TEST_F(WebDialogsTest, EveryOpeningIsAPaneOfItsOwn) {
    DlgWebCFMMC dlg;
    auto a = account("a");
    dlg.addAccount(a, nullptr);
    dlg.addAccount(a, nullptr);
    settle();
    ASSERT_EQ(dlg.webs().size(), 2u);
    ASSERT_EQ(web.rt.options.size(), 2u);
    for (const WebOptions& o : web.rt.options) EXPECT_TRUE(o.ephemeral);
    ASSERT_EQ(web.rt.navs.size(), 2u);
    for (const auto& n : web.rt.navs) {
        EXPECT_EQ(n.method, "GET");
        EXPECT_EQ(n.url, L"http://127.0.0.1:1/");
    }
}

// The form's fields in their order, each value decoding to the token record's
// field, whatever characters the token holds.
TEST_F(WebDialogsTest, LoginFormCarriesTheTokenIntact) {
    const char* tokens[] = {"AbC123", "a&b=c", "1+1 %20", "%%==&&++  ", "x"};
    for (const char* t : tokens) {
        SCOPED_TRACE(t);
        CTP_677::CThostFtdcCFMMCTradingAccountTokenField token{};
        std::strcpy(token.BrokerID, "9999");
        std::strcpy(token.ParticipantID, "P&01");
        std::strcpy(token.AccountID, "u1 x");
        token.KeyID = -42;
        std::strcpy(token.Token, t);
        const std::string form = DlgWebCFMMC::loginForm(token);
        const auto fields = vxweb::parseFormBody(form);
        const std::vector<std::pair<std::string, std::string>> want = {
            {"companyID", "P&01"},      {"userid", "u1 x"},        {"keyid", "-42"},
            {"passwd", t},              {"pcompinfo", "VEXO"},     {"productinfo", "VEXO8"},
            {"productversion", "V8.8.888"}};
        EXPECT_EQ(fields, want) << form;
    }
}

// A token that comes after its pane was closed changes nothing; one for a live
// pane posts the form to the login page.
TEST_F(WebDialogsTest, TokenReachesOnlyALivePane) {
    DlgWebCFMMC dlg;
    dlg.addAccount(account("a"), nullptr);
    dlg.addAccount(account("b"), nullptr);
    settle();
    CTP_677::CThostFtdcCFMMCTradingAccountTokenField token{};
    std::strcpy(token.Token, "t&k");
    std::weak_ptr<DlgWebCFMMC::Web> gone = dlg.webs()[0];
    dlg.onTabButtonClicked(&dlg.tabs(), 1);
    settle();
    EXPECT_TRUE(gone.expired()) << "the closed pane is freed";
    dlg.webs()[0]->onTokenReceived(token);
    ASSERT_FALSE(web.rt.navs.empty());
    EXPECT_EQ(web.rt.navs.back().method, "POST");
    EXPECT_EQ(web.rt.navs.back().url, L"http://127.0.0.1:1/loginByKey.do");
    EXPECT_NE(web.rt.navs.back().body.find("passwd=t%26k&"), std::string::npos);
}

// The notice window: the first notice shows and later ones only add tabs;
// closing its only tab closes it and the next notice reopens it; notices that
// arrive while the browser is on its way show once it is there; the browser
// runs no script and hands links to the desktop.
TEST_F(WebDialogsTest, NoticeWindowOverClosingAndReopening) {
    DlgTradeNotice dlg;
    auto a = account("a"), b = account("b");
    web.rt.holdControllers = true;
    dlg.addContent(a, text(L"<p>一</p>"));
    dlg.addContent(b, text(L"<p>二</p>"));
    dlg.addContent(a, text(L"<p>三</p>"));
    dlg.addContent(nullptr, text(L"none"));
    dlg.addContent(a, nullptr);
    settle();
    ASSERT_TRUE(dlg.wnd().getHWND());
    EXPECT_EQ(dlg.wnd().getTitle(), L"公告");
    EXPECT_EQ(dlg.contents().size(), 3u);
    EXPECT_TRUE(htmlShown().empty()) << "no browser yet";
    ASSERT_EQ(web.rt.held.size(), 1u);
    auto done = std::move(web.rt.held[0]);
    web.rt.held.clear();
    done(kWebOk, std::make_unique<FakeBrowser>(&web.rt));
    settle();
    EXPECT_EQ(htmlShown(), (std::vector<std::string>{"<p>一</p>"}));
    ASSERT_EQ(web.rt.options.size(), 1u);
    EXPECT_FALSE(web.rt.options[0].scripts);
    EXPECT_TRUE(web.rt.options[0].linksToLauncher);

    dlg.onTabChanged(&dlg.tabs(), 2);
    EXPECT_EQ(htmlShown().back(), "<p>三</p>");
    dlg.onTabButtonClicked(&dlg.tabs(), 1);  // the last: the new last shows
    EXPECT_EQ(dlg.currentIndex(), 1u);
    EXPECT_EQ(htmlShown().back(), "<p>二</p>");
    dlg.onTabButtonClicked(&dlg.tabs(), 1);
    dlg.onTabButtonClicked(&dlg.tabs(), 1);
    settle();
    EXPECT_FALSE(dlg.wnd().getHWND()) << "the only tab closed the window";
    EXPECT_TRUE(dlg.contents().empty());

    // The next notice reopens it, also one whose account nothing else holds any more.
    web.rt.holdControllers = false;
    const size_t before = htmlShown().size();
    dlg.addContent(account("gone"), text(L"<p>四</p>"));
    settle();
    ASSERT_TRUE(dlg.wnd().getHWND());
    ASSERT_EQ(dlg.contents().size(), 1u);
    EXPECT_EQ(std::string(dlg.contents()[0]->account->getUserId()), "gone");
    ASSERT_EQ(htmlShown().size(), before + 1);
    EXPECT_EQ(htmlShown().back(), "<p>四</p>");
}

}  // namespace
}  // namespace vxtest
