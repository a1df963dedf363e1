#pragma once
// The setting of the quote-connection fuzz targets: the simulated server's
// templates loaded, and three instruments of market 1 in the catalogue, so
// pushed and replied quotes reach the facade.

#include <memory>
#include <mutex>
#include <string>

#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "fuzz/support/FuzzSupport.h"
#include "tools/sim/quote/SimEncoder.h"

namespace vxfuzz {

inline void setUpQuoteCatalogue() {
    writeTempFile("vxtransclnt.xml", reinterpret_cast<const uint8_t*>(vxsim::kQuoteTemplates),
                  std::char_traits<char>::length(vxsim::kQuoteTemplates));
    VexoProtocolParsers::getInstance().load(true, tempFolder(), tempFolder());
    CodeInfos& infos = CodeInfos::getInstance();
    for (const char* code : {"rb2505", "hc2505", "i2505"}) {
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos.getTradeCodeKey(code);
        record->vxCodeKey = infos.getVXCodeKey(1, code);
        record->priceRate = 100;
        record->name = L"测试";
        std::unique_lock lock(infos.keyLock());
        infos.addCodeInfoUnsafe(record);
    }
}

}  // namespace vxfuzz
