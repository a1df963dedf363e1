// Operations on every account at once: start and stop of the logins, the
// exit, the reconnect after a resume from sleep, and the strategy orders
// restored at start-up. Each copies the accounts under the manager's shared
// lock and works on the copy in ascending id (the login account first).

#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"

namespace {

constexpr uint32_t kLogTypeStartUpRun = 3342;  // "用户：起始页运行策略"

}  // namespace

std::vector<AccountRef> AccountMgr::copyAccs() const {
    std::shared_lock lock(m_lock);
    return std::vector<AccountRef>(m_accs.begin(), m_accs.end());
}

void AccountMgr::login() {
    for (const AccountRef& account : copyAccs())
        if (VX_ASSERT(account)) account->login();
}

void AccountMgr::stop() {
    for (const AccountRef& account : copyAccs())
        if (VX_ASSERT(account)) account->stop();
}

void AccountMgr::exit() {
    for (const AccountRef& account : copyAccs())
        if (VX_ASSERT(account)) account->onExit();
    stop();
}

void AccountMgr::reconnectAll() {
    for (const AccountRef& account : copyAccs())
        if (VX_ASSERT(account)) account->reconnectLater();
}

void AccountMgr::startStrategyOrders() {
    for (const AccountRef& account : copyAccs()) {
        if (!VX_ASSERT(account)) continue;
        // Copied under the order-list lock, resumed outside it: a resume takes
        // the root's lock, which comes before the order lists.
        for (const std::shared_ptr<RootSmartOrderBase>& root : account->getUnfinishedStrategyOrders()) {
            auto* accRoot = dynamic_cast<RootSmartOrderT<AccSmartOrderBase>*>(root.get());
            if (VX_ASSERT(accRoot)) accRoot->resume(kLogTypeStartUpRun);
        }
    }
}

std::vector<std::shared_ptr<RootSmartOrderBase>> AccountMgr::getUnfinishedStrategyOrders() const {
    std::vector<std::shared_ptr<RootSmartOrderBase>> out;
    std::shared_lock lock(m_lock);
    for (const AccountRef& account : m_accs) {
        if (!VX_ASSERT(account)) continue;
        std::vector<std::shared_ptr<RootSmartOrderBase>> own = account->getUnfinishedStrategyOrders();
        out.insert(out.end(), own.begin(), own.end());
    }
    return out;
}

bool AccountMgr::hasUnfinishedStrategyOrders() const {
    std::shared_lock lock(m_lock);
    for (const AccountRef& account : m_accs) {
        if (!VX_ASSERT(account)) continue;
        if (!account->getUnfinishedStrategyOrders().empty()) return true;
    }
    return false;
}

void AccountMgr::clearStrategyOrders() {
    for (const AccountRef& account : copyAccs())
        if (VX_ASSERT(account)) account->clearStrategyOrders();
}
