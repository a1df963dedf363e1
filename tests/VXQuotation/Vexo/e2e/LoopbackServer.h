#pragma once
// A TCP server on 127.0.0.1 inside the test process: accepts connections on a
// free port, records what they send, can answer, drop its clients or go down.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

namespace vxtest {

class LoopbackServer {
public:
    LoopbackServer();  // listening on a free port
    ~LoopbackServer();

    uint16_t port() const { return m_port; }
    sockaddr_in address() const;

    // Waits (up to a generous bound) until the condition holds; false otherwise.
    bool waitAccepted(size_t count);
    bool waitReceived(size_t bytes);

    size_t acceptedCount();
    std::string received();

    // Sends to the newest client.
    bool sendToClient(const std::string& bytes);
    // Closes every client connection in order (the clients see the peer's close).
    void dropClients();
    // Stops listening and drops the clients: the port refuses from then on.
    void shutdown();

private:
    void loop();
    template <typename Pred>
    bool waitFor(Pred pred);

    int m_listen = -1;
    uint16_t m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<int> m_clients;
    size_t m_accepted = 0;
    std::string m_received;
    bool m_stopping = false;
};

// A port on 127.0.0.1 on which nothing listens.
uint16_t closedLoopbackPort();

}  // namespace vxtest
