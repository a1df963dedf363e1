// The T-quote's quote requests against the simulated broker: "期权询价" with
// the window group's account reaches the broker with the option's code; a
// group, no selection or a logged-out account send nothing and say why; a
// request the library does not send and one the exchange refuses are told;
// "询价记录" queues one query, and the account lists the broker's records
// once 1072 arrives.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/Logs.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "QuoteUI/DlgTReport.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "VXCtrl/VXApp.h"
#include "tests/Halvane/MsgCenter/UiOrdersSimFixture.h"

namespace vxtest {
namespace {

class TQuoteForQuoteSim : public UiOrdersSimTest {
protected:
    void SetUp() override {
        UiOrdersSimTest::SetUp();
        attachHub();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        selector = std::make_unique<hubtest::RecGroupWnd>();
    }
    void TearDown() override {
        // Answers still on their way queue hub events that hold the account.
        front.quiesce();
        run();
        panel.reset();
        selector->setGroupSelAccGroup(SelAccGroup());
        run();
        selector.reset();
        MainThemes::release(theme);
        hub().attachUIThread(nullptr);
        ui->uiThread().clearEvents();
        UiOrdersSimTest::TearDown();
    }
    void run() { ui->uiThread().processEvents(); }
    template <class F>
    bool uiEventually(F&& cond) {
        return eventually([&] {
            run();
            return cond();
        });
    }
    // The panel, its grid on the broker's option: the group selected it.
    DlgTReport& open() {
        panel = std::make_unique<DlgTReport>();
        selector->setGroupSelItem(key("m2409-C-3000"));
        run();
        EXPECT_EQ(panel->grid().selectedOption(), key("m2409-C-3000"));
        return *panel;
    }
    size_t brokerRequests(const std::string& name) {
        const auto names = front.requests();
        return static_cast<size_t>(std::count(names.begin(), names.end(), name));
    }

    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<hubtest::RecGroupWnd> selector;
    std::unique_ptr<DlgTReport> panel;
};

TEST_F(TQuoteForQuoteSim, ARequestForQuoteReachesTheBrokerWithTheOptionsCode) {
    auto a = ready(2, "u1");
    DlgTReport& p = open();
    selector->setGroupSelAccGroup(SelAccGroup(a));
    EXPECT_EQ(p.requestForQuote(), nullptr);
    ASSERT_TRUE(eventually([&] { return brokerRequests("ReqForQuoteInsert") == 1; }));
    const auto got = front.received();
    const auto it = std::find_if(got.rbegin(), got.rend(), [](const auto& r) { return r.name == "ReqForQuoteInsert"; });
    ASSERT_NE(it, got.rend());
    CTP_677::CThostFtdcInputForQuoteField rec{};
    ASSERT_GE(it->record.size(), sizeof rec);
    std::memcpy(&rec, it->record.data(), sizeof rec);
    EXPECT_STREQ(rec.InstrumentID, "m2409-C-3000");
}

// Nothing is sent without an account: no selection, a group, an option that
// is not selected; a logged-out account and a library that does not send say so.
TEST_F(TQuoteForQuoteSim, WithoutAnAccountOrALinkNothingIsSent) {
    auto a = ready(2, "u1");
    auto loggedOut = makeAccount(3, "u2");
    auto group = std::make_shared<AccGroup>(AccountMgr::newAccID(), L"组", true);
    DlgTReport& p = open();
    const size_t before = brokerRequests("ReqForQuoteInsert");
    struct Case {
        const char* what;
        SelAccGroup sel;
        const wchar_t* shown;
    } cases[] = {{"nothing selected", SelAccGroup(), L"请先选择交易账户"},
                 {"a group", SelAccGroup(group), L"请先选择交易账户"},
                 {"a logged-out account", SelAccGroup(loggedOut), L"账号未登录"}};
    for (const Case& c : cases) {
        selector->setGroupSelAccGroup(c.sel);
        run();
        const wchar_t* shown = p.requestForQuote();
        EXPECT_EQ(shown ? std::wstring(shown) : std::wstring(), c.shown) << c.what;
        EXPECT_EQ(p.openForQuoteRecords() ? std::wstring(p.openForQuoteRecords()) : std::wstring(),
                  c.sel && c.sel.getType() == SelAccGroupBase::kAccount ? L"" : L"请先选择交易账户")
            << c.what;
    }
    selector->setGroupSelAccGroup(SelAccGroup(a));
    ASSERT_TRUE(front.refuse("ReqForQuoteInsert", -1));
    EXPECT_EQ(std::wstring(p.requestForQuote()), L"发送失败");
    EXPECT_EQ(brokerRequests("ReqForQuoteInsert"), before);
}

// The exchange's refusal comes back later: the account's log shows its text.
TEST_F(TQuoteForQuoteSim, ARefusedRequestShowsTheExchangesText) {
    auto a = ready(2, "u1");
    DlgTReport& p = open();
    selector->setGroupSelAccGroup(SelAccGroup(a));
    front.answer("ReqForQuoteInsert", "OnErrRtnForQuoteInsert", {}, 77, "询价太频繁");
    EXPECT_EQ(p.requestForQuote(), nullptr);
    ASSERT_TRUE(eventually([&] {
        auto& log = Logs::getInstance().ordinary();
        for (size_t i = 0; i < log.size(); ++i)
            if (auto r = log.at(i); r && r->text.find(L"询价太频繁") != std::wstring::npos) return true;
        return false;
    }));
}

// "询价记录" queues one query of the requests; the account lists the broker's
// records and tells the views with 1072.
TEST_F(TQuoteForQuoteSim, TheRecordsOpenAfterOneQueryAndListTheBrokersRequests) {
    auto a = ready(2, "u1");
    DlgTReport& p = open();
    selector->setGroupSelAccGroup(SelAccGroup(a));
    ASSERT_EQ(p.requestForQuote(), nullptr);
    ASSERT_TRUE(eventually([&] { return brokerRequests("ReqForQuoteInsert") == 1; }));
    hubtest::RecWnd records({kMsgForQuotesChanged});
    std::shared_ptr<Account> opened;
    DlgTReport::setForQuoteRecordsOpener([&](VXUIBase*, const std::shared_ptr<Account>& acc) { opened = acc; });
    const size_t queries = brokerRequests("ReqQryForQuote");
    EXPECT_EQ(p.openForQuoteRecords(), nullptr);
    DlgTReport::setForQuoteRecordsOpener(nullptr);
    EXPECT_EQ(opened, a);
    ASSERT_TRUE(uiEventually([&] { return !records.got.empty(); }));
    EXPECT_EQ(brokerRequests("ReqQryForQuote"), queries + 1);
    ASSERT_EQ(a->getForQuoteCount(), 1u);
    EXPECT_EQ(std::string(a->getForQuoteInfo(0)->instrumentId), "m2409-C-3000");
}

}  // namespace
}  // namespace vxtest
