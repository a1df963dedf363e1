#pragma once
// The settlement-and-notice window's hook: one process-wide object that the
// window sets while it exists. Called on the accounts' library threads; the
// window hands the work to the UI thread itself.

#include <memory>
#include <string>

class AccountBase;

class SettlementNoticeHook {
public:
    virtual ~SettlementNoticeHook() = default;

    // The hook now set; empty when no window set one.
    static std::shared_ptr<SettlementNoticeHook> get();
    static void set(std::shared_ptr<SettlementNoticeHook> hook);

    // A broker notice or trading notice of the account.
    virtual void onNotice(const std::shared_ptr<AccountBase>& account, std::shared_ptr<const std::wstring> text) = 0;
    // After the settlement-confirmation query: whether today's statement is confirmed.
    virtual void onSettlementConfirmed(const std::shared_ptr<AccountBase>& account, bool confirmed) = 0;
};
