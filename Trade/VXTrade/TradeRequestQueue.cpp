// The binding's request queue: one request in flight per account, the lowest
// waiting kind next; refusals by the library's flow control are sent again after
// a short pause, silent requests time out and are sent again a few times.

#include <string.h>

#include <algorithm>
#include <chrono>

#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/TradeBase.h"

#include <algorithm>
#include "Trade/VXTrade/TradeQueryRequests.h"

namespace {

uint32_t msOf(std::chrono::milliseconds ms) { return static_cast<uint32_t>(ms.count()); }

bool isFlowControl(int result) { return result == -2 || result == -3; }

// Password changes and bank transfers: once the broker may have seen one, a
// time-out or a "not ready" answer does not tell whether it acted, and sending
// again could move money twice. They go out once and are reported once.
bool sentOnlyOnce(int kind) { return kind >= 202 && kind <= 205; }

// The front's "query not ready, try again" answer.
constexpr int kErrorNotReady = 90;

// Why the queue let a request go unanswered; the caller hears it as the error text.
constexpr const wchar_t* kLinkLostText = L"连接断开，结果未知";
constexpr const wchar_t* kLinkLostUnsentText = L"连接断开，未发送";
constexpr const wchar_t* kTooManyText = L"同类请求过多，未发送";

// The broker's error text arrives as GB18030 and may fill its field without a
// terminator.
LogBrokerError brokerError(const CThostFtdcRspInfoField& info) {
    LogBrokerError e;
    e.errorId = info.ErrorID;
    e.errorMsg = to_utf8String(from_gbk(std::string_view(info.ErrorMsg, strnlen(info.ErrorMsg, sizeof info.ErrorMsg))));
    return e;
}

}  // namespace

uint32_t TradeBase::tickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool TradeBase::queryExchanges() { return addRequest<trade_requests::QryExchange>(); }
bool TradeBase::queryInstruments() { return addRequest<trade_requests::QryInstrument>(); }
bool TradeBase::queryProducts() { return addRequest<trade_requests::QryProduct>(); }

size_t TradeBase::waitingCount() const {
    std::lock_guard lock(m_apiLock);
    return m_requests.size();
}

size_t TradeBase::waitingCount(int kind) const {
    std::lock_guard lock(m_apiLock);
    return static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(),
                                             [kind](const TradeRequestPtr& r) { return r->kind() == kind; }));
}

void TradeBase::addRequestUnsafe(TradeRequestPtr request) {
    insertRequestUnsafe(std::move(request));
    m_wake.notify_all();
}

bool TradeBase::isWaitingUnsafe(int kind) const {
    return std::any_of(m_requests.begin(), m_requests.end(), [kind](const TradeRequestPtr& r) { return r->kind() == kind; });
}

void TradeBase::insertRequestUnsafe(TradeRequestPtr request) {
    if (!request) {
        VX_ASSERT_FAIL();
        return;
    }
    TradeRequestPtr dropped;
    auto [first, last] = m_requests.equal_range(request);
    if (static_cast<size_t>(std::distance(first, last)) >= kMaxWaitingPerKind) {
        // The oldest waiting one of the kind goes: a newer identical query
        // answers the same question, and a caller waiting on it hears why.
        dropped = *first;
        m_requests.erase(first);
    }
    m_requests.insert(std::move(request));  // behind the others of its kind
    if (m_requests.size() > kMaxWaiting) VX_ASSERT_FAIL();
    if (dropped) endUnansweredUnsafe(dropped, kTooManyText, true);
}

void TradeBase::endUnansweredUnsafe(const TradeRequestPtr& request, const wchar_t* why, bool record) {
    CThostFtdcRspInfoField info{};
    info.ErrorID = -1;
    const std::string text = to_gbk(why);
    trade_request::copyText(info.ErrorMsg, text.c_str());
    VXLOG_WARN("[CTP Trade] {} req {} ({}) ended unanswered: {}", m_userId, request->kind(), request->requestId(),
               to_utf8String(why));
    request->onRspData(nullptr, &info, true);
    // Whether money moved or a password changed is the user's to check.
    if (record && sentOnlyOnce(request->kind())) {
        LogBrokerError e = brokerError(info);
        Logs::getInstance().logError(request->kind(), logSource(), &e);
    }
}

