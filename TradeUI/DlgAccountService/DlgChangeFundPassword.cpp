/*
 * Changes the funds password through the shared password dialog: this part supplies the title, the
 * request to queue and the way to close, while the base checks the input and handles the answer.
 */
#include "TradeUI/DlgAccountService/DlgChangeFundPassword.h"

#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/TradeAccountRequests.h"

DlgChangeFundPassword::DlgChangeFundPasswordPri::DlgChangeFundPasswordPri() { wnd().setTitle(kTitle); }

bool DlgChangeFundPassword::DlgChangeFundPasswordPri::queueRequest(AccountBase& account, const char* oldPassword,
                                                                   const char* newPassword, Answer answer) {
    // The password pointers hold only during this call, as submit() wipes both strings right after
    // it. The callback passes on just the error info and the time-out flag.
    return account.addRequest<ReqTradingAccountPasswordUpdateRequest>(
        oldPassword, newPassword,
        [answer = std::move(answer)](CTP_677::CThostFtdcTradingAccountPasswordUpdateField*,
                                     CThostFtdcRspInfoField* info, bool timedOut) { answer(info, timedOut); });
}

void DlgChangeFundPassword::DlgChangeFundPasswordPri::closeDialog(int) {
    // Not modal: the window goes when its close message is handled.
    wnd().postClose();
}

DlgChangeFundPassword::DlgChangeFundPassword() : m_pri(std::make_shared<DlgChangeFundPasswordPri>()) {}

void DlgChangeFundPassword::show(const std::shared_ptr<AccountBase>& account, VXWnd* parent) {
    m_pri->wnd().show(parent, RECT{}, 0);
    // Without a window there is nothing to fill in, so no account is taken.
    if (!m_pri->wnd().getHWND()) return;
    m_pri->open(account);
}
