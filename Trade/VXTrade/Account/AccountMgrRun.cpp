// Operations on every account at once: start and stop of the logins, the
// exit, the reconnect after a resume from sleep, and the roots restored at
// start-up that wait for the trader (strategy roots, and roots with rules). Each copies the accounts under the manager's shared
// lock and works on the copy in ascending id (the login account first).

#include <mutex>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/GroupOrders.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"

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

std::vector<std::shared_ptr<RootSmartOrderBase>> AccountMgr::rootsToResumeOf(const AccountBase& account) {
    std::vector<std::shared_ptr<RootSmartOrderBase>> out = account.getUnfinishedStrategyOrders();
    // A restored root with rules (a split's parts, a chase) comes back paused
    // and sends nothing until the trader resumes it; a plain order without
    // rules has nothing left to send and is not asked about.
    for (const std::shared_ptr<RootSmartOrderBase>& root : account.copyPlainOrders())
        if (root && waitsForResume(*root)) out.push_back(root);
    return out;
}

bool AccountMgr::waitsForResume(const RootSmartOrderBase& root) {
    if (root.isMainOrderReleased() || root.getOrder()->isEnd_s()) return false;
    return root.getRootAction() == RootSmartOrderBase::kPaused && !root.getRulePackage().getRules().empty();
}

void AccountMgr::resumeRoots() {
    // Copied under the lists' locks, resumed outside them: a resume takes the
    // root's lock, which comes before the order lists.
    for (const std::shared_ptr<RootSmartOrderBase>& root : getRootsToResume()) {
        if (auto* accRoot = dynamic_cast<RootSmartOrderT<AccSmartOrderBase>*>(root.get()))
            accRoot->resume(kLogUserStartPageRun);
        else if (auto* groupRoot = dynamic_cast<GroupSmartOrder*>(root.get()))
            groupRoot->resume(kLogUserStartPageRun);
        else
            VX_ASSERT_FAIL();
    }
}

void AccountMgr::stopRoot(RootSmartOrderBase& root) {
    if (auto* accRoot = dynamic_cast<RootSmartOrderT<AccSmartOrderBase>*>(&root)) accRoot->stop();
    else if (auto* groupRoot = dynamic_cast<GroupSmartOrder*>(&root)) groupRoot->stop();
    else VX_ASSERT_FAIL();
}

std::vector<std::shared_ptr<RootSmartOrderBase>> AccountMgr::getRootsToResume() const {
    std::vector<std::shared_ptr<RootSmartOrderBase>> out;
    for (const AccountRef& account : copyAccs()) {
        if (!VX_ASSERT(account)) continue;
        std::vector<std::shared_ptr<RootSmartOrderBase>> own = rootsToResumeOf(*account);
        out.insert(out.end(), own.begin(), own.end());
    }
    // A group's roots are the group's, not a member's.
    for (size_t i = 0; const AccGroupRef group = getAccGroupRefByIndex(i); ++i)
        for (const GroupSmartOrderRef& root : group->groupOrders().getOrders())
            if (root && waitsForResume(*root)) out.emplace_back(root, root.get());
    return out;
}

bool AccountMgr::hasRootsToResume() const { return !getRootsToResume().empty(); }

void AccountMgr::clearStrategyOrders() {
    for (const AccountRef& account : copyAccs())
        if (VX_ASSERT(account)) account->clearStrategyOrders();
}
