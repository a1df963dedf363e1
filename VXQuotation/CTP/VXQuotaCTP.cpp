/*
 * Runs the connection side of a market-data client as a state machine under one mutex. start()
 * moves from stopped to idle and calls connectUnsafe(), which picks a front, arms a timer and
 * creates an instance; that instance reports back through onLogined() or onDisconnected(). A
 * refused login, a drop and a time-out all end in releaseUnsafe() followed by connectUnsafe(),
 * which moves on to the next front. The connect epoch rises when an attempt is settled, so a timer
 * call already under way does nothing.
 */
#include "VXQuotation/CTP/VXQuotaCTP.h"

#include <cstring>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/CTP/CTPQuota.h"
#include "VXQuotation/CTP/CTPQuoteAddrs.h"
#include "VXQuotation/VXQuotation.h"

namespace {

uint32_t periodMs(std::chrono::milliseconds ms) { return static_cast<uint32_t>(ms.count()); }

}  // namespace

VXQuotaCTP& VXQuotaCTP::getInstance() {
    static VXQuotaCTP instance;
    return instance;
}

VXQuotaCTP::VXQuotaCTP() = default;

VXQuotaCTP::~VXQuotaCTP() {
    // A client never stopped: its instance goes first, while every member its
    // callbacks reach still lives.
    std::unique_ptr<CTPQuota::VXQuotaCTPPrivate> last;
    {
        // The lock covers just the pointer move. With the mutex free again, a callback waiting for
        // it can get in, find no current instance and return while the instance is destroyed.
        std::lock_guard lock(m_mutex);
        last = std::move(m_current);
    }
    last.reset();
    m_connectTimer.stop();
    m_subscribeTimer.stop();
}

// ---------------------------------------------------------------------------
// Lifecycle

bool VXQuotaCTP::start() {
    VXLOG_INFO("[CTP Quote] Start ...");
    std::lock_guard lock(m_mutex);
    // Having no fronts counts as success: the state stays stopped and no timer is armed, so a
    // later start() can try again.
    if (CTPQuoteAddrs::getInstance().getAddrs().empty()) return true;
    if (m_state.load() != kStopped || m_current) {
        // The login starts the client for its own check and the quotation
        // start follows: a second start is the usual road, not a fault.
        VXLOG_INFO("CTP Quota already started");
        return true;
    }
    m_state.store(kIdle);
    return connectUnsafe();
}

void VXQuotaCTP::stop() {
    VXLOG_INFO("[CTP Quote] Stop ...");
    CTPQuoteAddrs::getInstance().stopPings();
    {
        std::lock_guard lock(m_mutex);
        // The release sets the state to idle when there is an instance, so kStopped has to be
        // stored after it; the other way round, a later reconnect() would connect again.
        releaseUnsafe(false);
        m_state.store(kStopped);
        m_addrs.clear();
        ++m_connectEpoch;
    }
    // Outside the client mutex: a running timer call may be waiting for it.
    m_connectTimer.stop();
    m_subscribeTimer.stop();
}

void VXQuotaCTP::reconnect() {
    std::lock_guard lock(m_mutex);
    connectUnsafe();
}

void VXQuotaCTP::reconnectAfterResume() {
    std::lock_guard lock(m_mutex);
    if (m_state.load() == kStopped) return;
    // Drops the instance even when it is logged in, whereas reconnect() leaves a connecting or
    // logged-in one alone.
    releaseUnsafe(false);
    connectUnsafe();
}

bool VXQuotaCTP::isCurrent(const CTPQuota::VXQuotaCTPPrivate* instance) {
    std::lock_guard lock(m_mutex);
    return instance && instance == m_current.get();
}

std::string VXQuotaCTP::currentFront() const {
    std::lock_guard lock(m_mutex);
    return m_current ? m_currentFront : std::string();
}

// ---------------------------------------------------------------------------
// Connection (client mutex held)

bool VXQuotaCTP::connectUnsafe() {
    const int state = m_state.load();
    if (state != kIdle) {
        if (!m_current && state != kStopped && state != kConnecting) VX_ASSERT_FAIL();
        return false;
    }
    // Armed before the list is looked at, so it also runs when no front is found;
    // onConnectTimeout() then meets the idle state and does nothing.
    startConnectTimerUnsafe();
    // The front in use stays at the back until the next attempt removes it. With C, B, A and A
    // fastest, the first attempt takes A, the second drops A and takes B, the third takes C, and
    // the fourth empties the list and fetches a new one.
    if (!m_addrs.empty()) m_addrs.pop_back();  // the front tried last
    if (m_addrs.empty()) {
        // The last pass's order first: the new pass clears every latency when
        // it begins, and a list taken after that would miss measured fronts.
        CTPQuoteAddrs& list = CTPQuoteAddrs::getInstance();
        m_addrs = list.getSortedAddrs();
        {
            std::lock_guard listLock(list.mutex());
            list.startPings(false);
        }
        // The state remains idle here, which lets a later reconnect() make the attempt.
        if (m_addrs.empty()) {
            VXLOG_INFO("[CTP Quote] Address is empty");
            return true;
        }
    }
    const CTPAddrPtr front = m_addrs.back();
    m_state.store(kConnecting);
    if (m_current) {
        VX_ASSERT_FAIL();
        m_current->release(m_current);
    }
    m_current = std::make_unique<CTPQuota::VXQuotaCTPPrivate>();
    m_currentFront = front->text();
    std::lock_guard instanceLock(m_current->mutex());
    // A false result leaves the state at connecting, so the connect timer is what moves on to the
    // next front.
    return m_current->connectUnsafe(front->text());
}

