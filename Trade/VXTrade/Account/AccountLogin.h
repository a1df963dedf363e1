#pragma once
// The account of the program login: id 1, logged in before the main window
// opens. It reports every step to the login dialog through a notifier, fetches
// the trade front's exchanges, products and instruments, starts the CTP
// market-data client, and counts as logged in only once the instrument list
// has arrived. After the dialog is gone (the notifier dropped) it behaves as
// any account.
//
// The notifier is taken and dropped under a small lock on the library thread,
// timer threads and the UI thread; each use takes a strong reference first, so
// a dialog that closed meanwhile is never called. The dialog's operations run
// on those threads and hand their work to the UI thread themselves.

#include <memory>
#include <mutex>
#include <string>

#include "Trade/VXTrade/Account/Account.h"

// The listener of a login in progress: the login window.
class ILoginNotify {
public:
    virtual ~ILoginNotify() = default;
    // The trade login is done, the quote service runs and the instrument
    // download started.
    virtual void onLogined() = 0;
    // The login is complete: the instrument list is stored.
    virtual void onLoginDone() = 0;
    // The login failed; the listener hears nothing more.
    virtual void onLoginError(int code, const std::wstring& text) = 0;
    // A step of the login.
    virtual void onLoginStatus(const std::wstring& text) = 0;
};

class AccountLogin : public Account {
public:
    static constexpr uint32_t kID = 1;
    static constexpr int kConnectTimeoutError = 4113;

    AccountLogin();
    ~AccountLogin() override;

    void setNotifier(std::weak_ptr<ILoginNotify> notifier);
    bool hasNotifier() const;

    void onLoginError(int errorId, const std::wstring& text) override;
    void onLoginProgress(const std::wstring& text) override;
    void onTradeCodesReceived() override;
    void onLogined(bool newTradingDay) override;
    void OnRspQryExchange(CTP_677::CThostFtdcExchangeField* p, CThostFtdcRspInfoField* info, int requestId,
                          bool isLast) override;
    void OnRspQryProduct(CTP_677::CThostFtdcProductField* p, CThostFtdcRspInfoField* info, int requestId,
                         bool isLast) override;
    void OnRspQryInstrument(CTP_677::CThostFtdcInstrumentField* p, CThostFtdcRspInfoField* info, int requestId,
                            bool isLast) override;
    bool queryExchanges() override;
    bool queryInstruments() override;
    bool queryProducts() override;
    void onConnectTimeout() override;

private:
    std::shared_ptr<ILoginNotify> notifier() const;
    // Takes the notifier out: later reports go nowhere.
    std::shared_ptr<ILoginNotify> takeNotifier();
    // Progress on success, else the failure; the hook's answer.
    bool queued(bool added, const wchar_t* progress, const wchar_t* failure);
    void answerError(CThostFtdcRspInfoField* info);

    mutable std::mutex m_notifierLock;
    std::weak_ptr<ILoginNotify> m_notifier;
};
