#pragma once
// The TCP socket handle under a quote or update connection and its
// non-blocking connect, which is then awaited with a bounded poll.

#include <atomic>

#include <sys/socket.h>

class Socket {
public:
    static constexpr int kInvalidSocket = -1;
    static constexpr int kSocketBufferSize = 262144;

    Socket() = default;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    virtual ~Socket();

    // Creates a TCP socket of the address's family with 256 KiB kernel buffers
    // and starts a connect that goes on in the background. The socket is
    // blocking again on return. True when the connect is under way or done.
    bool connectNonBlock(const sockaddr* addr, socklen_t len);

    int getSocket() const { return m_socket.load(); }
    bool isSocketValid() const { return m_socket.load() != kInvalidSocket; }

protected:
    // Closes the handle and marks it invalid.
    void closeSocketHandle();

    std::atomic<int> m_socket{kInvalidSocket};
};
