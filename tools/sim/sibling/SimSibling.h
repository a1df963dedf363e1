#pragma once
// A simulated sibling quote program: a UDP socket on 127.0.0.1 that the
// terminal's link talks to. It answers "LOG|" with "ACP|" and the id it
// assigns, sends checks and selections on command, can go silent (it then
// answers nothing) or refuse the terminal with "ERR|", and records every
// datagram it receives with the sender's port. Datagram layouts are written
// out here on purpose, not taken from the terminal's code: the simulator is
// the other side of the contract.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace simsibling {

class SimSibling {
public:
    struct Received {
        std::string bytes;
        uint16_t fromPort = 0;
    };

    SimSibling();
    ~SimSibling();
    SimSibling(const SimSibling&) = delete;
    SimSibling& operator=(const SimSibling&) = delete;

    // Listens on 127.0.0.1:port (0: a free one). False when the port is taken.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return m_port; }

    // The id "ACP|" assigns (default 5).
    void setAssignId(uint32_t id) { m_assignId.store(id); }
    // While silent, nothing is answered (datagrams are still recorded).
    void setSilent(bool silent) { m_silent.store(silent); }
    // Sends to the terminal that spoke last; false before any did.
    bool sendChk(uint32_t id);
    bool sendErr();
    // A 66-byte selection: the first text at 16 (32 bytes), the second at 48 (18 bytes).
    bool sendCod(const std::string& first, const std::string& second);
    // Any bytes (bad input).
    bool sendRaw(const std::string& bytes);

    std::vector<Received> received() const;
    size_t receivedCount() const;
    // Waits until `count` datagrams were received; false after `timeoutMs`.
    bool waitReceived(size_t count, int timeoutMs) const;
    void clearReceived();

private:
    void serve();
    bool sendTo(const std::string& bytes);

    int m_socket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_silent{false};
    std::atomic<uint32_t> m_assignId{5};
    std::thread m_thread;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Received> m_received;
    uint16_t m_terminalPort = 0;  // under m_lock
};

}  // namespace simsibling
