// The message hub's step for an account that lost or ended its trade
// connection. It lives with the accounts, not with the hub: it reads the
// account and tells the trade status table, both of which sit above the hub.

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"

void CompanyMsgCenter::onTradeAccLogouted(AccountBase& account) {
    // A disabled account was stopped on purpose: no error for the user.
    if (account.isDisabled())
        Logs::getInstance().addLogText(kLogTradeAccount, account.getShowName(), AccountBase::kDisconnectedText);
    else
        Logs::getInstance().addErrorText(kLogTradeAccount, account.getShowName(), AccountBase::kDisconnectedText);
    if (account.weak_from_this().expired()) VX_ASSERT_FAIL();
    CTPTradeStatusesGlobal::getInstance().onTradeAccLogouted(&account);
    account.postEvent(kMsgAccLoggedOut);
}
