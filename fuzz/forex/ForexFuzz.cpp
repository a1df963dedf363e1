// "forex.ini" as the quote server hands it out: the risk-free rate, read by the
// loader the program uses. Whatever the file holds, the rate is a number.

#include <cmath>

#include "VXQuotation/ForexHoliday.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vxfuzz::writeTempFile(ForexHoliday::kForexFile, data, size);
    ForexHoliday& fh = ForexHoliday::getInstance();
    fh.loadForexFile(path);
    vxfuzz::require(!std::isnan(fh.getRiskFreeRate()), "the risk-free rate is a number");
    return 0;
}
