/*
 * Runs one background thread that polls the listening socket, the clients and a wake pipe, accepts
 * connections and appends what clients send to one shared string. The public calls work on the
 * same state under m_mutex. They write a byte to the pipe when the thread must build its poll list
 * anew or stop, and the waiting calls sleep on m_cv, which the thread signals after each poll
 * round.
 */
#include "LoopbackServer.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vxtest {

namespace {
// Upper limit for a wait that fails; a condition that comes true ends the wait sooner.
constexpr auto kWaitBound = std::chrono::seconds(20);

// Binds to port 0, so the kernel picks a free port, and reads the number back with getsockname.
// Returns -1 and leaves port as it was when bind or listen fails.
int listenOnLoopback(uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}
}  // namespace

LoopbackServer::LoopbackServer() {
    // m_port is written here, before the thread starts, and not changed later, so port() and
    // address() can read it without the lock.
    m_listen = listenOnLoopback(m_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { loop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        // The flag is set before the byte is written. A thread not yet in poll sees the flag or
        // finds the byte waiting, so the stop is not lost.
        std::lock_guard<std::mutex> lk(m_mutex);
        m_stopping = true;
    }
    char c = 'q';
    (void)!::write(m_wake[1], &c, 1);
    // The thread uses the descriptors until it ends, so they are closed after the join.
    m_thread.join();
    for (int fd : m_clients) ::close(fd);
    if (m_listen >= 0) ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

sockaddr_in LoopbackServer::address() const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(m_port);
    return a;
}

void LoopbackServer::loop() {
    for (;;) {
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            if (m_stopping) return;
            fds.push_back({m_wake[0], POLLIN, 0});
            if (m_listen >= 0) fds.push_back({m_listen, POLLIN, 0});
            for (int c : m_clients) fds.push_back({c, POLLIN, 0});
        }
        // Waits without the lock, so other calls can send, drop clients or shut down meanwhile.
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        std::lock_guard<std::mutex> lk(m_mutex);
        // Empties the pipe, or the next poll would return at once.
        if (fds[0].revents) {
            char buf[64];
            (void)!::read(m_wake[0], buf, sizeof(buf));
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == m_listen) {
                int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    m_clients.push_back(c);
                    // Counts connections ever accepted; dropping clients does not lower it.
                    ++m_accepted;
                }
                continue;
            }
            // dropClients or shutdown may have removed the descriptor while poll ran; one no
            // longer listed is skipped.
            auto it = std::find(m_clients.begin(), m_clients.end(), fds[i].fd);
            if (it == m_clients.end()) continue;
            char buf[4096];
            ssize_t n = ::recv(fds[i].fd, buf, sizeof(buf), 0);
            // Zero means the peer closed, a negative value is an error; both end the client.
            if (n <= 0) {
                ::close(fds[i].fd);
                m_clients.erase(it);
            } else {
                m_received.append(buf, static_cast<size_t>(n));
            }
        }
        m_cv.notify_all();
    }
}

template <typename Pred>
bool LoopbackServer::waitFor(Pred pred) {
    std::unique_lock<std::mutex> lk(m_mutex);
    return m_cv.wait_for(lk, kWaitBound, pred);
}

bool LoopbackServer::waitAccepted(size_t count) {
    return waitFor([&] { return m_accepted >= count; });
}

bool LoopbackServer::waitReceived(size_t bytes) {
    return waitFor([&] { return m_received.size() >= bytes; });
}

size_t LoopbackServer::acceptedCount() {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_accepted;
}

std::string LoopbackServer::received() {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_received;
}

bool LoopbackServer::sendToClient(const std::string& bytes) {
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_clients.empty()) return false;
    // A partial send counts as failure. MSG_NOSIGNAL turns a closed peer into an error return
    // instead of SIGPIPE.
    return ::send(m_clients.back(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

void LoopbackServer::dropClients() {
    std::lock_guard<std::mutex> lk(m_mutex);
    for (int fd : m_clients) ::close(fd);
    m_clients.clear();
    char c = 'd';
    (void)!::write(m_wake[1], &c, 1);
}

void LoopbackServer::shutdown() {
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_listen >= 0) ::close(m_listen);
    // Takes the socket out of the next poll list and keeps the destructor from closing it again.
    m_listen = -1;
    for (int fd : m_clients) ::close(fd);
    m_clients.clear();
    char c = 's';
    (void)!::write(m_wake[1], &c, 1);
}

uint16_t closedLoopbackPort() {
    uint16_t port = 0;
    int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

}  // namespace vxtest
