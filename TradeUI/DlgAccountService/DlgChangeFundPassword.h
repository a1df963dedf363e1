#pragma once
// "修改资金密码": changes the funds password of one trading account at its
// broker. An ordinary window over the main window (not modal); nothing is
// kept locally after a change. One instance lives with the main frame.

#include <memory>

#include "TradeUI/DlgAccountService/DlgChangePasswordBase.h"
#include "VXCtrl/VXWndUIBase.h"

class AccountBase;

class DlgChangeFundPassword {
public:
    static constexpr const wchar_t* kTitle = L"修改资金密码";

    class DlgChangeFundPasswordPri : public VXWndUIBase<DlgChangePasswordBase, DlgChangePasswordWndT<VXWnd>> {
    public:
        DlgChangeFundPasswordPri();

    protected:
        bool queueRequest(AccountBase& account, const char* oldPassword, const char* newPassword,
                          Answer answer) override;
        void closeDialog(int result) override;

    public:
        VXWnd& dialogWnd() override { return wnd(); }
    };

    DlgChangeFundPassword();

    // Opens the dialog for the account centred on `parent` (the main window)
    // and returns at once.
    void show(const std::shared_ptr<AccountBase>& account, VXWnd* parent);

    DlgChangeFundPasswordPri& body() { return *m_pri; }

private:
    std::shared_ptr<DlgChangeFundPasswordPri> m_pri;
};
