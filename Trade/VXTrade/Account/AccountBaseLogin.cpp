// An account's way from wanting a login to logged in, and back: the front
// choice, authenticate or certificate login, the login answer, the start-up
// query chain, the settlement confirmation, the new trading day, the binding's
// hooks and the logout.
//
// Threads: connecting runs on the UI thread, a timer thread or the thread that
// finishes the front probes; the callbacks on the library's thread; the
// before-send and request-failed hooks on the request worker.

#include <string.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Account/AccountTexts.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Position/EventSound.h"
#include "Trade/VXTrade/SettlementNoticeHook.h"
#include "Trade/VXTrade/TradeApi/TradeLoader.h"
#include "Trade/VXTrade/TradeAppBase.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "Trade/VXTrade/TradeDates.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "VXUtility/OS/HeapReserve.h"

using account_texts::errorText;

namespace {

constexpr int kErrorNotReady = 90;  // the front asks for the request again

bool isLoginErrorId(int id) { return id >= 4100 && id <= 4111; }

void logBrokerError(int32_t type, const CThostFtdcRspInfoField& info, std::wstring_view source) {
    LogBrokerError e;
    e.errorId = info.ErrorID;
    e.errorMsg = to_utf8String(errorText(info));
    Logs::getInstance().logError(type, source, &e);
}

}  // namespace

void AccountBase::login() {
    setStarted(true);
    connecting();
}

void AccountBase::stop() {
    setStarted(false);
    serverLink().releaseAddr();
    releaseApi();
    stopReconnectTimer();
}

void AccountBase::connecting() {
    if (!isStarted() || isLogined()) return;
    const wchar_t* refusal = nullptr;
    if (isDisabled()) {
        refusal = kDisabledText;
    } else {
        std::shared_lock pwd(passwordLock());
        if (getUserId()[0] == 0 || passwordUnsafe().empty()) {
            VX_ASSERT_FAIL();
            refusal = kNoCredentialsText;
        }
    }
    if (!refusal) {
        std::weak_ptr<SelAccGroupBase> weak = weak_from_this();
        TradeServerInfoPtr server = getAccountServer();
        const bool held = serverLink().chooseAddr([weak, server](const TradeServerInfoPtr& answered) {
            auto self = std::static_pointer_cast<AccountBase>(weak.lock());
            // A deleted account, or one moved to another server meanwhile: nothing to do.
            if (!self || self->getAccountServer() != answered || answered != server) return true;
            if (answered->getLiveAddrs().empty()) {
                self->setErrorText(L"交易服务器无法连接");
                return false;
            }
            self->connecting();
            return true;
        });
        if (!held) refusal = kNoServerInfoText;
    }
    if (refusal) {
        setErrorText(refusal);
        stop();
        return;
    }
    if (!serverLink().getAddr()) return;  // the probe's callback comes back here
    const std::string folder = std::to_string(getID());
    if (const wchar_t* error = TradeBase::connecting(folder.c_str())) {
        VXLOG_WARN("[CTP Trade] {} {}", getUserId(), to_utf8String(error));
        setErrorText(error);
        Logs::getInstance().addErrorText(kLogTradeAccount, logSource(), error);
    }
}

void AccountBase::OnFrontConnected() {
    m_statusesLoaded = false;
    TradeBase::OnFrontConnected();
    VXLOG_INFO("[CTP Trade] ({}) OnFrontConnected", getUserId());
    bool certificate = false;
    int result = -1;
    {
        std::lock_guard lock(apiLock());
        if (TraderApi* api = getApiUnsafe()) {
            certificate = getVariant() == TradeLoader::kV677SM;
            if (certificate) {
                CTP_677_SM::CThostFtdcReqUserLoginSMField rec;
                fillLoginField(rec);
                {
                    std::shared_lock pwd(passwordLock());
                    SecretChars<41>::Plain password(passwordUnsafe());
                    trade_request::copyText(rec.Password, password.c_str());
                    SecretChars<41>::Plain pin(pinUnsafe());
                    trade_request::copyText(rec.PIN, pin.c_str());
                }
                result = api->ReqUserLoginSM(&rec, 0);
                // The record held the plain password and PIN.
                explicit_bzero(&rec, sizeof rec);
            } else {
                CTP_677::CThostFtdcReqAuthenticateField rec;
                fillAuthField(rec);
                result = api->ReqAuthenticate(&rec, 0);
                explicit_bzero(&rec, sizeof rec);
            }
        }
    }
    if (result == 0) {
        onLoginProgress(L"发送登录请求...");
        // Reports and fills, which send follow-up orders, arrive on this
        // thread; its heap reserve is touched while the request travels.
        heap_reserve::reserveThreadHeap(heap_reserve::kCallbackThreadBytes);
        return;
    }
    Logs::getInstance().addErrorText(certificate ? kLogTradeLogin : kLogTradeAuth, logSource(), kSendFailed);
    setErrorText(certificate ? L"发送登录失败" : L"发送认证失败");
    reconnectLater();
}

