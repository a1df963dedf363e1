/*
 * Runs a loopback UDP peer: a background thread receives datagrams, records them and answers a
 * login, while callers send other messages through the same socket. Both paths go through sendTo,
 * which addresses the port of the latest sender, so nothing can be sent until a first datagram has
 * arrived. One mutex guards the records and that port; the switches the thread reads are atomic.
 */
#include "tools/sim/sibling/SimSibling.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace simsibling {

namespace {

// The id follows the tag low byte first: 5 becomes 05 00 00 00. The tag must have at least four
// characters, since exactly four are read.
std::string withId(const char* tag, uint32_t id) {
    std::string out(tag, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(id >> (8 * i)));
    return out;
}

}  // namespace

SimSibling::SimSibling() = default;

SimSibling::~SimSibling() { stop(); }

bool SimSibling::start(uint16_t port) {
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return false;
    }
    // With port 0 the system picks the port, so the bound address is read back to learn it.
    socklen_t len = sizeof addr;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Set before the thread starts, or serve() could see false and end at once.
    m_running.store(true);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void SimSibling::stop() {
    m_running.store(false);
    // The thread must end before the socket closes, because it still polls that descriptor. A
    // repeated call finds nothing to join or close.
    if (m_thread.joinable()) m_thread.join();
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
}

void SimSibling::serve() {
    char buffer[8192];
    while (m_running.load()) {
        pollfd p{m_socket, POLLIN, 0};
        // The 50 ms limit bounds how long stop() waits for an idle thread.
        if (::poll(&p, 1, 50) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) continue;
        std::string bytes(buffer, static_cast<size_t>(n));
        {
            // This scope ends before the reply because sendTo() takes the same non-recursive
            // mutex; the port is stored by then, so the reply reaches this sender.
            std::lock_guard lock(m_lock);
            m_received.push_back({bytes, ntohs(from.sin_port)});
            m_terminalPort = ntohs(from.sin_port);
        }
        m_changed.notify_all();
        if (!m_silent.load() && bytes.size() >= 4 && bytes.compare(0, 4, "LOG|") == 0)
            sendTo(withId("ACP|", m_assignId.load()));
    }
}

bool SimSibling::sendTo(const std::string& bytes) {
    uint16_t port;
    {
        std::lock_guard lock(m_lock);
        port = m_terminalPort;
    }
    if (port == 0 || m_socket < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    // True means the whole datagram was handed to the socket, not that it arrived.
    return ::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

bool SimSibling::sendChk(uint32_t id) { return sendTo(withId("CHK|", id)); }

bool SimSibling::sendErr() { return sendTo("ERR|"); }

bool SimSibling::sendCod(const std::string& first, const std::string& second) {
    // 66 is 16 + 32 + 18. Unused bytes stay zero and longer text is cut: a 6-character first text
    // fills 16 to 21, a 40-character one keeps 32 and has no terminator.
    std::string out(66, '\0');
    std::memcpy(out.data(), "COD|", 4);
    std::memcpy(out.data() + 16, first.data(), std::min<size_t>(first.size(), 32));
    std::memcpy(out.data() + 48, second.data(), std::min<size_t>(second.size(), 18));
    return sendTo(out);
}

bool SimSibling::sendRaw(const std::string& bytes) { return sendTo(bytes); }

std::vector<SimSibling::Received> SimSibling::received() const {
    std::lock_guard lock(m_lock);
    return m_received;
}

size_t SimSibling::receivedCount() const {
    std::lock_guard lock(m_lock);
    return m_received.size();
}

bool SimSibling::waitReceived(size_t count, int timeoutMs) const {
    std::unique_lock lock(m_lock);
    // The count is checked before waiting, so one already reached returns at once.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_received.size() >= count; });
}

void SimSibling::clearReceived() {
    std::lock_guard lock(m_lock);
    // The terminal's port is kept, so sending still works afterwards.
    m_received.clear();
}

}  // namespace simsibling
