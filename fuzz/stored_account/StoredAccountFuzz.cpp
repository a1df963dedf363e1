// The stored forms the account layer reads back: an account ({"r", "b",
// "acc2", "acc4", "pwd", "tb0"}), the selection key ({"agk0", "agk2"}), the
// account key ({"r"}), a stop-profit/loss watcher's position ({"a", "pok"})
// and a spread detail position's legs ({"ad0", "ab1"}),
// parsed by the program's JSON reader and read by the same constructors.

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Position/ArbDPosInfo.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "VXUtility/Json/Json.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JDoc doc(text.data(), text.size());
    if (!doc.isValid()) return 0;
    const JValue root = doc.root();
    (void)SelAccGroupKey(root);
    (void)AccKey(root);
    (void)StopProfitLoss::fromStored(AccKey(1), root);
    (void)ArbDPosInfo(root).getID();
    auto acc = std::make_shared<Account>(0);
    acc->load(root);
    (void)acc->getShowName();
    return 0;
}