void TradeBase::endDroppedRequests(bool record) {
    std::lock_guard lock(m_apiLock);
    std::vector<std::pair<TradeRequestPtr, bool>> dropped;
    dropped.swap(m_dropped);
    for (const auto& [request, sent] : dropped)
        endUnansweredUnsafe(request, sent ? kLinkLostText : kLinkLostUnsentText, record);
}

void TradeBase::startRequesting() {
    std::lock_guard lock(m_apiLock);
    if (m_running) {
        VX_ASSERT_FAIL();
        return;
    }
    if (m_worker.joinable()) {
        // Every stop takes the worker out; it holds its own reference to the binding.
        VX_ASSERT_FAIL();
        m_worker.detach();
    }
    m_running = true;
    std::weak_ptr<TradeBase> weak = getSelf();
    m_worker = std::thread([weak] {
        if (auto self = weak.lock()) self->workerLoop();
    });
}

void TradeBase::workerLoop() {
    std::unique_lock lock(m_apiLock);
    while (m_running) {
        m_wake.wait(lock, [this] { return !m_running || (!m_requests.empty() && !m_current); });
        if (!m_running) break;
        popAndDoRequestUnsafe();
    }
}

void TradeBase::stopRequestingUnsafe() {
    if (m_running) {
        m_running = false;
        if (!m_worker.joinable()) VX_ASSERT_FAIL();
        m_wake.notify_all();
        // Stale expiries of both timers find another arming and do nothing; the
        // timers themselves are stopped by the releasing thread outside the lock.
        ++m_requestTimerArm;
        ++m_reRequestTimerArm;
        m_reRequest.reset();
        // Its answer went with the link: it is told so once the queue has
        // stopped (endDroppedRequests), and it is never sent again.
        if (m_current) m_dropped.emplace_back(std::move(m_current), true);
        m_current.reset();
        m_timeoutCount = 0;
    } else if (m_worker.joinable()) {
        VX_ASSERT_FAIL();
    }
    // Also those queued before a login answer that never came: a request does
    // not outlive the instance it was queued on.
    for (const TradeRequestPtr& request : m_requests) m_dropped.emplace_back(request, false);
    m_requests.clear();
}

void TradeBase::popAndDoRequestUnsafe() {
    if (m_current || m_requests.empty()) {
        VX_ASSERT_FAIL();
        return;
    }
    auto first = m_requests.begin();
    m_current = *first;
    m_requests.erase(first);
    m_timeoutCount = 0;
    TradeRequestPtr request = m_current;
    beforeSend(request, false);
    afterSendUnsafe(request, request->send(*this), false);
}

void TradeBase::doRequestUnsafe(const TradeRequestPtr& request, bool resend) {
    if (!request) {
        VX_ASSERT_FAIL();
        return;
    }
    if (request != m_current) VX_ASSERT_FAIL();
    beforeSend(request, resend);
    afterSendUnsafe(request, request->send(*this), resend);
}

void TradeBase::afterSendUnsafe(const TradeRequestPtr& request, int result, bool resend) {
    if (result == 0) {
        if (!resend) m_timeoutCount = 0;
        startRequestTimerUnsafe(request);
        return;
    }
    if (isFlowControl(result)) {
        startReRequestTimerUnsafe();
        return;
    }
    if (result != -1) VX_ASSERT_FAIL();
    onRequestFailed(request);
    if (m_current == request) closeCurrentUnsafe();
    m_wake.notify_all();
}

void TradeBase::startRequestTimerUnsafe(const TradeRequestPtr& request) {
    if (!request) {
        VX_ASSERT_FAIL();
        return;
    }
    stampActivityUnsafe();
    const uint64_t arm = ++m_requestTimerArm;
    std::weak_ptr<TradeBase> weak = getSelf();
    m_requestTimer.start(msOf(TimingProfile::getInstance().tradeRequestTimeout), 0, [weak, request, arm] {
        if (auto self = weak.lock()) self->onRequestTimer(request, arm);
    });
}

