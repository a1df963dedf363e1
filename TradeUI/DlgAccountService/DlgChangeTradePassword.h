#pragma once
// "修改交易密码": changes the login password of one trading account at its
// broker. The dialog runs modally over its parent; once the broker took the
// change the account keeps the new password for its next logins (the
// binding stores it and has the account saved).
//
// The main frame holds one for the life of the frame; the login window makes
// a fresh one each time the trade front refuses a login for a password that
// must change.

#include <memory>

#include "TradeUI/DlgAccountService/DlgChangePasswordBase.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/VXWndUIBase.h"

class AccountBase;

class DlgChangeTradePassword {
public:
    static constexpr const wchar_t* kTitle = L"修改交易密码";

    // The body of the dialog and its modal window in one object.
    class DlgChangeTradePasswordPri
        : public VXWndUIBase<DlgChangePasswordBase, DlgChangePasswordWndT<VXDlgWndModal<VXWnd>>> {
    public:
        DlgChangeTradePasswordPri();

    protected:
        bool queueRequest(AccountBase& account, const char* oldPassword, const char* newPassword,
                          Answer answer) override;
        void closeDialog(int result) override;

    public:
        VXWnd& dialogWnd() override { return wnd(); }
    };

    DlgChangeTradePassword();

    // Opens the dialog for the account (none: the checks refuse the
    // submission) centred on `parent`, and returns when it has closed.
    void show(const std::shared_ptr<AccountBase>& account, VXWnd* parent);

    DlgChangeTradePasswordPri& body() { return *m_pri; }

private:
    std::shared_ptr<DlgChangeTradePasswordPri> m_pri;
};
