#pragma once
// Blocking-socket helpers with deadlines for the quote connections, the proxy
// handshakes and the front probes: every wait is bounded, so a silent peer
// costs a time-out, never a thread. Names resolve through NetResolve.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <sys/socket.h>

#include "VXUtility/OS/NetResolve.h"

// One resolved TCP address (IPv4 or IPv6) with its port; empty when len is 0.
struct ResolvedAddr : NetResolved {
    bool empty() const { return len == 0; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr); }
    int family() const { return addr.ss_family; }
};

namespace vxnet {

using Deadline = std::chrono::steady_clock::time_point;

inline Deadline deadlineAfter(std::chrono::milliseconds timeout) {
    return std::chrono::steady_clock::now() + timeout;
}

// Resolves host (a name or a numeric address) for TCP and keeps the first IPv4
// or IPv6 result with the port. False (with a record) for an empty or
// unresolvable host; out is then empty.
bool resolveTcp(const char* host, uint16_t port, ResolvedAddr& out);

// Parses an IPv4 or IPv6 literal without any lookup. False when it is none.
bool parseNumeric(const char* host, uint16_t port, ResolvedAddr& out);

// Starts a connect of the blocking socket `fd` without waiting for it: the
// socket is non-blocking only for the call. True when it connected or goes on
// in the background; otherwise false with errno's value in *error.
bool connectStart(int fd, const sockaddr* addr, socklen_t len, int* error = nullptr);

// Waits until a started connect has finished, within the timeout; true when
// it connected. cancelFd (-1 for none) is a descriptor that becomes readable
// to abandon the wait early.
bool connectWait(int fd, std::chrono::milliseconds timeout, int cancelFd = -1);

// Both: connects the blocking socket `fd` to addr within the timeout.
bool connectWithin(int fd, const sockaddr* addr, socklen_t len, std::chrono::milliseconds timeout,
                   int cancelFd = -1);

// Sends every byte before the deadline (MSG_NOSIGNAL). False on error, a
// closed peer or the deadline.
bool sendAll(int fd, const void* data, size_t size, Deadline deadline);

// Receives exactly size bytes before the deadline. False on error, when the
// peer closes first, or at the deadline.
bool recvExact(int fd, void* data, size_t size, Deadline deadline);

// Receives up to and including the first occurrence of `terminator`, reading
// no byte past it (what follows belongs to the tunnelled connection). At most
// maxSize bytes; the bytes read go to out, their count to got. False on error,
// a closed peer, the deadline, or no terminator within maxSize bytes.
bool recvUntil(int fd, char* out, size_t maxSize, std::string_view terminator, size_t& got,
               Deadline deadline);

// A TCP socket listening on the loopback address, for the servers tests start
// in-process; port 0 picks a free port, which `port` then names.
struct LoopbackListener {
    int fd = -1;
    uint16_t port = 0;
};
std::optional<LoopbackListener> listenLoopback(uint16_t port, int backlog);

}  // namespace vxnet
