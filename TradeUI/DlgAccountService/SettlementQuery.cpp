/*
 * Requests one account's settlement statement, carries the answer from the request's callback to
 * the UI thread, and reads the statement's date out of its text.
 */
#include "TradeUI/DlgAccountService/SettlementQuery.h"

#include <chrono>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "VXCtrl/VXApp.h"

namespace settlement {

std::string tradingDayText(int32_t value) { return value == 0 ? std::string() : std::to_string(value); }

int32_t statementDate(std::wstring_view statement) {
    const size_t at = statement.find(kDateLabel);
    if (at == std::wstring_view::npos) return 0;
    std::wstring_view rest = statement.substr(at + std::char_traits<wchar_t>::length(kDateLabel));
    size_t digits = 0;
    // Bounded: a longer run of digits must not overflow; its first eight are the date.
    while (digits < 8 && digits < rest.size() && rest[digits] >= L'0' && rest[digits] <= L'9') ++digits;
    if (digits == 0) return 0;
    int32_t n = 0;
    for (size_t i = 0; i < digits; ++i) n = n * 10 + (rest[i] - L'0');
    // A six-digit 200103 splits into year 20, month 1 and day 3, which is a real date, so it takes
    // the year test below to turn it into 0.
    const std::chrono::year_month_day ymd{std::chrono::year(n / 10000), std::chrono::month(n / 100 % 100),
                                          std::chrono::day(n % 100)};
    return ymd.ok() && n / 10000 >= 1000 ? n : 0;
}

bool query(AccountBase& account, const std::string& tradingDay, Done done) {
    auto callback = [done = std::move(done)](CTP_677::CThostFtdcSettlementInfoField*, const std::string& text,
                                             bool timedOut) {
        // Without an application object there is no UI queue to post to, so the answer is dropped
        // and done is not called.
        VXAppBase* app = VXAppBase::getApp();
        if (!app) return;
        // The task owns this wide string, so it does not depend on the callback's text reference.
        std::wstring wide = timedOut ? std::wstring() : from_gbk(text);
        app->uiThread().post([done, timedOut, wide = std::move(wide)]() mutable { done(timedOut, std::move(wide)); });
    };
    return account.addRequest<ReqQrySettlementInfoRequest>(tradingDay.c_str(), std::move(callback));
}

}  // namespace settlement
