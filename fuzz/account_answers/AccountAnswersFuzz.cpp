// The texts and dates an account reads out of the trader library's records:
// the login answer's trading day, the settlement confirmation's date, the
// broker's error message (GBK, possibly without its end) and an instrument
// status report. The input is the three records one after the other, each
// arbitrary bytes (char arrays without their end, any status code).
// Promises checked: a date is 0 or a yyyymmdd of a possible day; an error
// text has at most one character per byte of its field; a status report's
// texts stay within their arrays and every status code has a name.

#include <cstdint>
#include <cstring>
#include <string>

#include "Trade/VXTrade/Account/AccountTexts.h"
#include "Trade/VXTrade/TradeBase.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;
using vxfuzz::take;

namespace {

void checkDay(int32_t day) {
    if (day == 0) return;
    require(day >= 19000101 && day <= 99991231, "a date is a yyyymmdd number");
    require(day / 100 % 100 >= 1 && day / 100 % 100 <= 12 && day % 100 >= 1 && day % 100 <= 31,
            "a date has a possible month and day");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto login = take<CTP_677::CThostFtdcRspUserLoginField>(data, size);
    checkDay(TradeBase::parseDay(login.TradingDay));
    const auto confirm = take<CTP_677::CThostFtdcSettlementInfoConfirmField>(data, size);
    checkDay(TradeBase::parseDay(confirm.ConfirmDate));
    const auto info = take<CThostFtdcRspInfoField>(data, size);
    require(account_texts::errorText(info).size() <= sizeof info.ErrorMsg, "one character at most per byte");
    const auto status = take<CTP_677::CThostFtdcInstrumentStatusField>(data, size);
    const TradeStatusReport report = toStatusReport(status);
    require(report.instrumentId.size() <= sizeof status.InstrumentID, "the instrument stays within its array");
    require(report.enterTime.size() <= sizeof status.EnterTime, "the time stays within its array");
    require(account_texts::statusName(status.InstrumentStatus)[0] != 0, "every status has a name");
    require(account_texts::reasonName(status.EnterReason)[0] != 0, "every reason has a name");
    return 0;
}
