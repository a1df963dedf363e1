#pragma once
// The certificate notices of the login window: one message, an action button
// and "关闭". DlgCertExpired extends the certificate (2 when that worked, 4
// after the SDK's error box); the wrong-PIN and PIN-locked notices end with 2
// so that the login window opens the PIN reset. "关闭" ends each with 4.

#include <memory>
#include <string>

#include "Halvane/Login/DlgModalBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXLabelView.h"

class AccountLogin;

class DlgCertTipBase : public DlgModalBase {
public:
    DlgCertTipBase(VXWnd* owner, std::shared_ptr<AccountLogin> account, const wchar_t* message,
                   const wchar_t* action);

    // The action button's work: the dialog's result.
    virtual int onAction() = 0;

    const std::wstring& message() const { return m_message.getText(); }
    VXButtonView& actionButton() { return m_action; }
    VXButtonView& closeButton() { return m_close; }

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;

protected:
    std::shared_ptr<AccountLogin> m_account;  // dropped when the dialog ends

private:
    VXLabelText<DT_CENTER | DT_VCENTER | DT_SINGLELINE> m_message;
    VXButtonText<ButtonBorderRadiusView> m_action{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_close{nullptr, this};
};

class DlgCertExpired : public DlgCertTipBase {
public:
    DlgCertExpired(VXWnd* owner, std::shared_ptr<AccountLogin> account)
        : DlgCertTipBase(owner, std::move(account), L"证书已到期，是否确定要延期。", L"确定延期") {}
    int onAction() override;
};

class DlgResetPinTip : public DlgCertTipBase {
public:
    DlgResetPinTip(VXWnd* owner, std::shared_ptr<AccountLogin> account)
        : DlgCertTipBase(owner, std::move(account), L"PIN码输入错误，请确认后输入！", L"PIN码重置") {}
    int onAction() override { return DlgResult::Yes; }
};

class DlgLockedPinTip : public DlgCertTipBase {
public:
    DlgLockedPinTip(VXWnd* owner, std::shared_ptr<AccountLogin> account)
        : DlgCertTipBase(owner, std::move(account), L"PIN码输入错误已达上限10次，请重置PIN码！", L"重置PIN码") {}
    int onAction() override { return DlgResult::Yes; }
};
