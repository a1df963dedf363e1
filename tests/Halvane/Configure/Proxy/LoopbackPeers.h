#pragma once
// Loopback peers for the network tests: a listener on a free port, a client
// connect, an echo server and a scripted proxy that runs a test's script on
// each accepted connection. Everything stays on 127.0.0.1.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {

inline sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A listening socket on 127.0.0.1 and a free port.
class Listener {
public:
    explicit Listener(int backlog = 16) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = loopback(0);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, backlog);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~Listener() { close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }
    void close() {
        if (m_fd >= 0) {
            ::shutdown(m_fd, SHUT_RDWR);
            ::close(m_fd);
            m_fd = -1;
        }
    }

    // An accepted connection within timeoutMs, else -1.
    int acceptWithin(int timeoutMs) const {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return -1;
        return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A port held bound on 127.0.0.1 but never listened on, for as long as it
// lives: a connection to it is refused, and no other process of a parallel
// run can take it meanwhile (a port found free and released may be listening
// for another test by the time it is dialled).
class ClosedPort {
public:
    ClosedPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(0);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~ClosedPort() { ::close(m_fd); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A port on which nothing listens (taken, then released).
inline uint16_t freePort() {
    Listener l;
    return l.port();
}

inline int connectLoopback(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads exactly n bytes within timeoutMs; what arrived when it fails.
inline std::string readN(int fd, size_t n, int timeoutMs = 2000) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[4096];
        const ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

// Reads up to and including the blank line of an HTTP request head.
inline std::string readHead(int fd, int timeoutMs = 2000) {
    std::string out;
    while (out.find("\r\n\r\n") == std::string::npos) {
        std::string c = readN(fd, 1, timeoutMs);
        if (c.empty()) break;
        out += c;
    }
    return out;
}

inline void sendStr(int fd, const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

inline void pauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs a script on every accepted connection, each on its own thread; the
// connection is closed when its script returns.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;

    explicit ScriptedServer(Script script) : m_script(std::move(script)) {
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedServer() {
        m_stop = true;
        m_thread.join();
        for (auto& t : m_conns) t.join();
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    uint16_t port() const { return m_listener.port(); }
    int accepted() const { return m_accepted.load(); }

private:
    void run() {
        while (!m_stop) {
            const int fd = m_listener.acceptWithin(20);
            if (fd < 0) continue;
            ++m_accepted;
            m_conns.emplace_back([this, fd] {
                m_script(fd);
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
            });
        }
    }

    Listener m_listener;
    Script m_script;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::vector<std::thread> m_conns;  // touched by run only, joined after it
    std::thread m_thread;
};

// Echoes every byte back until the peer closes.
class EchoServer : public ScriptedServer {
public:
    EchoServer()
        : ScriptedServer([](int fd) {
              char buf[4096];
              for (;;) {
                  pollfd p{fd, POLLIN, 0};
                  if (::poll(&p, 1, 3000) <= 0) return;
                  const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                  if (n <= 0) return;
                  ::send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
              }
          }) {}
};

}  // namespace nettest
