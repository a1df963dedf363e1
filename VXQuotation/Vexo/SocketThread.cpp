// Crossing: the proxy settings and their handshakes live with the
// application's settings (Halvane/Configure); a proxied connect needs both.
#include "VXQuotation/Vexo/SocketThread.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Include/VXLog.h"
#include "VXUtility/OS/SocketIO.h"

SocketThread::SocketThread(SendRing& sendBuf, RecvChunks& recvBuf)
    : m_sendBuf(sendBuf), m_recvBuf(recvBuf) {}

SocketThread::~SocketThread() {
    {
        // Shut down before waiting: waitRecvThread refuses to join while the socket is still
        // valid.
        std::lock_guard<std::mutex> lk(m_mutex);
        closeOnceUnsafe();
    }
    waitRecvThread();
    // After a full closing sequence the send thread and m_ioSocket are already gone, and these
    // steps find nothing to do. The join happens outside the lock because threadSend takes m_mutex
    // when a send fails.
    std::thread send;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        send = std::move(m_sendThread);
        if (m_ioSocket != kInvalidSocket) {
            ::close(m_ioSocket);
            m_ioSocket = kInvalidSocket;
        }
    }
    if (send.joinable()) send.join();
    closeSocketHandle();
}

int SocketThread::getState() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_state;
}

// Waits for the previous connection to end, then claims StateConnecting under the mutex, so a
// second caller finds the state taken.
bool SocketThread::readyConnecting() {
    waitRecvThread();
    std::lock_guard<std::mutex> lk(m_mutex);
    if (!connectAllowedUnsafe()) return false;
    if (m_state != StateClosed) {
        VX_ASSERT_FAIL();
        return false;
    }
    m_state = StateConnecting;
    m_abortConnect = false;
    return true;
}

// Connects, waits up to the timeout and runs the handshake without holding m_mutex, so close() can
// step in from another thread. The outcome is then decided under the lock.
bool SocketThread::connectSync(const sockaddr* addr, socklen_t len, std::chrono::milliseconds timeout,
                               const Handshake& handshake) {
    if (!addr) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (!readyConnecting()) return false;
    if (!connectNonBlock(addr, len)) {
        std::lock_guard<std::mutex> lk(m_mutex);
        setClosedUnsafe();
        return false;
    }
    const int fd = getSocket();
    bool connected = vxnet::connectWait(fd, timeout);
    bool handshakeFailed = false;
    if (connected && handshake) {
        // A close during the wait skips the handshake; one that comes later is caught by the
        // second look at m_abortConnect below.
        bool aborted;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            aborted = m_abortConnect;
        }
        if (!aborted && !handshake(fd)) {
            handshakeFailed = true;
            VXLOG_ERR("connect handshake failed");
        }
    }
    std::unique_lock<std::mutex> lk(m_mutex);
    if (m_state == StateConnecting) {
        if (connected && !handshakeFailed && !m_abortConnect) {
            m_state = StateConnected;
            // onConnected locks m_mutex itself, so keeping it here would deadlock.
            lk.unlock();
            onConnected();
            return true;
        }
        if (!connected) VXLOG_ERR("connect Failed");
        else if (m_abortConnect) VXLOG_INFO("connect given up: the connection was closed meanwhile");
        // The handle can be closed outright here, since the I/O threads start only in onConnected.
        closeSocketHandle();
    } else {
        VX_ASSERT(m_state == StateClosing);
        VX_ASSERT(!isSocketValid());
        closeSocketHandle();
    }
    setClosedUnsafe();
    return false;
}

// The socket goes to the proxy's address; host and port are used only in the handshake that
// follows. The lambda may capture locals by reference because connectSync runs it before
// returning.
bool SocketThread::connectSyncProxy(const char* host, uint16_t port, std::chrono::milliseconds timeout) {
    if (!host || !*host) return false;
    const ProxyConfigure& proxy = ProxyConfigure::getInstance();
    const ResolvedAddr addr = proxy.getProxyAddr();
    if (addr.empty()) {
        VXLOG_ERR("proxy address not resolved");
        return false;
    }
    const std::string target(host);
    return connectSync(addr.get(), addr.len, timeout,
                       [&](int fd) { return proxy.handle_connect(fd, target.c_str(), port); });
}

