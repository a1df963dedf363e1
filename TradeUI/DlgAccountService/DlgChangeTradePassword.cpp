/*
 * Supplies the request and the window for the shared password body: the change is queued on the
 * account, and the dialog runs modally over its parent. show() creates the window first, fills the
 * body second and enters the modal loop last.
 */
#include "TradeUI/DlgAccountService/DlgChangeTradePassword.h"

#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/TradeAccountRequests.h"

DlgChangeTradePassword::DlgChangeTradePasswordPri::DlgChangeTradePasswordPri() { wnd().setTitle(kTitle); }

bool DlgChangeTradePassword::DlgChangeTradePasswordPri::queueRequest(AccountBase& account, const char* oldPassword,
                                                                     const char* newPassword, Answer answer) {
    // The adapter drops the echoed update field and hands on the two things the shared answer
    // takes: the error record and the time-out flag.
    return account.addRequest<ReqUserPasswordUpdateRequest>(
        oldPassword, newPassword,
        [answer = std::move(answer)](CTP_677::CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField* info,
                                     bool timedOut) { answer(info, timedOut); });
}

void DlgChangeTradePassword::DlgChangeTradePasswordPri::closeDialog(int result) {
    if (wnd().getHWND()) wnd().closeWnd(result);
}

DlgChangeTradePassword::DlgChangeTradePassword() : m_pri(std::make_shared<DlgChangeTradePasswordPri>()) {}

void DlgChangeTradePassword::show(const std::shared_ptr<AccountBase>& account, VXWnd* parent) {
    std::shared_ptr<DlgChangeTradePasswordPri> pri = m_pri;  // alive through the modal run
    pri->wnd().show(parent, RECT{}, 0);
    if (!pri->wnd().getHWND()) return;
    pri->open(account);
    pri->wnd().doModal();
}
