/*
 * Reports the steps of the program login to a weakly held notifier and holds the base class's
 * login back until the trade codes are in. With a notifier set, onLogined starts the quote client
 * and the codes receiver; onTradeCodesReceived then runs the base's onLogined and ends with
 * onLoginDone. An error takes the notifier out, so later steps have nobody to tell and
 * onTradeCodesReceived returns at once.
 */
#include "Trade/VXTrade/Account/AccountLogin.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountTexts.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "Trade/VXTrade/TradeRequest.h"
#include "VXQuotation/VXQuotation.h"

AccountLogin::AccountLogin() : Account(kID) {}

AccountLogin::~AccountLogin() { takeNotifier(); }

void AccountLogin::setNotifier(std::weak_ptr<ILoginNotify> notifier) {
    std::lock_guard lock(m_notifierLock);
    m_notifier = std::move(notifier);
}

bool AccountLogin::hasNotifier() const { return notifier() != nullptr; }

std::shared_ptr<ILoginNotify> AccountLogin::notifier() const {
    std::lock_guard lock(m_notifierLock);
    return m_notifier.lock();
}

// Reading and resetting are one locked step, so when two threads end the login together only one
// gets the listener. The strong reference is handed to the caller and so released outside the
// lock.
std::shared_ptr<ILoginNotify> AccountLogin::takeNotifier() {
    std::lock_guard lock(m_notifierLock);
    auto held = m_notifier.lock();
    m_notifier.reset();
    return held;
}

void AccountLogin::onLoginError(int errorId, const std::wstring& text) {
    if (auto n = takeNotifier()) n->onLoginError(errorId, text);
}

void AccountLogin::onLoginProgress(const std::wstring& text) {
    if (auto n = notifier()) n->onLoginStatus(text);
}

void AccountLogin::onTradeCodesReceived() {
    if (!notifier()) return;
    AccountBase::onLogined(false);
    // Taken anew after the base has run, since the dialog may have closed meanwhile; the account
    // is logged in all the same.
    if (auto n = takeNotifier()) n->onLoginDone();
}

void AccountLogin::onLogined(bool newTradingDay) {
    auto n = notifier();
    if (!n) {
        // A relogin after the dialog closed.
        AccountBase::onLogined(newTradingDay);
        return;
    }
    if (newTradingDay) VX_ASSERT_FAIL();
    // Logged in only once the instrument list is in (onTradeCodesReceived).
    if (!VXQuotation::getInstance().start()) {
        onLoginError(0, L"行情登录失败");
        return;
    }
    TradeCodesReceiver::getInstance().start(this);
    n->onLogined();
}

// A null info or an ErrorID of 0 counts as success. The query answers call this first and go on to
// the base even after an error.
void AccountLogin::answerError(CThostFtdcRspInfoField* info) {
    if (info && info->ErrorID != 0) onLoginError(info->ErrorID, account_texts::errorText(*info));
}

void AccountLogin::OnRspQryExchange(CTP_677::CThostFtdcExchangeField* p, CThostFtdcRspInfoField* info,
                                    int requestId, bool isLast) {
    answerError(info);
    AccountBase::OnRspQryExchange(p, info, requestId, isLast);
}

void AccountLogin::OnRspQryProduct(CTP_677::CThostFtdcProductField* p, CThostFtdcRspInfoField* info, int requestId,
                                   bool isLast) {
    answerError(info);
    AccountBase::OnRspQryProduct(p, info, requestId, isLast);
}

void AccountLogin::OnRspQryInstrument(CTP_677::CThostFtdcInstrumentField* p, CThostFtdcRspInfoField* info,
                                      int requestId, bool isLast) {
    answerError(info);
    AccountBase::OnRspQryInstrument(p, info, requestId, isLast);
}

// Called with the base's answer, so the request has already been tried. A failure is reported with
// code 0, as there is no CTP error to pass on, and ends the login.
bool AccountLogin::queued(bool added, const wchar_t* progress, const wchar_t* failure) {
    if (added) onLoginProgress(progress);
    else onLoginError(0, failure);
    return added;
}

bool AccountLogin::queryExchanges() {
    return queued(TradeBase::queryExchanges(), L"请求市场信息...", L"请求市场信息失败");
}

bool AccountLogin::queryInstruments() {
    return queued(TradeBase::queryInstruments(), L"请求合约信息...", L"请求合约信息失败");
}

bool AccountLogin::queryProducts() {
    return queued(TradeBase::queryProducts(), L"请求品种信息...", L"请求品种信息失败");
}

void AccountLogin::onConnectTimeout() { onLoginError(kConnectTimeoutError, L"连接超时"); }