void VXQuotaCTP::releaseUnsafe(bool subLockHeld) {
    if (!m_current) {
        if (m_state.load() == kLoggedIn) VX_ASSERT_FAIL();
        return;
    }
    ++m_subscribeEpoch;  // a pending resend finds itself stale
    // Answers of the released instance never arrive.
    if (subLockHeld) {
        m_subs.clear();
        m_droppedUnanswered.clear();
    } else {
        std::unique_lock subLock(m_subLock);
        m_subs.clear();
        m_droppedUnanswered.clear();
    }
    m_state.store(kIdle);
    m_current->release(m_current);
    m_current.reset();
}

void VXQuotaCTP::reconnectUnsafe() {
    if (m_state.load() == kStopped) return;
    releaseUnsafe(false);
    connectUnsafe();
}

void VXQuotaCTP::startConnectTimerUnsafe() {
    // Each attempt has its own number: if attempt 5 logs in, the counter becomes 6 and a late call
    // carrying 5 is dropped.
    const uint64_t epoch = ++m_connectEpoch;
    m_connectTimer.start(periodMs(TimingProfile::getInstance().ctpMdConnectTimeout), 0,
                         [this, epoch] { onConnectTimeout(epoch); });
}

void VXQuotaCTP::onConnectTimeout(uint64_t epoch) {
    std::lock_guard lock(m_mutex);
    if (epoch != m_connectEpoch || m_state.load() != kConnecting) return;
    VXLOG_ERR("[CTP Quote] Connect TimeOut");
    reconnectUnsafe();
}

// ---------------------------------------------------------------------------
// Reports of an instance

void VXQuotaCTP::onLogined(CTPQuota::VXQuotaCTPPrivate* instance, const CTP_677::CThostFtdcRspInfoField* info) {
    std::unique_lock lock(m_mutex);
    if (!instance || instance != m_current.get()) return;
    ++m_connectEpoch;  // the connect timer is done with this attempt
    if (m_state.load() != kConnecting) VX_ASSERT_FAIL();
    if (!info || info->ErrorID == 0) {
        m_state.store(kLoggedIn);
        Logs::getInstance().addLogText(kLogCTPQuote, {}, L"已连接");
        CompanyMsgCenter::getInstance()._post(kMsgTradeLogRecord);
        VXLOG_TRACE("[CTP Quote {}] Logined", static_cast<const void*>(instance));
        // The registration lock ranks before the client mutex, so the mutex is let go first and
        // the re-registration, which takes that lock, goes to a pool thread.
        lock.unlock();
        VXThreadPool::getInstance().add([] {
            VXQuotation& facade = VXQuotation::getInstance();
            {
                std::unique_lock regLock(facade.regLock());
                facade.reRegAllQuotesUnsafe();
            }
            CompanyMsgCenter::getInstance().post(kMsgQuotesReRegistered);
        });
        return;
    }
    VXLOG_INFO("[CTP Quote] OnRspUserLogin");
    const LogBrokerError error{info->ErrorID,
                               to_ansiFromUtf8(to_utf8String(from_gbk(
                                   std::string_view(info->ErrorMsg, strnlen(info->ErrorMsg, sizeof info->ErrorMsg)))))};
    Logs::getInstance().logError(kLogCTPQuote, {}, &error);
    if (m_state.load() != kStopped) {
        // The refused front is still at the back of the list; connectUnsafe() removes it and tries
        // the next.
        releaseUnsafe(false);
        connectUnsafe();
    }
}

void VXQuotaCTP::onDisconnected(CTPQuota::VXQuotaCTPPrivate* instance) {
    std::lock_guard lock(m_mutex);
    if (!instance || instance != m_current.get()) return;
    ++m_connectEpoch;
    const int previous = m_state.load();
    if (previous != kConnecting && previous != kLoggedIn) VX_ASSERT_FAIL();
    m_state.store(kIdle);
    // The loss of a working login is shown to the user and posted; a front that drops while still
    // connecting is passed over without a message.
    if (previous == kLoggedIn) {
        VXLOG_INFO("[CTP Quote] OnFrontDisconnected");
        Logs::getInstance().addErrorText(kLogCTPQuote, {}, L"链接已断开");
        CompanyMsgCenter::getInstance().post(kMsgCTPLinkLost);
    }
    releaseUnsafe(false);
    connectUnsafe();
}
