#pragma once
// The login form on the right half of the login window: trade server, user
// id with the saved logins, password with the on-screen keyboard, the
// certificate PIN for servers that log in with an SM certificate, a
// four-digit captcha, "保存账号", the login button and a status line. It
// checks the input, disables itself and hands the login to its window. UI
// thread only; setStatus is reached from other threads through the window,
// which posts it here.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Halvane/Configure/SaveAccInfo.h"
#include "Halvane/Configure/TradeServerInfo/TradeServerInfo.h"
#include "Halvane/Controls/ButtonLogin.h"
#include "Halvane/Controls/CheckSwitch.h"
#include "Halvane/Controls/PasswordKeyboard.h"
#include "Halvane/Login/EditTab.h"
#include "Halvane/Login/IconFrame.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/VXCaptcha.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/List/VXComboBox.h"

class DlgSubLogin : public VXUIBase, public VXButtonView::INotify, public IEditTabOwner {
public:
    static constexpr int kMinPinChars = 6;
    static constexpr const wchar_t* kNoUser = L"请输入用户名";
    static constexpr const wchar_t* kNoPassword = L"请输入密码";
    static constexpr const wchar_t* kShortPin = L"PIN码不能少于 {} 位";
    static constexpr const wchar_t* kNoCaptcha = L"请输入验证码";
    static constexpr const wchar_t* kWrongCaptcha = L"验证码错误";

    // The login window's side.
    class ILoginStarter {
    public:
        virtual void startLogin(const TradeServerInfoPtr& server) = 0;

    protected:
        ~ILoginStarter() = default;
    };

    // The trade servers, listed by name.
    class CmbServers : public VXComboBox {
    public:
        explicit CmbServers(DlgSubLogin* form) : m_form(form) {}
        void setSelRow(int32_t row) override;

    private:
        DlgSubLogin* m_form;
    };
    // The drop-down of the saved logins' user ids beside the user edit.
    class CmbSaveAccInfos : public VXComboBox {
    public:
        explicit CmbSaveAccInfos(DlgSubLogin* form) : m_form(form) {}
        void setSelRow(int32_t row) override;

    private:
        DlgSubLogin* m_form;
    };

    using UserEdit = EditTab<VXEdit, 0>;
    using PasswordEdit = EditTab<PasswordKeyboardEdit, 1>;
    using PinEdit = EditTab<VXEditPassword, 2>;
    using CaptchaEdit = EditTab<VXEdit, 3>;

    explicit DlgSubLogin(ILoginStarter* starter);

    // ---- the login window ----
    void login();
    // Selects the server (one not listed selects the first; null changes nothing).
    void selectServer(const TradeServerInfoPtr& server);
    void onServerSelectChanged();
    void onUserSelectChanged(const SaveAccInfoPtr& account);
    void setStatus(const std::wstring& text);
    void enableInput();
    void refreshCaptcha();

    std::wstring getUserId() { return m_user.getText(); }
    std::wstring getPassword() { return m_password.getText(); }
    std::wstring getPin() { return m_pin.getText(); }
    int32_t getServerIndex() { return m_servers.getSelRow(); }
    bool isRememberLogin() const { return m_save.isChecked(); }
    bool isPinSameAsPassword() const { return m_pinSame.isChecked(); }
    const std::wstring& getStatus() const { return m_status.getText(); }
    bool isLoginEnabled() const { return !m_loginButton.isDisabled(); }

    // Views, for the window's tests and the keyboard.
    UserEdit& userEdit() { return m_user; }
    PasswordEdit& passwordEdit() { return m_password; }
    PinEdit& pinEdit() { return m_pin; }
    CaptchaEdit& captchaEdit() { return m_captcha; }
    VXCaptcha& captcha() { return m_captchaView; }
    CheckSwitch& pinSameCheck() { return m_pinSame; }
    CheckSwitch& saveCheck() { return m_save; }
    ButtonLogin& loginButton() { return m_loginButton; }
    CmbServers& serverCombo() { return m_servers; }
    bool isPinRowShown() const { return !m_pinLabel.isHidden(); }

    void onButtonClicked(VXButtonView* button) override;
    void onEditEnter(int place) override;
    void onSize() override;
    void onWndCreated() override;

    // Reads a captcha text as a decimal integer: its leading digits, 0 without.
    static uint32_t captchaValue(const std::wstring& text);

private:
    void layoutRows();
    void setInputEnabled(bool enabled);
    // Enter or a click while a field before the captcha has the focus moves it on.
    bool moveFocusOn();
    void showError(const std::wstring& text, VXUIBase* focus);
    bool isSmServer(const TradeServerInfoPtr& server);
    void openKeyboard();

    ILoginStarter* m_starter;  // the login window; outlives the form
    VXLabelConstT<L"登录", DT_CENTER | DT_VCENTER | DT_SINGLELINE> m_title;
    CmbServers m_servers{this};
    IconFrame m_userFrame{L"LoginUser.png", true};
    UserEdit m_user{this, nullptr};
    CmbSaveAccInfos m_savedUsers{this};
    IconFrame m_passwordFrame{L"LoginPassword.png", true};
    PasswordEdit m_password{this, nullptr};
    ButtonIcon m_keyboardButton{nullptr, this};
    VXLabelConstT<L"PIN", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_pinLabel;
    PinEdit m_pin{this, nullptr};
    CheckSwitch m_pinSame{nullptr, this};
    VXLabelConstT<L"PIN码同密码", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_pinSameLabel;
    IconFrame m_captchaFrame{L"LoginCAPTCHA.png", false};
    CaptchaEdit m_captcha{this, nullptr};
    VXCaptcha m_captchaView;
    CheckSwitch m_save{nullptr, this};
    VXLabelConstT<L"保存账号", DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_saveLabel;
    ButtonLogin m_loginButton{nullptr, this};
    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_status;

    // Whether a server logs in with an SM certificate, asked of its library once.
    std::map<const TradeServerInfo*, bool> m_smServers;
};
