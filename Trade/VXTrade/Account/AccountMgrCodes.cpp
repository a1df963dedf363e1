// What a finished code-table download means to the accounts: with the trade
// front's instrument list of the day in, positions that only waited for it
// are generated.

#include <mutex>
#include <shared_mutex>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/VXQuotation.h"

void AccountMgr::onCodesUpdated(bool fromQuoteServer) {
    QuoteDataMgr::getInstance().onCodesUpdated();
    if (fromQuoteServer) {
        // Names the watched instruments resolve to may have changed: every
        // watch is registered again, the market-data client made sure of.
        VXQuotation& facade = VXQuotation::getInstance();
        std::unique_lock lock(facade.regLock());
        VXQuotaCTP::getInstance();
        facade.reRegAllQuotesUnsafe();
    }
    for (const AccountRef& account : copyAccs()) {
        if (!account) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (fromQuoteServer) continue;
        LocalPositionSuit& suit = account->positionSuit();
        std::lock_guard lock(suit.mutex());
        suit.doGenerateUnsafe();
    }
    Logs::getInstance().addLogText(fromQuoteServer ? kLogQuoteCodes : kLogTradeCodes, {},
                                   L"下载完成");
    CompanyMsgCenter::getInstance()._post(kMsgLogRecord);
}
