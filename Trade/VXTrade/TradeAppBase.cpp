#include "Trade/VXTrade/TradeAppBase.h"

#include <atomic>

#include "Trade/VXTrade/Account/AccountMgr.h"

namespace {
std::atomic<TradeAppBase*> g_app{nullptr};
}

TradeAppBase* TradeAppBase::get() { return g_app.load(); }
void TradeAppBase::set(TradeAppBase* app) { g_app.store(app); }

void TradeAppBase::onSettlementInfo(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically) {
    std::lock_guard lock(m_lock);
    queueUiTask([this, account, confirmedAutomatically] { addSettlementAccount(account, confirmedAutomatically); });
}

void TradeAppBase::onOrderOutsideTradingTime(const std::shared_ptr<RootSmartOrderBase>& root) {
    if (!root) return;
    std::lock_guard lock(m_lock);
    queueUiTask([this, root] { confirmConvertToConditionRule(root); });
}

void TradeAppBase::reloginAccounts() {
    for (const AccountRef& account : AccountMgr::getInstance().getLogoutAccRefs())
        if (!account->isDisabled()) account->login();
}
