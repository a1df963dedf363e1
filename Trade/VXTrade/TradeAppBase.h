#pragma once
// The trade side's view of the application: one process-wide object that the
// application installs. The trade layer never touches a window; what must reach
// the user goes through here as a task for the UI thread.

#include <functional>
#include <memory>
#include <mutex>

class AccountBase;
class RootSmartOrderBase;

class TradeAppBase {
public:
    using UiTask = std::function<void()>;

    virtual ~TradeAppBase() = default;

    // The installed object; null before the application installs one.
    static TradeAppBase* get();
    static void set(TradeAppBase* app);

    // The settlement-confirmation answer said today's statement was not
    // confirmed yet: the UI thread adds the account to the settlement dialog,
    // confirmed automatically or not.
    void onSettlementInfo(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically);
    // The broker refused an order of a root the user placed as outside
    // trading hours: the UI thread offers to send it as a condition order at
    // the next continuous trading. Nothing for an empty root.
    void onOrderOutsideTradingTime(const std::shared_ptr<RootSmartOrderBase>& root);
    // Every account that is neither disabled nor logged in is started and connects.
    static void reloginAccounts();

protected:
    // Queues a task for the UI thread and wakes it.
    virtual void queueUiTask(UiTask task) = 0;
    // On the UI thread: the settlement dialog takes the account.
    virtual void addSettlementAccount(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically) = 0;
    // On the UI thread: asks whether the refused order becomes a condition
    // order (ConditionRules::addOutOfHoursRule) and tells the outcome.
    virtual void confirmConvertToConditionRule(const std::shared_ptr<RootSmartOrderBase>& root) = 0;

private:
    std::mutex m_lock;  // queued tasks keep their posting order
};
