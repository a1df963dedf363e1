// The margin-monitoring centre's pane and the notice window on WebKitGTK under
// the X server, against the simulated web server's centre pages, which record
// every request: the login form as the browser posts it, for tokens holding
// the characters a form body gives meaning to, and a notice whose script must
// not run.

#include <cstdlib>
#include <string>
#include <vector>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/WebView/DlgTradeNotice.h"
#include "TradeUI/WebView/DlgWebCFMMC.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/web/WebKitFixture.h"
#include "tools/sim/web/SimCentrePages.h"

namespace {

class CentreWebTest : public vxtest::WebKitFixture {
protected:
    void SetUp() override {
        WebKitFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        vxsim::addCentrePages(server);
        server.setDefaultPage({"image/png", "", {}});
        ASSERT_TRUE(server.start());
        const std::string base = server.url("");
        DlgWebCFMMC::setCentreUrl(std::wstring(base.begin(), base.end()));
    }
    void TearDown() override {
        DlgWebCFMMC::setCentreUrl({});
        server.stop();
        WebKitFixture::TearDown();
    }
    std::vector<vxsim::SimHttpRequest> requestsFor(const std::string& path) const {
        std::vector<vxsim::SimHttpRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    static std::string header(const vxsim::SimHttpRequest& r, const std::string& name) {
        for (const auto& [n, v] : r.headers)
            if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
        return {};
    }

    vxsim::SimWebServer server;
};

// The pane opens the centre's home page, then posts the login form: the
// fields in their order, each decoding to the token record's own.
TEST_F(CentreWebTest, LoginFormArrivesIntactThroughTheBrowser) {
    DlgWebCFMMC dlg;
    auto account = std::make_shared<Account>(AccountMgr::newAccID(), "u1", L"", "pw");
    dlg.addAccount(account, nullptr);
    ASSERT_TRUE(pumpEventsUntil([&] { return !requestsFor("/").empty(); })) << "no home page";
    EXPECT_EQ(requestsFor("/")[0].method, "GET");
    const char* tokens[] = {"a&b=c+d%e f", "Plain123"};
    for (const char* t : tokens) {
        SCOPED_TRACE(t);
        const size_t before = requestsFor("/loginByKey.do").size();
        CTP_677::CThostFtdcCFMMCTradingAccountTokenField token{};
        std::strcpy(token.BrokerID, "9999");
        std::strcpy(token.ParticipantID, "9999");
        std::strcpy(token.AccountID, "u1");
        token.KeyID = 1;
        std::strcpy(token.Token, t);
        dlg.webs()[0]->onTokenReceived(token);
        ASSERT_TRUE(pumpEventsUntil([&] { return requestsFor("/loginByKey.do").size() > before; })) << "no login";
        const vxsim::SimHttpRequest r = requestsFor("/loginByKey.do").back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.contentType, "application/x-www-form-urlencoded");
        const std::vector<std::pair<std::string, std::string>> want = {
            {"companyID", "9999"}, {"userid", "u1"},      {"keyid", "1"},
            {"passwd", t},         {"pcompinfo", "VEXO"}, {"productinfo", "VEXO8"},
            {"productversion", "V8.8.888"}};
        EXPECT_EQ(vxsim::decodeForm(r.body), want) << r.body;
    }
    dlg.wnd().destroyWnd();
}

// A notice's script does not run: its image loads, its script's request never
// comes.
TEST_F(CentreWebTest, NoticeScriptRunsNothing) {
    DlgTradeNotice dlg;
    auto account = std::make_shared<Account>(AccountMgr::newAccID(), "u1", L"", "pw");
    const std::string script = server.url("/script-ran"), image = server.url("/notice-image.png");
    const std::string html = "<script>new Image().src='" + script + "';location.href='" + script +
                             "';</script><p>公告</p><img src=\"" + image + "\">";
    dlg.addContent(account, std::make_shared<const std::wstring>(to_wideFromUtf8(html)));
    ASSERT_TRUE(pumpEventsUntil([&] { return !requestsFor("/notice-image.png").empty(); }))
        << "the notice never showed";
    // The script would have run before the image was asked for; a moment more for a late one.
    pumpUntil([&] {
        app->uiThread().processEvents();
        return false;
    }, std::chrono::milliseconds(500));
    EXPECT_TRUE(requestsFor("/script-ran").empty());
    dlg.wnd().destroyWnd();
}

}  // namespace