// Only starts the close and returns; waitRecvThread is what waits for its end.
void SocketThread::close() {
    std::lock_guard<std::mutex> lk(m_mutex);
    closeOnceUnsafe();
}

// Marks the handle invalid but leaves the descriptor open, because the threads still use its
// number through m_ioSocket and a closed number could be reused. The shutdown wakes a blocked
// recv, and threadRecv closes the descriptor later. The caller holds m_mutex; a repeated call does
// nothing.
void SocketThread::shutdownSocketUnsafe() {
    int fd = m_socket.exchange(kInvalidSocket);
    if (fd != kInvalidSocket) ::shutdown(fd, SHUT_RDWR);
}

void SocketThread::closeOnceUnsafe() {
    switch (m_state) {
    case StateConnected:
        // Already invalid when a failed send or the receive thread closed it
        // first; the closing sequence is then under way.
        shutdownSocketUnsafe();
        break;
    case StateConnecting:
        // The attempt finishes by itself and then fails; shutting the socket
        // down ends a wait or a handshake early.
        m_abortConnect = true;
        // Before connectNonBlock has stored a handle there is nothing to shut down, and the flag
        // alone makes the attempt fail.
        if (isSocketValid()) ::shutdown(getSocket(), SHUT_RDWR);
        break;
    default:
        if (isSocketValid()) VX_ASSERT_FAIL();
        break;
    }
}

void SocketThread::setClosedUnsafe() {
    VX_ASSERT(m_state == StateConnecting || m_state == StateClosing);
    m_state = StateClosed;
    m_stateCv.notify_all();
}

// Returns early with an assertion when called on the receive thread, which cannot join itself, or
// while the connection is still open.
void SocketThread::waitRecvThread() {
    std::unique_lock<std::mutex> lk(m_mutex);
    if (m_recvThread.joinable() && m_recvThread.get_id() == std::this_thread::get_id()) {
        VX_ASSERT_FAIL();
        return;
    }
    if (!m_recvThread.joinable()) {
        if (m_state == StateConnected && isSocketValid()) {
            // An open connection without its receive thread would never end.
            VX_ASSERT_FAIL();
            return;
        }
        // Without a thread to join, because none was started or another caller took it, the state
        // is the only sign of the end. An idle object passes at once.
        m_stateCv.wait(lk, [&] { return m_state == StateClosed; });
        return;
    }
    if (isSocketValid()) {
        // Joining a live receive thread would never return.
        VX_ASSERT_FAIL();
        return;
    }
    // Moved out so that a second caller waits on the state instead, and joined unlocked because
    // threadRecv needs m_mutex to finish.
    std::thread t = std::move(m_recvThread);
    lk.unlock();
    t.join();
}

// Part of threadRecv's closing sequence: the socket is already invalid, so the woken send thread
// leaves its loop and can be joined.
void SocketThread::waitSendThread() {
    std::thread t;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        VX_ASSERT(!isSocketValid());
        t = std::move(m_sendThread);
    }
    {
        // Under the ring's mutex, so the send thread cannot miss the wake-up.
        std::lock_guard<std::mutex> lk(m_sendBuf.mutex());
        m_sendCv.notify_all();
    }
    if (!t.joinable()) {
        VXLOG_WARN("***** SocketThread::waitSendThread");
        return;
    }
    t.join();
}

void SocketThread::onConnected() {
    // Bytes left from an earlier connection must be gone before the new threads touch the buffers.
    m_sendBuf.clear();
    m_recvBuf.reset();
    // Held until both threads are created: threadRecv takes this mutex first, so it cannot reach
    // waitSendThread before m_sendThread is set.
    std::lock_guard<std::mutex> lk(m_mutex);
    VX_ASSERT(!m_recvThread.joinable() && !m_sendThread.joinable());
    m_ioSocket = getSocket();
    try {
        m_recvThread = std::thread([this] { threadRecv(); });
    } catch (const std::system_error& e) {
        VXLOG_ERR("receive thread not started: {}", e.what());
        shutdownSocketUnsafe();
        ::close(m_ioSocket);
        m_ioSocket = kInvalidSocket;
        // No thread exists to run the closing sequence, so it is finished here, passing through
        // StateClosing because setClosedUnsafe asserts on the state it leaves.
        m_state = StateClosing;
        setClosedUnsafe();
        return;
    }
    try {
        m_sendThread = std::thread([this] { threadSend(); });
    } catch (const std::system_error& e) {
        // The receive thread sees the closed socket and runs the closing sequence.
        VXLOG_ERR("send thread not started: {}", e.what());
        shutdownSocketUnsafe();
    }
}

