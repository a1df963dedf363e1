/*
 * Carries account events to the UI thread: each handler wraps its shared pointers in a task, which
 * keeps the account, notice or root alive while it waits, and hands it to the queue the
 * application implements. reloginAccounts uses no queue and logs in on the calling thread.
 */
#include "Trade/VXTrade/TradeAppBase.h"

#include <atomic>

#include "Trade/VXTrade/Account/AccountMgr.h"

namespace {
std::atomic<TradeAppBase*> g_app{nullptr};
}

TradeAppBase* TradeAppBase::get() { return g_app.load(); }
void TradeAppBase::set(TradeAppBase* app) { g_app.store(app); }

void TradeAppBase::queueUnlessStopping(UiTask task) {
    if (isStopping()) return;
    std::lock_guard lock(m_lock);
    queueUiTask([this, task = std::move(task)] {
        // Tested again because the stop may begin while the task waits. `this` is captured bare,
        // so the object must outlive its queued tasks.
        if (!isStopping()) task();
    });
}

void TradeAppBase::onSettlementInfo(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically) {
    queueUnlessStopping([this, account, confirmedAutomatically] { addSettlementAccount(account, confirmedAutomatically); });
}

void TradeAppBase::onTradingNotice(const std::shared_ptr<AccountBase>& account,
                                   std::shared_ptr<const std::wstring> notice) {
    if (!account || !notice) return;
    queueUnlessStopping([this, account, notice = std::move(notice)] { addTradingNotice(account, notice); });
}

void TradeAppBase::onOrderOutsideTradingTime(const std::shared_ptr<RootSmartOrderBase>& root) {
    if (!root) return;
    queueUnlessStopping([this, root] { confirmConvertToConditionRule(root); });
}

void TradeAppBase::reloginAccounts() {
    for (const AccountRef& account : AccountMgr::getInstance().getLogoutAccRefs())
        if (!account->isDisabled()) account->login();
}
