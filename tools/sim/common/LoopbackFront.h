#pragma once
// The listening half every simulated front shares: a socket on 127.0.0.1, a
// thread that accepts, one thread per connection, and a stop that ends them
// all. The owner keeps its connections and serves them; the owner's mutex
// guards the stopping flag, so that a connection registers or gives up under
// the same lock a stop takes.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vxsim {

class LoopbackFront {
public:
    // What serves one connection on its own thread.
    using Serve = std::function<void()>;
    // Called under the owner's mutex with each accepted socket (Nagle off).
    using OnAccept = std::function<Serve(int fd)>;

    explicit LoopbackFront(std::mutex& ownerMutex) : m_mutex(ownerMutex) {}
    ~LoopbackFront();
    LoopbackFront(const LoopbackFront&) = delete;
    LoopbackFront& operator=(const LoopbackFront&) = delete;

    // Listens on 127.0.0.1:port (0: a free port). False when the port is taken.
    bool start(uint16_t port, OnAccept onAccept);
    // Stops accepting, runs `endConnections` under the owner's mutex (it shuts
    // the owner's sockets down), then waits for every serving thread.
    void stop(const std::function<void()>& endConnections);
    // Under the owner's mutex.
    bool stoppingUnsafe() const { return m_stopping; }
    uint16_t port() const { return m_port; }
    // "tcp://127.0.0.1:<port>", the form RegisterFront takes.
    std::string address() const;

private:
    void acceptLoop();

    std::mutex& m_mutex;
    OnAccept m_onAccept;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    bool m_stopping = false;
    std::thread m_acceptThread;
    std::vector<std::thread> m_threads;
};

}  // namespace vxsim