void TradeBase::startReRequestTimerUnsafe() {
    // The re-send is for the request current now, never for whichever is
    // current when the pause ends.
    m_reRequest = m_current;
    const uint64_t arm = ++m_reRequestTimerArm;
    std::weak_ptr<TradeBase> weak = getSelf();
    m_reRequestTimer.start(msOf(TimingProfile::getInstance().tradeResendPause), 0, [weak, arm] {
        if (auto self = weak.lock()) self->onReRequestTimer(arm);
    });
}

void TradeBase::startReRequestTimer() {
    std::lock_guard lock(m_apiLock);
    startReRequestTimerUnsafe();
}

void TradeBase::onReRequestTimer(uint64_t arm) {
    std::lock_guard lock(m_apiLock);
    if (arm != m_reRequestTimerArm) return;  // stopped or armed again meanwhile
    const TradeRequestPtr request = std::move(m_reRequest);
    m_reRequest.reset();
    if (!request || request != m_current) {
        // Answered or ended meanwhile (a late answer of an earlier send).
        m_wake.notify_all();
        return;
    }
    doRequestUnsafe(request, true);
}

void TradeBase::onRequestTimer(const TradeRequestPtr& request, uint64_t arm) {
    const int kind = request->kind();
    bool reconnect = false;
    {
        std::unique_lock lock(m_apiLock);
        if (arm != m_requestTimerArm) return;  // answered, stopped or armed again meanwhile
        if (request != m_current) {
            VX_ASSERT_FAIL();
            return;
        }
        const auto window = TimingProfile::getInstance().tradeRequestTimeout;
        if (m_answering > 0 || tickCount() - m_activity < msOf(window)) {
            // Something arrived meanwhile, or an answer is being handled: a
            // new period starts now.
            startRequestTimerUnsafe(request);
            return;
        }
        request->onTimeout();
        lock.unlock();
        onRequestTimeout(request);
        lock.lock();
        // A release or an answer may have ended it while the lock was free.
        if (request != m_current) return;
        ++m_timeoutCount;
        if (sentOnlyOnce(kind)) {
            VXLOG_ERR("[CTP Trade] req timeout {}", kind);
            closeCurrentUnsafe();
            onRequestFailed(request);
            return;
        }
        if (m_timeoutCount <= kMaxTimeouts) {
            VXLOG_ERR("[CTP Trade] req timeout {}", kind);
            doRequestUnsafe(request, true);
            return;
        }
        VXLOG_ERR("[CTP Trade] req timeout {} times {}", kMaxTimeouts, kind);
        closeCurrentUnsafe();
        onRequestFailed(request);
        if (m_logined) {
            // The settlement confirmation must be asked again, or the account
            // could not trade today.
            if (kind == trade_requests::QrySettlementInfoConfirm::kKind) addRequestUnsafe(request);
            m_wake.notify_all();
        } else {
            reconnect = true;
        }
    }
    if (reconnect) reconnectLater();
}

void TradeBase::closeCurrentUnsafe() {
    m_current.reset();
    m_reRequest.reset();
    ++m_requestTimerArm;
    m_wake.notify_all();
}

void TradeBase::onRequestFailed(const TradeRequestPtr& request) {
    if (!request) return;
    CThostFtdcRspInfoField info{};
    info.ErrorID = -1;
    std::string text = to_gbk(L"发送失败");
    trade_request::copyText(info.ErrorMsg, text.c_str());
    std::lock_guard lock(m_apiLock);
    onRspQryDataUnsafe(0, nullptr, &info, request->requestId(), true);
}

TradeRequestPtr TradeBase::getCurrentRequest(int requestId) {
    std::lock_guard lock(m_apiLock);
    if (m_current && (requestId == 0 || m_current->requestId() == requestId)) return m_current;
    return nullptr;
}