void SocketThread::onReceived(uint32_t) {}

// Called on the receive thread without m_mutex, after the descriptor is closed and before
// StateClosed is set, so waitRecvThread cannot be used from it. The flag is true when the peer
// ended the connection.
void SocketThread::onClosed(bool) {}

// Receives until the socket goes invalid, then runs the closing sequence: StateClosing, join the
// send thread, close the descriptor, onClosed, StateClosed.
void SocketThread::threadRecv() {
    VX_ASSERT(!m_recvLoopRunning.exchange(true));
    int fd;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        fd = m_ioSocket;
    }
    bool byPeer = false;
    while (isSocketValid()) {
        auto [room, ptr] = m_recvBuf.getEmptyPtr();
        ssize_t n = -1;
        // With no room left, n stays -1, so a full buffer ends the connection just as a receive
        // error does.
        if (room > 0) {
            n = ::recv(fd, ptr, room, 0);
            if (n < 0 && errno == EINTR) continue;
        }
        if (n <= 0) {
            std::lock_guard<std::mutex> lk(m_mutex);
            VX_ASSERT(m_state == StateConnected);
            // A 0 after our own shutdown is a local close, not the peer's.
            byPeer = n == 0 && isSocketValid();
            shutdownSocketUnsafe();
            break;
        }
        m_recvBuf.addDataLen(static_cast<uint32_t>(n));
        onReceived(static_cast<uint32_t>(n));
    }
    m_recvLoopRunning.store(false);
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        VX_ASSERT(m_state == StateConnected);
        m_state = StateClosing;
    }
    // The send thread must be gone before the descriptor is closed below, as it may still be
    // sending on it. No lock is held, since that thread may need m_mutex to finish.
    waitSendThread();
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (m_ioSocket != kInvalidSocket) ::close(m_ioSocket);
        m_ioSocket = kInvalidSocket;
    }
    onClosed(byPeer);
    std::lock_guard<std::mutex> lk(m_mutex);
    VX_ASSERT(m_state == StateClosing);
    setClosedUnsafe();
}

void SocketThread::threadSend() {
    VX_ASSERT(!m_sendLoopRunning.exchange(true));
    int fd;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        fd = m_ioSocket;
    }
    for (;;) {
        std::unique_lock<std::mutex> bl(m_sendBuf.mutex());
        m_sendCv.wait(bl, [&] { return !m_sendBuf.empty() || !isSocketValid(); });
        // A closed socket wins over queued data: whatever is still in the ring is not sent.
        if (!isSocketValid()) break;
        auto [len, ptr] = m_sendBuf.getSendPtr();
        // Sending without the ring's mutex lets requests queue meanwhile; the bytes are consumed
        // only after they went out, so they stay in the ring until then.
        bl.unlock();
        if (len == 0) {
            VX_ASSERT_FAIL();
            continue;
        }
        ssize_t sent;
        do {
            // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which ends
            // the process by default.
            sent = ::send(fd, ptr, len, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        // The socket is blocking, so a short count also means failure: 3000 of 4000 bytes sent
        // closes the connection rather than sending the rest. The shutdown wakes threadRecv, which
        // then joins this thread.
        if (sent != static_cast<ssize_t>(len)) {
            if (sent < 0) VXLOG_ERR("send failed: {}", std::strerror(errno));
            std::lock_guard<std::mutex> lk(m_mutex);
            shutdownSocketUnsafe();
            break;
        }
        bl.lock();
        m_sendBuf.consume(len);
    }
    m_sendLoopRunning.store(false);
}
