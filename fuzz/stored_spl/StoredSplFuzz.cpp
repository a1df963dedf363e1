// A stop-profit/loss watcher's row as the store hands it back ({"r", "a",
// "pok", "spl0", "spl1", "rp0"}): read by the watcher's own reader, then
// written again, read again and described; a form it writes must read back
// to the same entries and settings.

#include <string>

#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

std::string written(const StopProfitLoss& spl) {
    JDocMut doc;
    doc.create();
    spl.save(doc);
    return JsonText(doc).text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JDoc doc(text.data(), text.size());
    if (!doc.isValid()) return 0;
    const auto spl = StopProfitLoss::fromStored(AccKey(1), doc.root());
    if (!spl) return 0;
    for (const StopProfitLossInfoRef& e : spl->getEntries()) (void)e->getDescribe(*spl);
    (void)spl->getValue(StopProfitLoss::kFieldStopProfit);
    (void)spl->getValue(StopProfitLoss::kFieldStopLoss);

    std::string first = written(*spl);
    JDoc again(first.data(), first.size());
    const auto back = StopProfitLoss::fromStored(AccKey(1), again.root());
    vxfuzz::require(back != nullptr, "a written watcher reads back");
    vxfuzz::require(written(*back) == first, "a written watcher reads back the same");
    return 0;
}
