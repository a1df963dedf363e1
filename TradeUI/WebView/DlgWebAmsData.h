#pragma once
// The account report: a local program ("ams-data/release" beside the
// executable) computes an analysis of one account for a date range and serves
// it on a loopback port. The window starts the program, lets the user pick the
// dates, asks the broker for the account's margin-centre token and posts the
// report request built from it to the program; the program's answer is shown
// in the web view under the program's address. Closing the window ends the
// program. The token is a credential: it goes into the request's body only,
// never into a log or onto the screen. UI thread only, but for the token's
// call-back and the request's worker.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Trade/VXTrade/TradeApi/TradeApi.h"
#include "TradeUI/WebView/AmsDataProgram.h"
#include "TradeUI/WebView/DateRangeView.h"
#include "TradeUI/WebView/WebViewContent.h"
#include "VXCtrl/VXWnd.h"

class AccountBase;

class DlgWebAmsData : public VXWnd, public VXButtonView::INotify {
public:
    static constexpr const wchar_t* kStartFailed = L"打开ams-data失败";
    static constexpr const wchar_t* kNoAccount = L"账号信息为空，请先登录！";
    static constexpr const wchar_t* kTokenFailed = L"获取Token失败";
    static constexpr const char* kReportPath = "/api/dc/investor/report";
    static constexpr const char* kContentType = "application/x-www-form-urlencoded";

    DlgWebAmsData();
    ~DlgWebAmsData() override;

    // Starts the program unless it runs, keeps the account and shows the
    // window centred on `parent`. A failed start shows "打开ams-data失败" and
    // no window.
    void startHelper(const std::shared_ptr<AccountBase>& account, VXWnd* parent);
    // "查询": asks for the account's token; the report follows it.
    void onButtonClicked(VXButtonView* button) override;
    // Posts the report request built from the dates and the token to the
    // program; its answer is shown when it comes.
    void requestReport(const CTP_677::CThostFtdcCFMMCTradingAccountTokenField& token);

    // The request's body: the six members in their order, ", " between them,
    // no space after a colon, the dates bare numbers, every text a JSON string;
    // none when a text is not UTF-8 (the body would not be JSON).
    static std::optional<std::string> reportBody(int32_t beginDate, int32_t endDate,
                                                 const CTP_677::CThostFtdcCFMMCTradingAccountTokenField& token);
    // "http://127.0.0.1:<port>/api/dc/investor/report".
    static std::wstring reportUrl(uint16_t port);

    SIZE getInitSize() override;
    void onSize(const RECT& client) override;
    void onCreated() override;
    void onDestroy() override;

    DateRangeView& band() { return m_band; }
    WebViewContent& web() { return m_web; }
    const AmsDataProgram& program() const { return m_program; }
    const std::shared_ptr<AccountBase>& account() const { return m_account; }
    // The address of the last request sent, for the page's base.
    const std::wstring& url() const { return m_url; }

private:
    // The program's answer, or why there is none.
    void showAnswer(uint16_t port, bool ok, int status, std::string body);
    void layoutWeb();

    std::shared_ptr<AccountBase> m_account;
    AmsDataProgram m_program;
    DateRangeView m_band{this};
    WebViewContent m_web{WebOptions{}};
    std::wstring m_url;
    std::shared_ptr<char> m_life = std::make_shared<char>(0);  // call-backs and workers hold it weakly
};
