/*
 * Keeps one connection up by dialling again from a separate thread whenever it ends while
 * m_running is set. start() makes the first attempt on the caller's thread; a later end arrives
 * through onClosed(), which leads to reconnect() and a thread running threadReconnect(). m_mutex
 * guards the retired flag and the thread handles, while m_running is also read without it.
 * waitClosed() expects m_running to be clear already, so stop() has to come first.
 */
#include "VXQuotation/Vexo/AutoReconnectSocketThread.h"

#include <system_error>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"

AutoReconnectSocketThread::AutoReconnectSocketThread(SendRing& sendBuf, RecvChunks& recvBuf,
                                                     unsigned attemptLimit)
    : SocketThread(sendBuf, recvBuf), m_attemptLimit(attemptLimit) {}

AutoReconnectSocketThread::~AutoReconnectSocketThread() { retireAndWait(); }

bool AutoReconnectSocketThread::start() {
    if (m_running.load()) {
        VXLOG_WARN("[AutoReconnectSocketThread] already running");
        return true;
    }
    // Let the end of an earlier connection finish before a new one begins.
    waitClosed();
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (m_retired) {
            VXLOG_INFO("[AutoReconnectSocketThread] not started: stopped for good");
            return false;
        }
        // Tested again under the lock, because another thread may have started the connection
        // while waitClosed() ran unlocked.
        if (m_running.load() || m_state != StateClosed) {
            VXLOG_WARN("[AutoReconnectSocketThread] already running");
            return true;
        }
        m_running.store(true);
    }
    if (connecting(false)) return true;
    VX_ASSERT(m_running.exchange(false));
    return false;
}

void AutoReconnectSocketThread::stop() {
    std::lock_guard<std::mutex> lk(m_mutex);
    // Cleared under m_mutex so that pause() cannot test the flag, miss the notification and then
    // sleep out its full time.
    m_running.store(false);
    m_pauseCv.notify_all();
    closeOnceUnsafe();
}

void AutoReconnectSocketThread::retire() {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // start() tests this flag and sets m_running under one lock, so a racing start is either
        // refused or undone by the stop() below.
        m_retired = true;
    }
    stop();
}

void AutoReconnectSocketThread::waitClosed() {
    VX_ASSERT(!m_running.load());
    waitRecvThread();
    std::vector<Worker> workers;
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        // Handles are moved out and joined without the lock, because a running cycle may need
        // m_mutex in pause() before it can end.
        if (m_reconnect.thread.joinable()) workers.push_back(std::move(m_reconnect));
        for (auto& w : m_superseded) workers.push_back(std::move(w));
        m_superseded.clear();
        if (workers.empty()) m_stateCv.wait(lk, [&] { return m_state == StateClosed; });
    }
    for (auto& w : workers) {
        if (w.thread.get_id() == std::this_thread::get_id()) {
            // Never from the reconnect thread itself.
            VX_ASSERT_FAIL();
            w.thread.detach();
            continue;
        }
        w.thread.join();
    }
    std::lock_guard<std::mutex> lk(m_mutex);
    VX_ASSERT(m_state == StateClosed);
}

void AutoReconnectSocketThread::onClosed(bool) {
    if (m_running.load()) reconnect();
}

void AutoReconnectSocketThread::reconnect() {
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_reconnect.thread.joinable()) {
        if (m_reconnect.done->load()) {
            m_reconnect.thread.join();  // already past its last step
        } else {
            VX_ASSERT_FAIL();
            m_superseded.push_back(std::move(m_reconnect));
        }
    }
    // Each cycle has its own flag, so a superseded thread cannot mark its successor as done.
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        m_reconnect.thread = std::thread([this, done] {
            threadReconnect();
            done->store(true);
        });
        m_reconnect.done = std::move(done);
    } catch (const std::system_error& e) {
        VXLOG_ERR("reconnect thread not started: {}", e.what());
    }
}

void AutoReconnectSocketThread::pause() {
    std::unique_lock<std::mutex> lk(m_mutex);
    m_pauseCv.wait_for(lk, TimingProfile::getInstance().quoteReconnectPause,
                       [&] { return !m_running.load(); });
}

void AutoReconnectSocketThread::threadReconnect() {
    // Read once, so a changed limit takes effect from the next cycle.
    const unsigned limit = m_attemptLimit.load();
    if (limit > 0) {
        unsigned attempts = 0;
        while (attempts < limit && m_running.load()) {
            ++attempts;
            if (connecting(true)) return;
            pause();
        }
        // A cycle ended by stop reports nothing.
        bool wasRunning = m_running.exchange(false);
        // With a limit of 3, a stop during the third pause leaves attempts at 3 but wasRunning
        // false, so both are tested.
        if (attempts == limit && wasRunning) onReconnectFailed();
        return;
    }
    if (connecting(true)) return;
    while (m_running.load()) {
        pause();
        // Checked after the pause too: an attempt after stop would open a
        // connection nobody owns any more.
        if (!m_running.load()) break;
        if (connecting(true)) return;
    }
}
