// The saved group orders a group reads back from "local.db": the group root
// with its parameters "e", its group id, flag and total ("g0", "go0", "go3"),
// its root part ("a", "rob0") and its member sub-orders "go1", each an account
// node with its recorder, its ratio "gao0" and its final order under "pso0",
// parsed by the program's JSON
// reader and rebuilt under a group.

#include <mutex>

#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto group = std::make_shared<AccGroup>(5, L"组", true);
    std::string text(reinterpret_cast<const char*>(data), size);
    JDoc doc(text.data(), text.size());
    if (!doc.isValid()) return 0;
    if (GroupSmartOrderRef rebuilt = __MakeOrderRef(group, doc.root())) {
        JDocMut out;
        out.create();
        std::unique_lock lock(rebuilt->rootLock());
        rebuilt->save(out);
        (void)rebuilt->hasFinalOrder();
        (void)rebuilt->getAccOrderCount();
        (void)rebuilt->getAccOrderIndexInfoByIndex(1);
        rebuilt->release();
    }
    return 0;
}
