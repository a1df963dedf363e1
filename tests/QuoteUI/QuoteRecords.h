#pragma once
// Quote-side instrument records as a catalogue update leaves them (both keys
// resolve to the record), for the quote views' tests and benchmarks.

#include <memory>
#include <mutex>
#include <string>

#include "VXQuotation/CodeInfos.h"

// A record of the market that both the quote server and the trading front
// list (so it has trends), at price rate 100, with its name and variety; its
// quote key.
inline CodeKey addQuoteRecord(int32_t market, const std::string& code, const std::wstring& name,
                              const CodeKey& variety = {}) {
    CodeInfos& infos = CodeInfos::getInstance();
    auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
    record->tradeCodeKey = infos.getTradeCodeKey(code);
    record->vxCodeKey = infos.getVXCodeKey(market, code);
    record->priceRate = 100;
    record->sources |= CIS_TRADE;
    record->setName(name);
    record->setBRCode(code);
    record->varietyKey = variety;
    std::unique_lock lock(infos.keyLock());
    infos.addCodeInfoUnsafe(record);
    infos.linkCodeInfoUnsafe(record->vxCodeKey, record);
    infos.linkCodeInfoUnsafe(record->tradeCodeKey, record);
    return record->vxCodeKey;
}
