// "HolidayX.ini" as the quote server hands it out: read and installed by the
// loader the program uses, then asked about dates around every year it names.

#include "VXQuotation/ForexHoliday.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::writeTempFile(ForexHoliday::kHolidayFile, data, size);
    ForexHoliday& fh = ForexHoliday::getInstance();
    if (!fh.loadHoliday(vxfuzz::tempFolder(), ForexHoliday::kHolidayFile).empty()) return 0;
    const auto tables = fh.getHolidays();
    vxfuzz::require(tables != nullptr, "a load that reports success installs tables");
    for (const auto& market : tables->getMarkets()) {
        for (const auto& calendar : market->getCalendars()) {
            const uint32_t year = calendar->getYear();
            for (uint32_t md : {101u, 229u, 1001u, 1231u}) (void)market->isHoliday(year * 10000 + md);
            for (uint32_t day : calendar->getDates()) (void)market->isHoliday(day);
        }
    }
    return 0;
}