void AccountBase::OnRspAuthenticate(CTP_677::CThostFtdcRspAuthenticateField* p, CThostFtdcRspInfoField* info,
                                    int requestId, bool isLast) {
    (void)p;
    (void)requestId;
    (void)isLast;
    if (info && info->ErrorID != 0) {
        logBrokerError(kLogTradeAuth, *info, logSource());
        onLoginError(info->ErrorID, errorText(*info));
        reconnectLater();  // an authenticate refusal may pass next time
        return;
    }
    if (reqUserLogin()) {
        onLoginProgress(L"发送登录请求...");
        return;
    }
    Logs::getInstance().addErrorText(kLogTradeLogin, logSource(), kSendFailed);
    setErrorText(L"发送登录失败");
    reconnectLater();
}

void AccountBase::OnRspUserLogin(CTP_677::CThostFtdcRspUserLoginField* p, CThostFtdcRspInfoField* info,
                                 int requestId, bool isLast) {
    const int32_t before = getTradingDay();
    // Server times, front and session, the login line, the request worker and a
    // well-formed trading day.
    TradeBase::OnRspUserLogin(p, info, requestId, isLast);
    if (info && info->ErrorID != 0) {
        logBrokerError(kLogTradeLogin, *info, logSource());
        // A refused login (wrong password) is not tried again. The session is
        // let go before the login window hears of it: the window may log in
        // again at once, and a stop after that would end the new login.
        stop();
        onLoginError(info->ErrorID, errorText(*info));
        return;
    }
    if (!p) {
        Logs::getInstance().addErrorText(kLogTradeLogin, logSource(), L"获取登录信息失败");
        setErrorText(L"获取登录信息失败");
        stop();
        return;
    }
    const std::string dayText(p->TradingDay, strnlen(p->TradingDay, sizeof p->TradingDay));
    VXLOG_INFO("{}: TradingDay = {}", getUserId(), dayText);
    const int32_t day = parseDay(p->TradingDay);
    const bool newDay = day != 0 && before != 0 && day != before;
    if (day != 0) TradeDates::getInstance().startNewTradingDayUnsafe(static_cast<uint32_t>(day));
    onLogined(newDay);
    startQueries();
}

void AccountBase::onLogined(bool newTradingDay) {
    if (isDisabled()) VX_ASSERT_FAIL();
    setLogined(true);
    Logs::getInstance().addLogText(kLogTradeAccount, logSource(), L"登录成功");
    CompanyMsgCenter::getInstance()._post(kMsgTradeLogRecord);
    if (newTradingDay) onNewTradingDay();
    CTPTradeStatusesGlobal::getInstance().onTradeAccLogined(getSelf());
    if (m_suit.isGenerated()) postEvent(kMsgAccLoggedIn);  // a reconnect: the books are still good
}

void AccountBase::onInitialized() {
    // The order tree sees what was booked before, as it would have seen it live.
    replayBooked();
    // Then the spread positions claiming this account's legs meet what it
    // really holds, before any spread order acts on them.
    if (ArbPositions::getInstance().details().onAccPositionsInitialized(*this))
        CompanyMsgCenter::getInstance()._post(kMsgSpreadPositionsChanged);  // spread positions changed
    // The stop watchers meet what the books hold now: what was closed
    // while the program was away is no longer protected.
    m_stopProfitLosses->shrinkAll();
    if (recalcMoney()) postEvent(kMsgMoneyChanged);
    postEvent(kMsgAccLoggedIn);
}

void AccountBase::onNewTradingDay() {
    VXLOG_INFO("Acc({})：onNewTradingDay {}", getUserId(), getTradingDay());
    m_rates.clear();
    m_tradingParams.store(nullptr);
    m_suit.clear();
    // A cancel of yesterday's session will get no answer.
    failSyncCancels("交易日已切换");
    clearOrders();
    m_stopProfitLosses->onNewTradingDay();
    if (const std::shared_ptr<AccGroup> group = getGroup()) group->onAccNewTradingDay(*this);
    for (uint32_t id : {1058u, 1051u, 1052u, 1055u, 1056u, 1057u, 1072u, 1053u}) postEvent(id);
}

