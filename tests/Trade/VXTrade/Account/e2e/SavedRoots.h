#pragma once
// A root's saved row and its rebuild as a restarted process makes it, for
// tests that lose their trees inside the test process instead of killing a
// child: the broker's orders stay, the account's trees go.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "VXUtility/Json/Json.h"

namespace vxtest {

// The row the store would write for `root`, read under its lock.
inline std::string savedRow(AccSmartOrder& root) {
    std::shared_lock lock(root.rootLock());
    JDocMut d;
    d.create();
    root.save(d);
    return JsonText(d).text();
}

// Every tree of `a` lost as a killed process loses them: the kept roots
// released, the account's lists and final-order tables emptied.
inline void loseTrees(AccountBase& a, std::vector<std::shared_ptr<AccSmartOrder>>& kept) {
    for (auto& r : kept) {
        std::unique_lock lock(r->rootLock());
        if (!r->isReleased()) r->release();
    }
    kept.clear();
    a.clearOrders();
}

// `row` rebuilt, filed with `a` and caught up as the start-up load does;
// null when it does not rebuild.
inline std::shared_ptr<AccSmartOrder> reloadRow(AccountBase& a, const std::string& row) {
    JDoc doc(row.data(), row.size());
    const std::shared_ptr<RootSmartOrderBase> part = ::loadOrder(doc.root());
    if (!part) return nullptr;
    a.addOrder(part);
    a.catchUpRestored();
    return std::static_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this());
}

}  // namespace vxtest
