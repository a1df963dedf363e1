#pragma once
// "保证金监控中心": the margin-monitoring centre's investor pages, one tab per
// account, each logged in without a password prompt: the pane asks the account's
// trade front for the centre token and posts the login form built from it to the
// centre's "loginByKey.do". Without a token the pane stays on the centre's home
// page. The token is a credential: it is never logged, shown or kept here beyond
// the form the pane posts. UI thread only, but for the token's call-back.

#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/TradeApi/TradeApi.h"
#include "TradeUI/WebView/DlgWebViews.h"
#include "TradeUI/WebView/WebViewURLT.h"

class AccountBase;

class DlgWebCFMMC : public DlgWebViews {
public:
    static constexpr const wchar_t* kTitle = L"保证金监控中心";
    static constexpr const wchar_t* kNoAccount = L"账号不存在";
    static constexpr const char* kLoginPath = "/loginByKey.do";
    // The edition profile's setting: the centre's address, scheme and host.
    static constexpr const char* kAddressKey = "CfmmcUrl";

    class Web : public WebViewURLT<VXUIBase>, public std::enable_shared_from_this<Web> {
    public:
        Web(std::shared_ptr<AccountBase> account, DlgWebCFMMC& owner);
        // The centre's home page, then the token request of the account.
        void nagivate();
        // Posts the login form built from the token.
        void onTokenReceived(const CTP_677::CThostFtdcCFMMCTradingAccountTokenField& token);
        const std::shared_ptr<AccountBase>& account() const { return m_account; }

    private:
        std::shared_ptr<AccountBase> m_account;
    };
    using WebPtr = std::shared_ptr<Web>;

    // Built on first use, for the life of the process.
    static DlgWebCFMMC& getInstance();
    DlgWebCFMMC();

    // A new pane for the account (also when it has one), logged in as soon as
    // the token comes; the shown pane stays shown. Centred on `parent`, else on
    // the monitor's work area.
    void addAccount(const std::shared_ptr<AccountBase>& account, VXWnd* parent);

    // The login form of a token: the fields' names, order and constants as the
    // centre wants them, each value percent-encoded.
    static std::string loginForm(const CTP_677::CThostFtdcCFMMCTradingAccountTokenField& token);
    // The centre's address: the one set here (tests, the demo), else the setting.
    static void setCentreUrl(std::wstring url);
    static std::wstring centreUrl();

    uint32_t getViewCount() override { return static_cast<uint32_t>(m_webs.size()); }
    ViewPtr getView(uint32_t index) override;
    void removeAllView() override;
    void removeView(uint32_t index) override;
    void drawTab(VXDC& dc, int index, const RECT& rect) override;
    SIZE getInitSize() override;

    const std::vector<WebPtr>& webs() const { return m_webs; }

private:
    std::vector<WebPtr> m_webs;
};