void AccountBase::startQueries() {
    using namespace trade_requests;
    // The chain's first queries build the books: without them the rest is useless.
    auto stopChain = [this](int kind) {
        Logs::getInstance().addErrorText(kind, logSource(), kSendFailed);
        reconnectLater();
    };
    if (!addRequest<QryBrokerTradingParams>()) return stopChain(QryBrokerTradingParams::kKind);
    if (!addRequest<QryOrder>()) return stopChain(QryOrder::kKind);
    if (!addRequest<QryExecOrder>()) return stopChain(QryExecOrder::kKind);
    if (!addRequest<QryOptionSelfClose>()) return stopChain(QryOptionSelfClose::kKind);
    if (!addRequest<QryTrade>()) return stopChain(QryTrade::kKind);
    {
        std::unique_lock lock(m_suit.mutex());
        if (!m_suit.isQueriesDoneUnsafe()) {
            if (m_suit.isGenerated()) VX_ASSERT_FAIL();
            m_suit.queryDetailPositionUnsafe();
            lock.unlock();
            if (!addRequest<QryInvestorPositionDetail>()) return stopChain(QryInvestorPositionDetail::kKind);
            if (!addRequest<QryInvestorPositionCombineDetail>())
                return stopChain(QryInvestorPositionCombineDetail::kKind);
        }
    }
    queryPositions();
    queryMoney();
    if (!addRequest<QryInvestor>()) Logs::getInstance().addErrorText(QryInvestor::kKind, logSource(), kSendFailed);
    if (TradeServerInfoPtr server = getAccountServer(); server && server->isAsset()) {
        int result = -1;
        {
            std::lock_guard lock(apiLock());
            TraderApi* api = getApiUnsafe();
            if (TradeAsset::CThostFtdcTraderApiEx* ex = api ? api->extension() : nullptr) {
                TradeAsset::CThostFtdcQryInsertorField rec{};
                trade_request::copyText(rec.BrokerID, server->getBrokerId().c_str(), 10);
                trade_request::copyText(rec.InvestorID, getUserId(), 15);
                result = ex->ReqQryInsertor(&rec, TradeRequestBase::nextRequestId());
            }
        }
        if (result != 0) Logs::getInstance().addErrorText(kLogQryMainAccount, logSource(), kSendFailed);
    }
    // Each of these is asked on its own; a refusal is named and the chain goes on.
    if (!addRequest<QrySettlementInfoConfirm>())
        Logs::getInstance().addErrorText(QrySettlementInfoConfirm::kKind, logSource(), L"ReqQrySettlementInfoConfirm");
    if (!addRequest<ReqQryNoticeRequest>())
        Logs::getInstance().addErrorText(ReqQryNoticeRequest::kKind, logSource(), L"ReqQryNotice");
    if (!addRequest<ReqQryTradingNoticeRequest>())
        Logs::getInstance().addErrorText(ReqQryTradingNoticeRequest::kKind, logSource(), L"ReqQryTradingNotice");
}

void AccountBase::confirmSettlementInfo() {
    VXLOG_INFO("[CTP Trade] ({}) confirmSettlementInfo", getUserId());
    if (addRequest<trade_requests::ConfirmSettlementInfo>()) return;
    Logs::getInstance().addErrorText(kLogReqSettlementConfirm, logSource(), kSendFailed);
    setErrorText(L"发送确认结算单失败");
}

void AccountBase::OnRspSettlementInfoConfirm(CTP_677::CThostFtdcSettlementInfoConfirmField* p,
                                             CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    TradeBase::OnRspSettlementInfoConfirm(p, info, requestId, isLast);
    if (!p) return;
    const int32_t date = parseDay(p->ConfirmDate);
    const int32_t known = m_settlementConfirmDate.load();
    // An older confirmation never moves the known one back.
    if (date != 0 && date < known) VX_ASSERT_FAIL();
    const int32_t stored = std::max(date, known);
    m_settlementConfirmDate.store(stored);
    Logs::getInstance().addLog(kLogReqSettlementConfirm, logSource(), L"确认结算单：{}", stored);
}

