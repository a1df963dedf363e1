/*
 * Runs the accept loop and the lifetime of a simulated front's threads. start() opens the socket
 * before launching the accept thread, which hands each new socket to the owner's callback and runs
 * the returned function on a thread of its own. stop() ends the accept thread first, so no serving
 * thread can be added while the rest are joined.
 */
#include "tools/sim/common/LoopbackFront.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include "VXUtility/OS/SocketIO.h"

namespace vxsim {

LoopbackFront::~LoopbackFront() {
    stop([] {});
}

bool LoopbackFront::start(uint16_t port, OnAccept onAccept) {
    const std::optional<vxnet::LoopbackListener> listener = vxnet::listenLoopback(port, 16);
    if (!listener) return false;
    m_onAccept = std::move(onAccept);
    m_listenFd = listener->fd;
    m_port = listener->port;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void LoopbackFront::stop(const std::function<void()>& endConnections) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_listenFd < 0) return;
        m_stopping = true;
        ::shutdown(m_listenFd, SHUT_RDWR);
        endConnections();
    }
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        // Joined outside the mutex, as a serving thread may need it to finish.
        threads.swap(m_threads);
    }
    for (auto& t : threads) t.join();
    ::close(m_listenFd);
    m_listenFd = -1;
}

std::string LoopbackFront::address() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }

void LoopbackFront::acceptLoop() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(m_mutex);
        // A socket accepted while stop() took the mutex is closed unserved; other accept errors
        // are retried.
        if (fd < 0 || m_stopping) {
            if (fd >= 0) ::close(fd);
            if (m_stopping) return;
            continue;
        }
        // Answers leave one frame at a time: without this the next answer waits
        // behind the previous one's unacknowledged frames.
        int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        m_threads.emplace_back(m_onAccept(fd));
    }
}

}  // namespace vxsim