TradeRequestPtr TradeBase::onRspQryDataUnsafe(int kind, void* record, CThostFtdcRspInfoField* info, int requestId,
                                             bool isLast) {
    stampActivityUnsafe();
    if (!m_current || (kind != 0 && kind != m_current->kind())) return nullptr;
    if (requestId == 0) {
        // The token query's return carries no id; anything else should.
        if (kind != 223) VX_ASSERT_FAIL();
    } else if (requestId != m_current->requestId()) {
        return nullptr;
    }
    TradeRequestPtr request = m_current;
    request->onRspData(record, info, isLast);
    if (m_current != request) return request;  // the reaction already closed it
    if (info && info->ErrorID != 0) {
        if (!isLast) {
            VX_ASSERT_FAIL();
            return request;
        }
        LogBrokerError e = brokerError(*info);
        Logs::getInstance().logError(request->kind(), logSource(), &e);
    }
    if (isLast) closeCurrentUnsafe();
    return request;
}

void TradeBase::onRspQryData(int kind, void* record, CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    TradeRequestPtr request;
    {
        std::lock_guard lock(m_apiLock);
        request = onRspQryDataUnsafe(kind, record, info, requestId, isLast);
    }
    if (!request) return;
    if (kind != request->kind()) VX_ASSERT_FAIL();
    // Follow-ups run after the lock: they take the password lock or reach the account.
    if (kind == ReqUserPasswordUpdateRequest::kKind && (!info || info->ErrorID == 0)) {
        if (auto change = std::dynamic_pointer_cast<ReqUserPasswordUpdateRequest>(request))
            onPasswordChanged(change->newPassword());
    } else if (isLast && (kind == ReqQryNoticeRequest::kKind || kind == ReqQryTradingNoticeRequest::kKind)) {
        const std::string* text = nullptr;
        if (auto notice = std::dynamic_pointer_cast<ReqQryNoticeRequest>(request)) text = &notice->text();
        if (auto notice = std::dynamic_pointer_cast<ReqQryTradingNoticeRequest>(request)) text = &notice->text();
        if (text && !text->empty()) onTradingNotice(std::make_shared<const std::wstring>(from_gbk(*text)));
    }
}

void TradeBase::onDirectAnswer(int logType, CThostFtdcRspInfoField* info, bool isLast) {
    if (!isLast) VX_ASSERT_FAIL();
    if (!info || info->ErrorID == 0) {
        // The library answers a direct command only to refuse it.
        VX_ASSERT_FAIL();
        return;
    }
    LogBrokerError e = brokerError(*info);
    Logs::getInstance().logError(logType, logSource(), &e);
}

void TradeBase::OnRspError(CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    if (!isLast) return;
    if (!info) {
        VX_ASSERT_FAIL();
        return;
    }
    if (info->ErrorID != kErrorNotReady && (info->ErrorID < 4100 || info->ErrorID > 4111)) VX_ASSERT_FAIL();
    onGeneralError(*info, requestId);
}

void TradeBase::onGeneralError(CThostFtdcRspInfoField& info, int requestId) {
    if (requestId == 0) {
        // It names no request: ending or repeating the current one could end or
        // repeat someone else's.
        VXLOG_WARN("[CTP Trade] {} error {} names no request", m_userId, info.ErrorID);
        return;
    }
    if (info.ErrorID != kErrorNotReady) {
        onRspQryData(0, nullptr, &info, requestId, true);
        return;
    }
    std::lock_guard lock(m_apiLock);
    if (!m_current || m_current->requestId() != requestId) {
        // A late answer of an earlier copy (a query sent again after its
        // time-out keeps its id) or of an id never sent: nothing of it is in flight.
        VXLOG_WARN("[CTP Trade] {} error 90 for request {} not in flight", m_userId, requestId);
        return;
    }
    if (sentOnlyOnce(m_current->kind())) {
        // The broker saw it: the caller hears the answer and may ask again.
        onRspQryDataUnsafe(m_current->kind(), nullptr, &info, requestId, true);
        return;
    }
    // A second "not ready" of the same send while its re-send waits changes nothing.
    if (m_reRequest == m_current) return;
    // The re-send arms the time-out again; until then this answer is the send's answer.
    ++m_requestTimerArm;
    startReRequestTimerUnsafe();
}
