// An account's part of the program's exit: its strategy roots wind up as the
// trade settings "t5" and "t6" say. Only strategy roots: the other roots are
// saved as they are and resume with their final orders at the next start.
//
// The list is copied under the order-list lock and walked outside it; each
// root changes under its own lock (root lock before order lists, as reports
// take them).

#include <mutex>
#include <shared_mutex>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/LogTypes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"

namespace {

using AccRoot = RootSmartOrderT<AccSmartOrderBase>;

// Stopped, then every position it opened turned into closing orders; a
// completed root is left as it is.
void stopAndCloseAll(RootSmartOrderBase& root, bool closeFlag) {
    {
        std::unique_lock lock(root.rootLock());
        // Checked first only to spare the refusal's record at every exit.
        if (root.getRootAction() == RootSmartOrderBase::kCompleted) return;
        if (!root.setRootAction_rw(RootSmartOrderBase::kStopped)) return;
        root.getOrder()->closeAll_rw(closeFlag, kLogTradeAccExit);
    }
    root.saveLater();
}

}  // namespace

void AccountBase::onExit() {
    bool t5 = false;
    bool t6 = false;
    {
        Configs& configs = Configs::getInstance();
        std::shared_lock lock(configs.tradeLock());
        t5 = configs.getTradeBoolUnsafe("t5", false);
        t6 = configs.getTradeBoolUnsafe("t6", false);
    }
    for (const std::shared_ptr<RootSmartOrderBase>& root : copyStrategyOrders()) {
        if (!VX_ASSERT(root)) continue;
        if (t6) {
            stopAndCloseAll(*root, t5);
            continue;
        }
        // A finished root stays as it is; only a running one can pause.
        const uint8_t action = root->getRootAction();
        if (action == RootSmartOrderBase::kCompleted || action == RootSmartOrderBase::kStopped) continue;
        auto* accRoot = dynamic_cast<AccRoot*>(root.get());
        if (!VX_ASSERT(accRoot)) continue;
        if (t5) accRoot->stop();
        else if (action == RootSmartOrderBase::kRunning) accRoot->pause();  // offered again at the next start
    }
}
