/*
 * Probes market-data fronts by connecting a library instance to each and waiting for its connected
 * callback. The overrides newPing, onPingSuccess and onPingsFinished plug this into the passes of
 * CTPAddrs: a success queues a reconnect of VXQuotaCTP, and the end of a pass arms a timer that
 * starts another. Inside a CTPPing, start() sleeps on a condition variable that OnFrontConnected
 * and close() signal under the same mutex.
 */
#include "VXQuotation/CTP/CTPQuoteAddrs.h"

#include <cstring>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/CTP/CTPQuota.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXUtility/Json/Json.h"

// ---------------------------------------------------------------------------
// CTPPing

CTPQuoteAddrs::CTPPing::CTPPing() : m_api(CTPQuota::createApi()) {
    if (m_api) m_api->RegisterSpi(this);
}

CTPQuoteAddrs::CTPPing::~CTPPing() { releaseApi(); }

// Blocks the calling thread until the front connects, close() is called or ctpMdPingWait runs out.
// It does not release the instance on any path; that is left to close() or the destructor.
bool CTPQuoteAddrs::CTPPing::start(const CTPAddr& addr) {
    char address[MdRecorder::kAddressBuffer] = {};
    ProxyConfigure& proxy = ProxyConfigure::getInstance();
    if (proxy.isEnabled()) {
        if (!proxy.getCTPAddr(address, sizeof address, addr.text())) return false;
    } else {
        std::strncpy(address, addr.text(), sizeof address - 1);
    }
    std::unique_lock lock(m_mutex);
    if (!m_api) {
        // No library instance, or the pass was already dropped.
        if (!m_closed) VX_ASSERT_FAIL();
        return false;
    }
    m_api->RegisterFront(address);
    m_api->Init();
    // The mutex is given up during the wait, which lets OnFrontConnected and close() in. The
    // predicate also covers spurious wakeups.
    m_wake.wait_for(lock, TimingProfile::getInstance().ctpMdPingWait, [this] { return m_connected || m_closed; });
    return m_connected;
}

void CTPQuoteAddrs::CTPPing::OnFrontConnected() {
    std::lock_guard lock(m_mutex);
    m_connected = true;
    m_wake.notify_all();
}

// The instance is taken out under the mutex but released outside it: its
// callback thread, which Release joins, may be waiting for this mutex.
void CTPQuoteAddrs::CTPPing::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_wake.notify_all();
    }
    releaseApi();
}

// Swapping in null under the mutex makes a repeated call do nothing, so close() followed by the
// destructor releases the instance once.
void CTPQuoteAddrs::CTPPing::releaseApi() {
    CThostFtdcMdApi* api = nullptr;
    {
        std::lock_guard lock(m_mutex);
        api = m_api;
        m_api = nullptr;
    }
    if (api) api->Release();
}

// ---------------------------------------------------------------------------
// CTPQuoteAddrs

CTPQuoteAddrs& CTPQuoteAddrs::getInstance() {
    static CTPQuoteAddrs instance;
    return instance;
}

CTPQuoteAddrs::~CTPQuoteAddrs() {
    // Stopped first because its callback starts a new pass, which would create pings after
    // detachPings had run.
    m_retryTimer.stop();
    detachPings();
}

void CTPQuoteAddrs::loadFromConfigs() {
    std::call_once(m_loaded, [this] {
        const JValue ips = Configs::getInstance().getCTPServerIPs();
        if (ips.isValid()) fromJson(JArr(ips));
    });
}

std::unique_ptr<CTPAddrs::NetPing> CTPQuoteAddrs::newPing() { return std::make_unique<CTPPing>(); }

void CTPQuoteAddrs::onPingSuccess(const CTPAddrPtr& addr) {
    if (!addr) {
        VX_ASSERT_FAIL();
        return;
    }
    VXThreadPool::getInstance().add([] { VXQuotaCTP::getInstance().reconnect(); });
}

void CTPQuoteAddrs::onPingsFinished() {
    // A timer rather than a sleeping pool task: the pause holds no worker.
    const auto pause = static_cast<uint32_t>(TimingProfile::getInstance().ctpMdPingRetryPause.count());
    m_retryTimer.start(pause, 0, [this] {
        std::lock_guard lock(mutex());
        startPings(true);
    });
}
