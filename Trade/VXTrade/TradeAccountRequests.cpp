/*
 * Fills the password-change records from the texts held by the request, and hands the token answer
 * to its caller.
 */
#include "Trade/VXTrade/TradeAccountRequests.h"

void ReqUserPasswordUpdateRequest::complete(Record& rec) {
    trade_request::copyText(rec.OldPassword, m_old.c_str());
    trade_request::copyText(rec.NewPassword, m_new.c_str());
}

void ReqTradingAccountPasswordUpdateRequest::complete(Record& rec) {
    trade_request::copyText(rec.OldPassword, m_old.c_str());
    trade_request::copyText(rec.NewPassword, m_new.c_str());
    // The funds password change also names a currency, which the login one does not.
    trade_request::copyText(rec.CurrencyID, "CNY");
}

void ReqQueryCFMMCTradingAccountTokenRequest::onRspData(void* record, CThostFtdcRspInfoField* info, bool isLast) {
    (void)isLast;
    if (!m_callback) return;
    // Errors come by the query's own answer, whose record is the query echoed.
    const bool error = info && info->ErrorID != 0;
    // An info record with ErrorID 0 still counts as success.
    m_callback(error ? nullptr : static_cast<CTP_677::CThostFtdcCFMMCTradingAccountTokenField*>(record), false);
}
