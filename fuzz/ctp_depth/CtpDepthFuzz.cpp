// The conversion of a CTP depth-market-data record, as the market-data
// library hands it over, into a quote snapshot: arbitrary record bytes (char
// arrays without their end, NaN, huge or negative numbers). The first record
// is adjusted alone, a second one (when the input holds it) against the first,
// as the store does for consecutive records. Promises checked: texts are read
// within their arrays; the update time is a clock time or "unusable"; the
// snapshot keeps its source; a snapshot is dated at a real instant.

#include <cstdint>
#include <cstring>
#include <memory>

#include "VXQuotation/CTP/ThostFtdcMdApi.h"
#include "VXQuotation/QuoteData.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {

using Depth = CTP_677::CThostFtdcDepthMarketDataField;

std::shared_ptr<QuoteData> convert(const uint8_t* data, size_t size) {
    Depth rec;
    std::memset(&rec, 0, sizeof rec);
    std::memcpy(&rec, data, std::min(size, sizeof rec));
    auto quote = std::make_shared<QuoteData>(QS_CTP_MD, rec);
    require(quote->quoteSource == QS_CTP_MD, "the snapshot keeps its source");
    require(quote->updateTime == -1 || (quote->updateTime >= 0 && quote->updateTime <= 235960),
            "the update time is a clock time or unusable");
    require(quote->tradingDay >= 0 && quote->actionDay >= 0, "days are read as non-negative numbers");
    return quote;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<QuoteData> first = convert(data, size);
    first->adjust(nullptr);
    require(first->updateTicks != 0, "an adjusted snapshot is dated");
    if (size > sizeof(Depth)) {
        std::shared_ptr<QuoteData> second = convert(data + sizeof(Depth), size - sizeof(Depth));
        second->adjust(first.get());
    }
    return 0;
}
