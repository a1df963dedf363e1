// The saved smart-order trees an account reads back from "local.db": an
// account root with its parameters "e", its recorder ("d", "aor0", "n"), its
// root part ("a", "rob0"), its stop parameters ("ao0") and its final order
// ("fo1", "fo2", "tiv0") under "pso0", or a month roll's container with its
// opened-orders map ("tst0"), parsed by the program's JSON reader and rebuilt
// by the factory.

#include <mutex>

#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JDoc doc(text.data(), text.size());
    if (!doc.isValid()) return 0;
    const JValue root = doc.root();
    InsertOrderInfo info;
    info.load(root);
    if (std::shared_ptr<RootSmartOrderBase> rebuilt = loadOrder(root)) {
        JDocMut out;
        out.create();
        std::unique_lock lock(rebuilt->rootLock());
        rebuilt->save(out);
        (void)rebuilt->getOrder()->getFrozenVolume_rs();
        rebuilt->getOrder()->release();
    }
    return 0;
}