void AccountBase::OnRspQrySettlementInfoConfirm(CTP_677::CThostFtdcSettlementInfoConfirmField* p,
                                                CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    TradeBase::OnRspQrySettlementInfoConfirm(p, info, requestId, isLast);
    m_settlementConfirmDate.store(p ? parseDay(p->ConfirmDate) : 0);
    if (!isLast) return;
    const bool confirmed = m_settlementConfirmDate.load() >= getTradingDay();
    auto self = std::static_pointer_cast<AccountBase>(weak_from_this().lock());
    if (auto hook = SettlementNoticeHook::get(); hook && self) hook->onSettlementConfirmed(self, confirmed);
    if (confirmed) return;
    // Confirmed by itself only where condition orders or stop watchers must run today.
    const bool automatically = isSettlementConfirmedAutomatically();
    if (automatically) confirmSettlementInfo();
    if (TradeAppBase* app = TradeAppBase::get(); app && self) app->onSettlementInfo(self, automatically);
}

void AccountBase::OnRspUserLogout(CTP_677::CThostFtdcUserLogoutField* p, CThostFtdcRspInfoField* info,
                                  int requestId, bool isLast) {
    (void)p;
    (void)requestId;
    VX_ASSERT_FAIL();  // the account never logs out by request
    if (info && info->ErrorID != 0) {
        logBrokerError(kLogTradeLogout, *info, logSource());
        return;
    }
    if (isLast) VX_ASSERT_FAIL();
}

void AccountBase::OnRspError(CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    if (!info) {
        VX_ASSERT_FAIL();
        return;
    }
    // A front may refuse an order insert with a general error instead of the
    // insert's own answer: the order ends refused, as with that answer, and
    // no query waits for it.
    const bool insertRefused = isLast && info->ErrorID != 0 && refuseInsert(requestId, *info);
    if (insertRefused) event_sound::play(event_sound::kOrderRefused);
    if (isLast && !insertRefused) {
        if (info->ErrorID != kErrorNotReady && !isLoginErrorId(info->ErrorID)) VX_ASSERT_FAIL();
        // Only the request the error names: a query is sent again, a transfer
        // or password change is closed with it.
        onGeneralError(*info, requestId);
    }
    if (info->ErrorID == kErrorNotReady) return;  // the queue records what it closes
    if (isLoginErrorId(info->ErrorID)) onLoginError(info->ErrorID, errorText(*info));
    logBrokerError(kLogTrade, *info, logSource());
}

void AccountBase::onRequestTimeout(const TradeRequestPtr& request) {
    if (!request) return;
    Logs::getInstance().addErrorText(request->kind(), logSource(), fmt::format(L"超时 ID={}", request->kind()));
}

void AccountBase::onRequestFailed(const TradeRequestPtr& request) {
    TradeBase::onRequestFailed(request);
    if (!request || request->kind() != trade_requests::QryInvestorPosition::kKind) return;
    std::lock_guard lock(m_posQueryLock);
    m_posQueryInFlight = false;
    m_posQueryAgain = false;
    m_posQueryRequestId = 0;
    m_posCollection.reset();
}

void AccountBase::beforeSend(const TradeRequestPtr& request, bool resend) {
    // An order answer proves an insert lost only when asked late enough.
    if (request && request->kind() == trade_requests::QryOrder::kKind) noteOrderQuerySent(request->requestId());
    if (!request || request->kind() != trade_requests::QryInvestorPosition::kKind) return;
    std::lock_guard lock(m_posQueryLock);
    // Late answers of the earlier send must not mix with the new ones.
    if (resend) request->renewRequestId();
    m_posQueryRequestId = request->requestId();
    m_posCollection = std::make_shared<positions::PositionLists<AccPosInfo>>();
}

void AccountBase::onTradingNotice(std::shared_ptr<const std::wstring> text) {
    auto hook = SettlementNoticeHook::get();
    auto self = std::static_pointer_cast<AccountBase>(weak_from_this().lock());
    if (!self) return;
    if (hook) hook->onNotice(self, text);
    if (TradeAppBase* app = TradeAppBase::get()) app->onTradingNotice(self, std::move(text));
}

void AccountBase::onLogout(bool wasLogined) {
    TradeBase::onLogout(wasLogined);
    {
        std::lock_guard lock(m_posQueryLock);
        m_posQueryInFlight = false;
        m_posQueryAgain = false;
        m_posQueryRequestId = 0;
        m_posCollection.reset();
    }
    m_insertorsCollecting.reset();
    {
        // Order answers of the session that ended prove nothing for the next one.
        std::lock_guard lock(m_orderQueryLock);
        m_orderQueries.clear();
        m_answeredOrderQueryAt.store(0);
    }
    // The session that would answer a waiting cancel is gone.
    failSyncCancels("账号已登出");
    // The money block stays: a logged-out account shows its last known money.
    if (wasLogined) CompanyMsgCenter::getInstance().onTradeAccLogouted(*this);
}
