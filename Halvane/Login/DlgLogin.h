#pragma once
// The modal login window of the start-up: background picture, title-bar
// buttons and the login form. It creates the program's login account for
// each attempt, follows its progress as its ILoginNotify and, once the login
// is complete, records it, hands the account to the account manager and
// closes with 2. Closing it by hand gives 4.
//
// Held by a shared pointer; the login account holds it weakly, so a report
// that arrives after the window closed goes nowhere. Reports arrive on the
// trader library's threads and thread-pool workers: each posts its work to
// the UI thread, where every view of the window lives.

#include <memory>
#include <string>

#include "Halvane/Login/CmsApi.h"
#include "Halvane/Login/DlgSubLogin.h"
#include "Trade/VXTrade/Account/AccountLogin.h"
#include "VXCtrl/Controls/ButtonClose.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"

class DlgSetPinBase;

class DlgLogin : public VXUIBase,
                 public VXButtonView::INotify,
                 public DlgSubLogin::ILoginStarter,
                 public ILoginNotify,
                 public std::enable_shared_from_this<DlgLogin> {
public:
    static constexpr const wchar_t* kConnecting = L"连接交易服务器...";
    static constexpr const wchar_t* kQuoteLoginFailed = L"行情登录失败";

    // The text of a login error code, or null for codes without one.
    static const wchar_t* errorText(int code);
    // What follows the error box: 0 nothing, 1 the certificate branch, 2 the
    // trade-password change.
    static int errorAction(int code);

    static std::shared_ptr<DlgLogin> create();
    // Start-up: builds the window, runs it modally; its result (1 when it
    // could not be shown).
    static int run();
    ~DlgLogin() override;

    // The modal window of the login.
    class Wnd : public VXDlgWndModal<VXWnd> {
    public:
        // No frame of the window manager: the window draws its own band (the close,
        // proxy and speed-test buttons over the background) and is moved by a press on
        // the background; its size is the picture's, fixed.
        Wnd(DlgLogin* owner, const std::wstring& title)
            : VXDlgWndModal<VXWnd>(title, VXWndStyle::FramelessPopup, owner), m_owner(owner) {}
        SIZE getInitSize() override;
        void onDestroy() override;

    private:
        DlgLogin* m_owner;
    };

    Wnd& wnd() { return m_wnd; }
    DlgSubLogin& form() { return m_form; }
    VXButtonView& proxyButton() { return m_proxy; }
    VXButtonView& speedTestButton() { return m_speedTest; }
    std::shared_ptr<AccountLogin> loginAccount() const { return m_account; }
    CmsApi& cms() { return m_cms; }

    void startLogin(const TradeServerInfoPtr& server) override;
    void relogin();
    void handleLoginError(int code, const std::wstring& text);
    // The certificate dialogs for a login code (UI thread): logs in again
    // when they end with 2, else gives the form back.
    void runCertChain(int code);

    // ILoginNotify, from any thread.
    void onLogined() override;
    void onLoginDone() override;
    void onLoginError(int code, const std::wstring& text) override;
    void onLoginStatus(const std::wstring& text) override;

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    // A press on the background moves the window (it has no title bar).
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

private:
    DlgLogin();
    // Work for the UI thread while the window lives.
    void postToUI(std::function<void(DlgLogin&)> work);
    // Stops listening to the login account and ends its connection.
    void teardownAccount();
    void resetForm();
    int runPinDialog(DlgSetPinBase& dlg, std::wstring& pin);

    std::shared_ptr<VXBitmap> m_background;
    DlgSubLogin m_form{this};
    VXButtonText<VXButtonTextView> m_register{nullptr, this};
    VXButtonText<VXButtonTextView> m_speedTest{nullptr, this};
    ButtonImageMultiState m_proxy{nullptr, this};
    ButtonClose m_close{nullptr, this};
    std::shared_ptr<AccountLogin> m_account;
    // The account-service client; no API object is attached in the program.
    CmsApi m_cms;
    // What the completion needs of the form, taken when the login starts.
    std::wstring m_userId;
    std::string m_password;
    bool m_remember = true;
    bool m_pinSame = false;
    Wnd m_wnd;
};
