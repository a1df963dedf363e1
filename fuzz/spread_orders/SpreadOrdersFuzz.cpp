// The saved spread orders the spread registry reads back from "local.db"
// (rows of account 0): the spread root with its parameters "e", its root part
// ("a", "rob0"), its legs "aso4", detail ids "aso1", split rule "aso3", the
// priority leg "31" and its part under "pso0" (or its split container with a
// part in each piece) with the leg nodes ("alo0") and their chains, parsed by
// the program's JSON reader, rebuilt, written again and released.

#include <mutex>

#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JDoc doc(text.data(), text.size());
    if (!doc.isValid()) return 0;
    if (const ArbSmartOrderRef rebuilt = newArbSmartOrder(doc.root())) {
        JDocMut out;
        out.create();
        std::unique_lock lock(rebuilt->rootLock());
        rebuilt->save_rr(out);
        (void)rebuilt->getArbTradedVolume();
        (void)rebuilt->getFrozenVolume_rs();
        ItemTextColor cell;
        for (int field : {113, 348, 8024, 8028, 8029, 8030, 8057}) (void)rebuilt->getText(field, cell);
        rebuilt->release();
    }
    return 0;
}
