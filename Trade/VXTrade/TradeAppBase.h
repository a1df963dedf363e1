#pragma once
// The trade side's view of the application: one process-wide object that the
// application installs. The trade layer never touches a window; what must reach
// the user goes through here as a task for the UI thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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
    // A broker notice or trading notice of the account: the UI thread shows it
    // in the notice window. Nothing for an empty account or notice.
    void onTradingNotice(const std::shared_ptr<AccountBase>& account, std::shared_ptr<const std::wstring> notice);
    // The broker refused an order of a root the user placed as outside
    // trading hours: the UI thread offers to send it as a condition order at
    // the next continuous trading. Nothing for an empty root.
    void onOrderOutsideTradingTime(const std::shared_ptr<RootSmartOrderBase>& root);
    // Every account that is neither disabled nor logged in is started and connects.
    static void reloginAccounts();
    // From now on queued tasks that have not run yet are dropped: the windows
    // they would open are going.
    void beginStop() { m_stopping.store(true); }
    bool isStopping() const { return m_stopping.load(); }

protected:
    // Queues a task for the UI thread and wakes it.
    virtual void queueUiTask(UiTask task) = 0;
    // On the UI thread: the settlement dialog takes the account.
    virtual void addSettlementAccount(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically) = 0;
    // On the UI thread: asks whether the refused order becomes a condition
    // order (ConditionRules::addOutOfHoursRule) and tells the outcome.
    virtual void confirmConvertToConditionRule(const std::shared_ptr<RootSmartOrderBase>& root) = 0;
    // On the UI thread: the notice window adds the notice under the account's tab.
    virtual void addTradingNotice(const std::shared_ptr<AccountBase>& account,
                                  const std::shared_ptr<const std::wstring>& notice) = 0;

private:
    // Queues the task so that it does nothing once the stop began.
    void queueUnlessStopping(UiTask task);

    std::mutex m_lock;  // queued tasks keep their posting order
    std::atomic<bool> m_stopping{false};
};
