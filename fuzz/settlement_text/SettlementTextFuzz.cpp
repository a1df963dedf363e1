// A settlement statement as the broker's bytes: decoded from its code page and
// searched for its date, it yields either no date or a real calendar date of
// at most eight digits, whatever the bytes.

#include <chrono>
#include <string_view>

#include "Include/VXFunctions.h"
#include "TradeUI/DlgAccountService/SettlementQuery.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = from_gbk(bytes);
    vxfuzz::require(text.size() <= bytes.size(), "one byte at least per character");
    const int32_t date = settlement::statementDate(text);
    if (date == 0) return 0;
    vxfuzz::require(date >= 10000101 && date <= 99991231, "eight digits");
    const std::chrono::year_month_day ymd{std::chrono::year(date / 10000), std::chrono::month(date / 100 % 100),
                                          std::chrono::day(date % 100)};
    vxfuzz::require(ymd.ok(), "a calendar date");
    return 0;
}
