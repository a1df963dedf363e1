// Exchange, product and instrument answers of the trade front, as arbitrary
// bytes (no NUL, broken GBK, odd product classes, codes of any length), built
// into a trade code catalogue the way the download does, then searched.

#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/trade_codes/TradeCodesFrames.h"

namespace {

// Copies at most one record's worth of bytes over a zeroed Rec, so an empty body gives an all-zero
// record, while a full one may leave char arrays without a terminator. Copying also means the
// input needs no alignment.
template <class Rec>
Rec take(const uint8_t* data, size_t size) {
    Rec rec{};
    std::memcpy(&rec, data, std::min(size, sizeof rec));
    return rec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace trade_codes_frames;
    TradeCodeInfos codes;
    TradeCodeTemps temps;
    size_t instruments = 0;
    size_t at = 0;
    // One or two trailing bytes cannot form a header and are ignored. Each pass advances by at
    // least 3, so the loop ends even on zero lengths.
    while (at + 3 <= size) {
        const uint8_t kind = data[at] % kKinds;
        // The announced length is cut to what remains: bytes 0x10 0x01 announce 272, but with 20
        // bytes left the body is 20. The loop condition keeps the subtraction from wrapping.
        const size_t length = std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        const uint8_t* body = data + at + 3;
        at += 3 + length;
        if (kind == kExchange) {
            codes.addExchange(take<CTP_677::CThostFtdcExchangeField>(body, length));
        } else if (kind == kProduct) {
            codes.varietys().addProduct(take<CTP_677::CThostFtdcProductField>(body, length));
        } else {
            auto rec = take<CTP_677::CThostFtdcInstrumentField>(body, length);
            TradeCodesReceiver::fixCombinationProduct(rec);
            vxfuzz::require(strnlen(rec.ProductID, sizeof rec.ProductID) <= sizeof rec.ProductID,
                            "the product code stays inside its field");
            // Skipped instruments are not counted either, which keeps the bound on codeCount()
            // below tight.
            if (rec.ProductClass != '5') {
                codes.addInstrument(temps, rec);
                ++instruments;
            }
        }
    }
    codes.sortExchanges();
    // Takes the temps filled by every addInstrument call, so it runs after the last answer.
    codes.onInstrumentFinished(temps);
    vxfuzz::require(codes.codeCount() <= instruments, "at most one code per instrument answer");
    for (size_t i = 0; i < codes.codeCount(); ++i) {
        CodeInfoPtr info = codes.getCodeInfo(i);
        vxfuzz::require(info != nullptr, "every code has its record");
        const TradeCodeKey* key = info->tradeCodeKey.asTradeCodeKey();
        // Only requires that some record is found, not that it is this one.
        vxfuzz::require(key && codes.getCodeInfoByCode(key->text()) != nullptr, "every code is found by its text");
        (void)codes.getExchangeInfoByCode(key->text());
    }
    CodeInfoPtr best;
    auto result = codes.filter(L"A1", best);
    // Searches on from the first result with a text that extends the first.
    codes.filterCodes(result, L"A12", best);
    for (const auto& v : codes.varietys().varieties()) (void)v->getItemCount();
    return 0;
}
